// App: owns the subsystems (registry, layers, inputs, screen textures, video), runs the show's
// start-up, frame loop and tear-down. Main thread; other threads read only the atomic flags.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/KeyScript.h"
#include "app/PresetLibrary.h"
#include "app/QuantisedCuts.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"

class AudioAnalyzer;
class EffectRegistry;
class Joystick;
class Layer;
class LayerPasses;
class MidiInput;
class MusicPlayer;
class ScreenTextures;
class VideoCapture;
class VideoRecorder;
class RemoteControl;
class RunStats;
class FrameReadback;
class HostWindow;
class RenderWindow;
class ControlWindow;
class LiveOutput;
class DemoRecorder;
class DemoTransport;
class Tempo;

// What the command line adds around the show (the show itself needs none of it).
struct RunOptions {
    std::string playDemoPath;     // a recorded performance played back from the loop's start
    KeyScript keyScript;          // key presses played into the key tables as the loop runs
    int maxFrames = 0;            // stop after this many frames; 0: run until Escape or close
    std::string screenshotPath;   // PNG of the last frame's picture, written when the loop ends
    int startAtMs = 0;            // show time of the first frame (music and video sought to it)
    std::string recordPath;       // MP4 of the show with its music, rendered off-screen
    bool checkGl = false;         // check for a GL error after every layer; one ends the show
    bool perform = false;         // the performance mode: catalogue registry, interactive loop
    std::string audioIn;          // capture device (number or name part), audio file, or "music"
    std::string midiIn;           // device MIDI input 0 opens at start (number or name part)
    std::string midiFile;         // Standard MIDI File played into MIDI input 0 at show time
    std::string traceSourcesPath; // CSV of every frame's source values and band levels
    int unplugInputsAtMs = -1;    // show time at which the live inputs' stand-ins act as unplugged
    int replugInputsAtMs = -1;    // show time from which the unplugged stand-ins are back
    std::string statsPath;        // a line of memory, open files and GL objects per show minute
    std::string musicPath;        // the performer's music file; "none": no music; empty: the
                                  // show's own song
    std::string tempoSource;      // --tempo: audio, midi, link or tap; empty: audio with
                                  // --audio-in, else tap
    double bpm = 0;               // --bpm: the tempo to start from; 0: not given (120)
    // Pictures in and out: the live video source (a file, camera or stream URL; empty: the
    // show's video), the URL the picture and music are streamed to, and whether --record
    // records live (with --perform: in real time, what the audience sees).
    std::string videoSource;
    std::string streamUrl;
    bool recordLive = false;
};

struct LiveInputFeeds;

// The steps of a show frame an observer is told about: the previous frame drawn back, the eight
// layers (0..7: the effect and its toggles' passes), the copy into screen texture 25 and the
// present.
enum FrameStep { kStepBackground = -1, kStepCapture = 8, kStepPresent = 9 };

// Watches the steps of each frame the show loop and drawLayers draw, to measure where a frame's
// time goes (the benchmark's breakdown, its simulated display). Main thread. The App holds none
// by default, and then each step costs a test of a null pointer.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void stepBegins(int step) = 0;
    virtual void stepEnds(int step) = 0;
};

// Tells `observer` (if any) that a step begins now and ends with the scope.
class ObservedStep {
public:
    ObservedStep(FrameObserver* observer, int step) : observer_(observer), step_(step) {
        if (observer_ != nullptr) observer_->stepBegins(step_);
    }
    ~ObservedStep() {
        if (observer_ != nullptr) observer_->stepEnds(step_);
    }
    ObservedStep(const ObservedStep&) = delete;
    ObservedStep& operator=(const ObservedStep&) = delete;

private:
    FrameObserver* observer_;
    int step_;
};

class App {
public:
    App();
    virtual ~App();

    void init(HostWindow* hostWindow, RenderWindow* window, ControlWindow* controlWindow);
    void run();
    void showLoop();
    // A frame's step of the live video (unless paused); notes when its upload drew into the
    // back buffer, which then no longer holds the previous frame.
    void updateVideo();
    // The performance mode's frame loop; runs until a window is closed (Escape does nothing).
    void interactiveLoop();
    // The interactive loop's own keys for one frame that took `dt` ms (Tab, MIDI stepping, layer
    // swap, bank/set/layer selection, preset save/load/undo, mute, input gain, overlay switch).
    void handleLoopKeys(int32_t dt);
    void pushFrameTick(uint32_t now);
    // ---- The performance mode's actions: what its keys do, one function each. The keys and
    // the remote front ends call these, so a command has the same result as its key. Main
    // thread. Numbers out of range are ignored.
    void selectLayer(int index);          // layer 0..7 becomes the current one (keys 1..8)
    void toggleLayerMute(int index);      // Ctrl+1..8
    void swapLayers(int a, int b);        // hold one digit, press another
    void selectBank(int bank);            // Ctrl+Shift+0..9
    void selectSet(int set);              // Shift+0..9
    // F1..F8 (f = 0..7) on the current layer's side, bank and set: load, save (Ctrl), and F12.
    void loadSet(int f);
    void saveSet(int f);
    void undoSet();
    void stepMidiDevice(int input);       // Ctrl+Space (input 0), Shift+Space (input 1)
    void stepMainSourceMode();            // Tab
    void toggleOverlay();                 // the overlay key
    void toggleHelp();                    // the help key: the key help in the control window
    void quit();                          // the quit chord: the loop ends after this frame
    // Input gain: set outright (clamped as the keys clamp it), nudged by Page Up/Down held for
    // `dt` ms in `direction` (+1 up, -1 down), or calibrated so the latest peak reads 64.
    void setInputGain(double gain);
    void nudgeInputGain(double direction, int32_t dt);
    void calibrateInputGain();
    // F9 and F11: start or stop recording a take, start or stop playing it (at loop time
    // `loopElapsedMs`). False when the recorder is not running (outside the performance mode).
    bool toggleRecording();
    bool togglePlayback();

    void drawLayers(int32_t t);
    void shutdown();
    // Once per frame before the modulation sources update: the live inputs' stand-ins deliver
    // what falls due by show time `t` (ms). An input whose device went away (capture stream,
    // MIDI device or stand-in) is closed and silenced with one line; the show goes on.
    void stepLiveInputs(int32_t t);
    // Once per frame after the modulation sources update: the optional source trace.
    void traceSources(int32_t t);
    // After the analyser starts: opens what the live-input options ask for (capture stream,
    // audio file, MIDI device or file, source trace); each failure is one line on stderr and
    // leaves that input as it was.
    void openLiveInputs();
    // Prints the audio capture devices, MIDI inputs and joysticks with the numbers the options
    // take; the exit status (0, also when there are none).
    static int listDevices();
    // What the audio analyser listens to, for the performer's screen: the audio file's name,
    // the capture device asked for, or "" when nothing is open.
    std::string audioInputName() const;

    // Writes each registry entry's freshly described block as an effect preset
    // (DIR/effect_<index>.prs): the starting point for writing layer sets by hand.
    bool writeEffectDefaults(const std::string& folder);

    // Frames per second from the ten stored ticks: 1000 / (span / 10), truncated; 0 for a
    // zero span.
    static int fpsFromTicks(const uint32_t (&ticks)[10]);
    // Milliseconds to sleep after presenting a frame that took `frameMs` (from its start to
    // after presenting), so frames come once per refresh period of `refreshHz` (60 when 0) and
    // the loop yields the CPU when it is early: the time left in the period, less a millisecond
    // of margin for the sleep's own lateness; 0 when the frame used the period up (a swap that
    // waits for the display's refresh leaves nothing over).
    static uint32_t pacingSleepMs(double frameMs, int refreshHz);
    // The frames `seconds` of show take at `stepMs` a frame, rounded; 0 ("until the music
    // ends") when that is more than a frame counter holds.
    static int framesForDuration(double seconds, uint32_t stepMs);

    EffectRegistry* registry = nullptr;
    ScreenTextures* screenTextures = nullptr;
    VideoCapture* video = nullptr;
    AudioAnalyzer* audio = nullptr;
    Joystick* joystick = nullptr;
    MidiInput* midi[2] = {nullptr, nullptr};
    RenderWindow* window = nullptr;
    ControlWindow* controlWindow = nullptr;
    HostWindow* hostWindow = nullptr;
    int width = 0;
    int height = 0;
    int currentSet = 0;
    int currentBank = 0;
    int currentLayer = 0;
    Layer* layers[8] = {};
    // The overlay switch: atomic, as the design has the overlay thread poll it (here the main
    // thread reads it and publishes the overlay state under a lock).
    std::atomic<bool> debugOn{false};
    // The key help switch, read like debugOn by the control window.
    std::atomic<bool> helpOn{false};
    std::atomic<bool> ready{false};
    int fps = 0;
    int frameCount = 0;
    // The back buffer still holds screen copy 25 exactly: it was taken at the end of the last
    // frame and only presenting or recording (both read it) came since.
    bool backBufferHoldsPrevious = false;
    int mainSourceMode = 5;
    uint32_t tickHistory[10] = {};
    uint32_t startTick = 0;

    RunOptions options;
    // Something the user asked for did not happen (a recording or screenshot that could not be
    // made, an interrupted recording): the program exits with status 1. Each such failure has
    // printed one line on standard error.
    bool failed = false;
    // The start-up ended without an error, so the show loop draws frames.
    bool startedUp = false;
    // Milliseconds each frame took from its start to after presenting (sleep excluded); kept
    // only by runs with a frame limit (reserved at the start), so an open-ended show holds
    // nothing that grows.
    std::vector<double> frameTimesMs;
    // Told about each step of every frame when set (see FrameObserver); owned by whoever sets it.
    FrameObserver* frameObserver = nullptr;

    // The modulation sources, shared by every block.
    ModSourceTable sources;
    // What the engine reads from the application; theEngine points here after init.
    EngineContext engine;
    // Layer sets of the preset library (the show timeline's and the performer's).
    PresetLibrary presets{layers, currentBank, currentSet};
    // The show's music; created by run.
    MusicPlayer* music = nullptr;
    // The file the music comes from: the performer's (--music, or an --audio-in file), else the
    // show's own song; empty with --music none.
    std::string musicFile() const;
    // The live inputs' stand-ins and the source trace; made by openLiveInputs.
    std::shared_ptr<LiveInputFeeds> liveFeeds;
    // The performance mode's take recorder and its transport; made by interactiveLoop.
    std::unique_ptr<DemoRecorder> demo;
    std::unique_ptr<DemoTransport> transport;
    // The performance loop's time of the current frame (ms since its start).
    int32_t loopElapsedMs = 0;
    // Pictures the stream and the live recording dropped so far because the encoder or the
    // network fell behind; written by the main thread each frame, read by the control window.
    std::atomic<int64_t> droppedOutputFrames{0};

    // ---- The tempo clock (input/Tempo.h), its keys and the cuts on the beat. Main thread.
    // Makes the clock --tempo and --bpm ask for and hands its state to the sources; after the
    // live inputs open.
    void startTempo();
    void stopTempo();
    // Once per frame, before the sources update: with `keys` (the performance mode) the tap
    // and quantise keys, then the clock's step at show time `t`.
    void stepTempo(int32_t t, bool keys);
    // What the tap key does, at the current show time (for remote commands too).
    void tapTempo();
    // What the quantise key does: off, beat, bar, off; and the mode set outright.
    void cycleQuantise();
    void setQuantise(Quantise q);
    // After the keys, before the layers draw: the cuts whose beat (or bar) has come.
    void runDueCuts();
    // The current layer's keys (its effect, its block); with quantise on, an effect change
    // waits for the beat.
    void handleCurrentLayerKeys();
    // What the control window and the web page show of the tempo.
    TempoDisplay tempoDisplay() const;
    Tempo* tempo = nullptr;  // made by run; deleted by shutdown
    // Layer-set loads and effect changes waiting for the beat (quantise on), and each layer's
    // effect change that waits.
    CutQueue cuts;
    std::map<Layer*, int> pendingEffects;

    // The layer set the performer loaded and saved last (bank, set, preset f; f -1 for none),
    // for the remote front ends' preset grid.
    struct PresetChoice {
        int bank = 0, set = 0, f = -1;
    };
    PresetChoice lastSaved;
    // The remote control (OSC), when --osc asked for it; its beginFrame starts every frame.
    std::unique_ptr<RemoteControl> remote;

private:
    // Loads the music into `music` (see musicFile): the show's own song as designed (its loss
    // ends the show); in the performance mode, or for the performer's file, a file that cannot
    // be decoded costs one line, and only the show then does not start.
    void loadMusic();
    // The stream and the live recording (see LiveOutput); null when neither was asked for.
    std::unique_ptr<LiveOutput> liveOutput;
    void openLiveOutput();
    // After a frame is drawn at show time t, before presenting: its picture to the live outputs.
    void sendLiveFrame(int32_t t);
    void finishLiveOutput();
    void waitForLoading();
    void drawLoadingScreen(int done, int total);
    bool startRecording();
    // Starts reading the frame just drawn back; frames read earlier go to the recorder.
    void recordFrame();
    // Adds a picture read back (rows bottom-up) and the music of the same span of show time.
    void addRecordedFrame(const uint8_t* rgba, bool bottomUp);
    void finishRecording();
    void writeScreenshot();
    // Prints `line` on standard error and marks the run as failed.
    void fail(const std::string& line);
    void checkGlError(int layerIndex);
    // After presenting a frame that began at `frameStart` at show time `t`: keeps the frame's
    // time (runs with a frame limit), writes the --stats line when a minute has passed; returns
    // the frame's milliseconds.
    double frameDone(std::chrono::steady_clock::time_point frameStart, int32_t t);

    std::unique_ptr<LayerPasses> layerPasses;
    std::unique_ptr<VideoRecorder> recorder;
    std::unique_ptr<RunStats> stats;
    std::unique_ptr<FrameReadback> readback;  // null: frames are read back directly
    bool recordingLost = false;               // a picture could not be read back
    std::vector<int16_t> recordedMusic;  // the music from the start time, 44.1 kHz stereo
};

// With --verbose: how far start-up has come ("start-up: STEP at MS ms", ms since launch).
void logStartup(const char* step);

// The one App; set first thing in App::init and never cleared.
extern App* theApp;
