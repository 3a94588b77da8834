// The tempo clock's sources and their hand-over to the frame clock, with the one-line reports
// of sources that stop or have nothing to follow. Main thread.
#include "input/Tempo.h"

#include <algorithm>

#include "input/AudioAnalyzer.h"
#include "input/MidiInput.h"
#include "input/TempoLink.h"
#include "input/TempoTracker.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace {
// Stream time may run behind show time by up to this much before the audio counts as having
// jumped (a stall, a stand-in that skipped ahead): the beats found so far no longer line up.
constexpr double kStreamJumpSec = 0.25;
// How fast the estimate of the stream's lag may grow (seconds per second): clock drift.
constexpr double kLagDrift = 0.002;
// Quiet input counts as silence after 1.25 beats, but never sooner or later than these.
constexpr double kShortestQuietSec = 0.4;
constexpr double kLongestQuietSec = 2.5;
}  // namespace

Tempo::Tempo(const Options& o)
    : options(o),
      clock(std::clamp(o.bpm, TapTempo::kLowestBpm, TapTempo::kHighestBpm)),
      taps(o.bpm),
      midi(o.midiNowUs) {}

Tempo::~Tempo() {
    if (listenedTo != nullptr) listenedTo->blockListener = nullptr;
    if (listening) MidiInput::realtimeListener = nullptr;
}

void Tempo::start(AudioAnalyzer* analyzer, bool audioInput, bool midiInput) {
    switch (options.kind) {
        case TempoSourceKind::Tap:
            break;
        case TempoSourceKind::Audio:
            audioTracker = std::make_unique<TempoTracker>();
            if (analyzer != nullptr) {
                analyzer->blockListener = audioTracker.get();
                listenedTo = analyzer;
            }
            if (!audioInput) {
                platform::say(
                    "tempo: beat tracking needs an audio input (--audio-in); the tempo "
                    "holds at %.1f BPM",
                    clock.bpm);
            }
            break;
        case TempoSourceKind::Midi:
            MidiInput::realtimeListener = &midi;
            listening = true;
            if (!midiInput) {
                platform::say(
                    "tempo: no MIDI input is open; the MIDI clock is followed once one "
                    "is (--midi-in N, or Ctrl+Space)");
            }
            break;
        case TempoSourceKind::Link:
            link = std::make_unique<TempoLink>(clock.bpm);
            break;
    }
}

void Tempo::tap(int32_t showMs) {
    tappedThisFrame = true;
    switch (options.kind) {
        case TempoSourceKind::Tap:
            taps.tap(showMs);
            break;
        case TempoSourceKind::Link:
            if (link && taps.tap(showMs)) link->setTempo(taps.bpm());
            break;
        default:
            break;
    }
}

std::size_t Tempo::linkPeers() const {
    return link ? link->peers() : 0;
}

void Tempo::step(int32_t showMs) {
    TempoReading r;
    switch (options.kind) {
        case TempoSourceKind::Tap:
            r = taps.reading(showMs);
            break;
        case TempoSourceKind::Audio:
            r = audioReading(showMs);
            break;
        case TempoSourceKind::Midi:
            r = midiReading();
            break;
        case TempoSourceKind::Link:
            r = linkReading();
            break;
    }
    clock.advance(r);
    clock.tapped = tappedThisFrame;
    tappedThisFrame = false;
    lastShowMs = showMs;
}

TempoReading Tempo::audioReading(int32_t showMs) {
    const double showSec = showMs / 1000.0;
    if (!audioTracker) return follower.reading(showSec);
    if (options.repeatable && !audioTracker->waitUntilAnalysed(2000)) {
        platform::log("tempo: the beat tracker fell behind the fixed-step clock");
    }
    TrackerNews news;
    audioTracker->take(news);

    // The newest input sample was taken in about now; the stream's lag behind show time is the
    // smallest seen (a block's wait for the next frame only adds to it), allowed to creep up
    // for clock drift.
    const double lag = showSec - audioTracker->streamSec();
    const double dt = std::max(0.0, (showMs - lastShowMs) / 1000.0);
    if (!offsetKnown || lag > streamOffsetSec + kStreamJumpSec) {
        if (offsetKnown) follower.lose();
        streamOffsetSec = lag;
        offsetKnown = true;
    } else if (lag < streamOffsetSec) {
        streamOffsetSec = lag;
    } else {
        streamOffsetSec += std::min(lag - streamOffsetSec, kLagDrift * dt);
    }

    // Silence: the input stayed quiet for longer than the gap between two beats (a click
    // track is quiet between its clicks); before a lock, for longer than the slowest beat's
    // gap. The clock stops at once; the tempo holds.
    const double quietLimit = follower.locked() ? std::clamp(1.25 * 60.0 / follower.bpm(),
                                                             kShortestQuietSec, kLongestQuietSec)
                                                : kLongestQuietSec;
    const bool silent = news.quietSec > quietLimit;
    if (silent && !wasSilent) {
        platform::log("tempo: the audio went silent; holding %.1f BPM", clock.bpm);
        follower.lose();
    }
    wasSilent = silent;
    const bool wasLocked = follower.locked();
    for (int i = 0; i < news.beatCount && !silent; ++i) {
        follower.beatDetected(news.beatSec[i] + streamOffsetSec, news.bpmEstimate);
    }
    if (follower.locked() && !wasLocked) {
        platform::log("tempo: locked onto the beat at %.1f BPM", follower.bpm());
    }
    return follower.reading(showSec);
}

TempoReading Tempo::midiReading() {
    TempoReading r = midi.reading(midi.now());
    // A start or continue puts the beat on the first clock message after it; the frame clock
    // learns so with the first reading that runs.
    const uint32_t starts = midi.startCount();
    if (starts != lastStarts) {
        lastStarts = starts;
        midiStartPending = true;
    }
    if (r.running && midiStartPending) {
        midiStartPending = false;
        r.resync = true;
        r.onBeat = true;
    }
    if (r.running && !midiWasRunning) {
        platform::say("tempo: following the MIDI clock at %.1f BPM", r.bpm);
    } else if (!r.running && midiWasRunning) {
        platform::say(midi.transportPlaying()
                          ? "tempo: the MIDI clock went silent; holding %.1f BPM"
                          : "tempo: the MIDI clock stopped; holding %.1f BPM",
                      clock.bpm);
    }
    midiWasRunning = r.running;
    return r;
}

TempoReading Tempo::linkReading() {
    if (!link) return TempoReading{};
    const std::size_t peers = link->peers();
    if (peers > 0 && lastPeers == 0) {
        // --bpm asks the session to take its tempo, once, on joining; alone it is ours already.
        if (options.bpmGiven && !bpmProposed) {
            bpmProposed = true;
            link->setTempo(options.bpm);
        }
        platform::say("tempo: joined a Link session with %zu other peer%s at %.1f BPM", peers,
                      peers == 1 ? "" : "s", link->reading().bpm);
    } else if (peers == 0 && lastPeers > 0) {
        platform::say("tempo: the Link session went away; going on alone at %.1f BPM", clock.bpm);
    }
    lastPeers = peers;
    return link->reading();
}
