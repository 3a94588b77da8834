// The tempo clock's logic: frame clock, tap tempo, beat follower. Main thread.
#include "input/TempoClock.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Rounds toward negative infinity, so beats before zero land in the right bar: -1 and -4 give -1
// and -5 gives -2, where plain division would put -1 in bar 0.
int64_t floorDiv4(int64_t n) {
    return n >= 0 ? n / 4 : -((-n + 3) / 4);
}

// Beat periods for the fastest and slowest tempo TapTempo allows; they bound the follower's tempo
// guess and its fitted period.
constexpr double kShortestBeatSec = 60.0 / TapTempo::kHighestBpm;
constexpr double kLongestBeatSec = 60.0 / TapTempo::kLowestBpm;

}  // namespace

// An out-of-range kind falls back to "tap", the same name the default source has.
const char* tempoSourceName(TempoSourceKind kind) {
    switch (kind) {
        case TempoSourceKind::Tap:
            return "tap";
        case TempoSourceKind::Audio:
            return "audio";
        case TempoSourceKind::Midi:
            return "midi";
        case TempoSourceKind::Link:
            return "link";
    }
    return "tap";
}

// Matches against tempoSourceName, so the two always agree; with no match `kind` is left
// untouched.
bool parseTempoSource(const std::string& name, TempoSourceKind& kind) {
    for (TempoSourceKind k : {TempoSourceKind::Tap, TempoSourceKind::Audio, TempoSourceKind::Midi,
                              TempoSourceKind::Link}) {
        if (name == tempoSourceName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// ---- TempoClock ---------------------------------------------------------------------------------

void TempoClock::advance(const TempoReading& r) {
    // One-frame flags: they are true only on the frame that reaches a new beat number.
    beat = false;
    barStart = false;
    // A reading without a tempo (0 or less) keeps the last one.
    if (r.bpm > 0) bpm = r.bpm;
    running = r.running;
    if (!r.running || !std::isfinite(r.beats)) {
        running = false;
        started = false;  // the phases hold; the next start counts from where it begins
        return;
    }
    const double b = r.beats;
    if (r.resync || !started) {
        // Sets lastBeat one below the beat that should count next. With onBeat, b = 7.3 gives
        // lastBeat 6, so beat 7 fires this frame. Without it, lastBeat is 7 and the first beat
        // fires at 8.
        lastBeat = static_cast<int64_t>(r.resync && r.onBeat ? std::floor(b) : std::ceil(b)) - 1;
        started = true;
    }
    const int64_t number = static_cast<int64_t>(std::floor(b));
    // Several beats passed within one frame still give a single beat flag. Going from 3 to 4
    // crosses floorDiv4 0 to 1, which marks a bar start.
    if (number > lastBeat) {
        beat = true;
        barStart = floorDiv4(number) > floorDiv4(lastBeat);
        lastBeat = number;
    }
    beatPhase = b - std::floor(b);
    // For example, b = 5 gives barPhase 0.25.
    barPhase = b / 4 - std::floor(b / 4);
}

// ---- TapTempo -----------------------------------------------------------------------------------

TapTempo::TapTempo(double startBpm) : bpm_(std::clamp(startBpm, kLowestBpm, kHighestBpm)) {}

bool TapTempo::tap(double ms) {
    if (tapCount > 0) {
        // A gap that is negative or longer than kLongestMs starts a new count. A gap shorter than
        // kShortestMs is dropped without being recorded.
        const double gap = ms - taps[tapCount - 1];
        if (gap >= 0 && gap < kShortestMs) return false;  // a bounce of the key
        bool newCount = gap < 0 || gap > kLongestMs;
        if (!newCount && tapCount >= 2) {
            // This is the mean interval of the count so far. A gap further from it than
            // kStrayShare of the mean also starts a new count.
            const double mean = (taps[tapCount - 1] - taps[0]) / (tapCount - 1);
            newCount = std::fabs(gap - mean) > kStrayShare * mean;
        }
        if (newCount) {
            tapCount = 0;
            countLength = 0;
        }
    }
    // Only the newest kCountedTaps presses are kept. countLength keeps counting, so each press
    // keeps its place in the bar.
    if (tapCount == kCountedTaps) {
        std::copy(taps + 1, taps + kCountedTaps, taps);
        tapCount -= 1;
    }
    taps[tapCount++] = ms;
    countLength += 1;
    // A single press has no interval yet.
    if (tapCount < 2) return false;

    const double mean = (taps[tapCount - 1] - taps[0]) / (tapCount - 1);
    const double now = beatsAt(ms);
    bpm_ = std::clamp(60000.0 / mean, kLowestBpm, kHighestBpm);
    // The press is a beat: the one nearest to the clock's position that has the press's place
    // in the bar (the count's first press began a bar).
    const int64_t inBar = (countLength - 1) % 4;
    // Example: countLength 6 gives inBar 1. With now = 9.8, floor(8.8 / 4 + 0.5) = 2, so the
    // anchor is beat 9.
    const double bars = std::floor((now - static_cast<double>(inBar)) / 4 + 0.5);
    anchorBeats = 4 * bars + static_cast<double>(inBar);
    anchorMs = ms;
    resyncPending = true;
    return true;
}

// Re-anchoring at the current position keeps beatsAt continuous, so only the rate changes after
// `ms`.
void TapTempo::setTempo(double newBpm, double ms) {
    anchorBeats = beatsAt(ms);
    anchorMs = ms;
    bpm_ = std::clamp(newBpm, kLowestBpm, kHighestBpm);
}

TempoReading TapTempo::reading(double ms) {
    TempoReading r;
    r.bpm = bpm_;
    r.beats = beatsAt(ms);
    r.running = true;
    // The resync is handed out in one reading only.
    r.resync = resyncPending;
    resyncPending = false;
    return r;
}

// ---- BeatFollower -------------------------------------------------------------------------------

void BeatFollower::lose() {
    // period is kept, so the next detections guess with the last tempo.
    markCount = 0;
    first = 0;
    recentStrays = 0;
    resyncPending = false;
}

void BeatFollower::push(const Mark& m) {
    // Circular buffer: when full, the oldest mark is dropped.
    if (markCount == kMarks) {
        first = (first + 1) % kMarks;
        markCount -= 1;
    }
    marks[(first + markCount) % kMarks] = m;
    markCount += 1;
}

void BeatFollower::beatDetected(double sec, double hintBpm) {
    if (!std::isfinite(sec)) return;
    if (markCount > 0) {
        const Mark& last = mark(markCount - 1);
        // Duplicate or out-of-order detections are ignored.
        if (sec <= last.sec) return;
        if (sec - last.sec > kLostAfter) lose();  // after a gap the old line says nothing
    }
    if (markCount == 0) {
        push({sec, 0});
        return;
    }
    const Mark last = mark(markCount - 1);
    const bool wasLocked = locked();
    if (wasLocked) {
        // Beat number on the fitted line. Example: lineNumber 4, lineSec 2.0, period 0.5 and sec
        // 3.1 give 6.2, which rounds to 6 and is 0.2 off the beat.
        const double expected = lineNumber + (sec - lineSec) / period;
        const double nearest = std::round(expected);
        const bool stray =
            std::fabs(expected - nearest) > kStray || nearest <= static_cast<double>(last.number);
        // The low four bits record the last four detections, set for a stray.
        recentStrays = ((recentStrays << 1) | (stray ? 1u : 0u)) & 0xFu;
        if (stray) {
            // Not on a beat of the line: an off-beat onset, or the music changed. Three among
            // the last four detections start the lock anew from this one.
            if (std::popcount(recentStrays) >= 3) {
                lose();
                push({sec, 0});
            }
            return;
        }
        push({sec, static_cast<int64_t>(nearest)});
    } else {
        // The guess comes from the fitted period, then the hint, then the gap itself.
        double guess = period;
        if (!(guess > 0) && hintBpm > 0) guess = 60.0 / hintBpm;
        if (!(guess > 0)) guess = sec - last.sec;
        guess = std::clamp(guess, kShortestBeatSec, kLongestBeatSec);
        const double steps = (sec - last.sec) / guess;
        if (steps < 0.5) return;  // closer than half a beat: not a beat of this tempo
        // A 1.0 s gap at a 0.5 s guess gives n = 2, so the number skips a missed beat.
        const int64_t n = static_cast<int64_t>(std::llround(steps));
        if (n > 8) {
            lose();
            push({sec, 0});
            return;
        }
        push({sec, last.number + n});
    }
    fit();
    if (!(period >= kShortestBeatSec && period <= kLongestBeatSec)) {
        // No tempo a performer plays: start again from this detection.
        period = 0;
        lose();
        push({sec, 0});
        return;
    }
    if (locked() && !wasLocked) resyncPending = true;
}

// Least-squares line of seconds against beat number. Its slope is the period, and the line runs
// through the means.
void BeatFollower::fit() {
    double meanN = 0, meanS = 0;
    for (int i = 0; i < markCount; ++i) {
        meanN += static_cast<double>(mark(i).number);
        meanS += mark(i).sec;
    }
    meanN /= markCount;
    meanS /= markCount;
    double snn = 0, sns = 0;
    for (int i = 0; i < markCount; ++i) {
        const double dn = static_cast<double>(mark(i).number) - meanN;
        snn += dn * dn;
        sns += dn * (mark(i).sec - meanS);
    }
    // All marks share one number (for example a single mark), so there is no slope and the last
    // fit stays.
    if (snn <= 0) return;
    period = sns / snn;
    lineNumber = meanN;
    lineSec = meanS;
}

TempoReading BeatFollower::reading(double sec) {
    TempoReading r;
    if (!locked() || !(period > 0)) return r;
    r.bpm = 60.0 / period;
    // The tempo is still reported after a long gap, but running stays false, so the clock stops
    // and holds that tempo.
    if (sec - mark(markCount - 1).sec > kLostAfter) return r;
    r.running = true;
    r.beats = lineNumber + (sec - lineSec) / period;
    r.resync = resyncPending;
    resyncPending = false;
    return r;
}
