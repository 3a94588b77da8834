// App: owns the subsystems (registry, layers, inputs, screen textures, video), runs the show's
// start-up, frame loop and tear-down. Main thread; other threads read only the atomic flags.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/KeyScript.h"
#include "app/PresetLibrary.h"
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
class RunStats;
class FrameReadback;
class HostWindow;
class RenderWindow;
class ControlWindow;
class DemoRecorder;
class DemoTransport;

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
    int midiIn = -1;              // device MIDI input 0 opens at start; -1: none
    std::string midiFile;         // Standard MIDI File played into MIDI input 0 at show time
    std::string traceSourcesPath; // CSV of every frame's source values and band levels
    int unplugInputsAtMs = -1;    // show time at which the live inputs' stand-ins act as unplugged
    std::string statsPath;        // a line of memory, open files and GL objects per show minute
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

    // The 138 modulation sources, shared by every block.
    ModSourceTable sources;
    // What the engine reads from the application; theEngine points here after init.
    EngineContext engine;
    // Layer sets of the preset library (the show timeline's and the performer's).
    PresetLibrary presets{layers, currentBank, currentSet};
    // The show's music; created by run.
    MusicPlayer* music = nullptr;
    // The live inputs' stand-ins and the source trace; made by openLiveInputs.
    std::shared_ptr<LiveInputFeeds> liveFeeds;
    // The performance mode's take recorder and its transport; made by interactiveLoop.
    std::unique_ptr<DemoRecorder> demo;
    std::unique_ptr<DemoTransport> transport;
    // The performance loop's time of the current frame (ms since its start).
    int32_t loopElapsedMs = 0;

private:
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

// The one App; set first thing in App::init and never cleared.
extern App* theApp;
