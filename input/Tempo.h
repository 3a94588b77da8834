// The engine's tempo clock: the source chosen with --tempo (tap, beat tracking of the analysed
// audio, MIDI clock, Link session) feeds the frame clock whose state the tempo sources read.
// Created and stepped by the App on the main thread; the tracker's input and the MIDI clock's
// messages arrive on their own threads (see TempoTracker, TempoMidiClock).
#pragma once
#include <cstdint>
#include <memory>

#include "input/TempoClock.h"
#include "input/TempoMidiClock.h"

class AudioAnalyzer;
class TempoTracker;
class TempoLink;

class Tempo {
  public:
    struct Options {
        TempoSourceKind kind = TempoSourceKind::Tap;
        double bpm = 120;         // the tempo to start from (--bpm)
        bool bpmGiven = false;    // --bpm was given: a Link session is asked to take it
        bool repeatable = false;  // a fixed-step run: each frame waits for the tracker's thread
        int64_t (*midiNowUs)() = nullptr;  // the MIDI clock's stamping clock (tests); null: steady
    };

    explicit Tempo(const Options& options);
    ~Tempo();
    Tempo(const Tempo&) = delete;
    Tempo& operator=(const Tempo&) = delete;

    // Starts the source: the beat tracker listens to `analyzer` (which has an input when
    // `audioInput`), the MIDI clock listens to the MIDI inputs (one is open when `midiInput`),
    // Link joins the session. A source that has nothing to follow says so in one line.
    void start(AudioAnalyzer* analyzer, bool audioInput, bool midiInput);
    // Once per frame, before the sources update: reads the source at show time `showMs`.
    void step(int32_t showMs);
    // The tap key pressed at show time `showMs`: sets the tempo (tap), or proposes it to the
    // Link session; with the audio or MIDI source the tempo follows the music and the tap only
    // marks the frame (which offers "beat" to the slot editor's learn).
    void tap(int32_t showMs);

    TempoSourceKind kind() const { return options.kind; }
    const TempoState& state() const { return clock; }
    const TempoClock& frameClock() const { return clock; }
    // The MIDI clock the inputs feed (tests drive it directly as well).
    TempoMidiClock& midiClock() { return midi; }
    // The beat tracker, when the source is the audio (tests feed it and wait for it).
    TempoTracker* tracker() { return audioTracker.get(); }
    // The other peers of the Link session (0 without Link or when alone).
    std::size_t linkPeers() const;

  private:
    TempoReading audioReading(int32_t showMs);
    TempoReading midiReading();
    TempoReading linkReading();

    Options options;
    TempoClock clock;
    TapTempo taps;
    bool tappedThisFrame = false;
    int32_t lastShowMs = 0;

    // The audio source.
    std::unique_ptr<TempoTracker> audioTracker;
    AudioAnalyzer* listenedTo = nullptr;
    BeatFollower follower;
    bool offsetKnown = false;
    double streamOffsetSec = 0;  // show time minus stream time of the newest input
    bool wasSilent = true;

    // The MIDI source.
    TempoMidiClock midi;
    bool listening = false;
    uint32_t lastStarts = 0;
    bool midiStartPending = false;
    bool midiWasRunning = false;

    // The Link source.
    std::unique_ptr<TempoLink> link;
    std::size_t lastPeers = 0;
    bool bpmProposed = false;
};
