// The tempo clock's logic, free of threads and devices: the frame clock that turns a beat
// position into the tempo sources, the tap tempo, and the follower that locks onto the beats a
// tracker detects. Main thread; tests drive each directly.
#pragma once
#include <cstdint>
#include <string>

#include "engine/InputState.h"

// Where the tempo comes from (--tempo).
enum class TempoSourceKind { Tap, Audio, Midi, Link };

// "tap", "audio", "midi", "link".
const char* tempoSourceName(TempoSourceKind kind);
// False when `name` is none of the four.
bool parseTempoSource(const std::string& name, TempoSourceKind& kind);

// What a tempo source says at one moment.
struct TempoReading {
    double bpm = 0;        // the tempo; 0: not known (the clock keeps the last one)
    double beats = 0;      // beat position: whole numbers are beats, multiples of 4 begin bars
    bool running = false;  // false: no beat falls and the phases hold (silence, stopped clock)
    bool resync = false;   // the position was set anew (start, tap, relock): the next whole
                           // number it reaches is a beat even if an earlier reading passed it
    bool onBeat = false;   // with resync: the whole number the position just passed is a beat
                           // too (a start: the first clock message after it is the first beat)
};

// The frame clock: once per frame it takes the reading of the source in use and fills the
// state the sources read. A beat is flagged in the frame whose reading first reaches a whole
// number; a position that moves back (a phase correction) never flags the same beat twice.
class TempoClock : public TempoState {
  public:
    // `bpm`: the tempo shown before any source says one.
    explicit TempoClock(double startBpm = 120) { bpm = startBpm; }
    void advance(const TempoReading& reading);
    // The beat flagged last (whole beat number); for tests and the quantised cuts.
    int64_t lastBeatNumber() const { return lastBeat; }

  private:
    int64_t lastBeat = 0;
    bool started = false;  // a running reading has been seen since the clock last stopped
};

// The tap tempo: presses of the tap key set the tempo from their spacing and put a beat on the
// last press; between presses the clock runs on at that tempo. Absurd presses change nothing:
// a lone press, presses more than two seconds apart (each starts a new count), bounces closer
// than 200 ms. A press far off the count's spacing starts a new count. The first press of a
// count is the bar's first beat.
class TapTempo {
  public:
    static constexpr double kShortestMs = 200;  // 300 BPM; closer presses are bounces
    static constexpr double kLongestMs = 2000;  // 30 BPM; a longer pause starts a new count
    static constexpr double kStrayShare = 0.4;  // off the mean spacing by more: a new count
    static constexpr int kCountedTaps = 8;      // the tempo is the mean over the last 8 presses
    static constexpr double kLowestBpm = 20;
    static constexpr double kHighestBpm = 300;

    explicit TapTempo(double startBpm = 120);
    // A press at `ms` (any clock that only moves forward). True when it set the tempo and the
    // beat: the second and later presses of a count.
    bool tap(double ms);
    // Sets the tempo, keeping the beat position at `ms` where it was.
    void setTempo(double newBpm, double ms);
    double bpm() const { return bpm_; }
    // Beat position at `ms`.
    double beatsAt(double ms) const { return anchorBeats + (ms - anchorMs) * bpm_ / 60000.0; }
    // Always running; resync once after each tap that set the beat.
    TempoReading reading(double ms);

  private:
    double bpm_;
    double anchorMs = 0;
    double anchorBeats = 0;
    double taps[kCountedTaps] = {};  // the count's last presses, oldest first
    int tapCount = 0;                // presses in `taps`
    int64_t countLength = 0;         // presses in the count so far (not capped)
    bool resyncPending = false;
};

// Locks a clock onto the beats a beat tracker detects: each detection gets a beat number from
// the spacing so far, and a least-squares line through the recent detections gives the tempo and
// the phase, so a missed detection or a few milliseconds of jitter move neither. Detections that
// fit no beat of the line are ignored; three among the last four start the lock anew (the music
// changed). Times are seconds on the caller's clock.
class BeatFollower {
  public:
    static constexpr int kMarks = 16;          // detections the line is fitted to
    static constexpr double kLostAfter = 4.0;  // seconds without a detection: not running
    static constexpr double kStray = 0.2;      // off the line by more than this share of a beat

    // `hintBpm`: the tracker's own estimate of the tempo (0 when it has none).
    void beatDetected(double sec, double hintBpm);
    // Forgets the detections (silence, a gap in the input): no beat until the next lock; the
    // tempo holds.
    void lose();
    // Running once three detections fit a line, until the detections stop.
    TempoReading reading(double sec);
    bool locked() const { return markCount >= 3; }
    double bpm() const { return period > 0 ? 60.0 / period : 0; }

  private:
    struct Mark {
        double sec;
        int64_t number;
    };
    void fit();
    const Mark& mark(int i) const { return marks[(first + i) % kMarks]; }  // 0: oldest
    void push(const Mark& m);

    Mark marks[kMarks] = {};
    int first = 0;
    int markCount = 0;
    unsigned recentStrays = 0;  // bit i: the detection i places back fit no beat of the line
    double period = 0;          // seconds per beat of the line (0: none yet)
    double lineSec = 0;         // the line passes through (lineNumber, lineSec)
    double lineNumber = 0;
    int64_t numberBase = 0;  // first beat number of the current lock
    bool resyncPending = false;
};
