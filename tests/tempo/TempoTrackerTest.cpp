// Beat tracking of the analysed audio: generated click and kick tracks at several tempos go
// through the analyser's block input into the tracker's thread, frame by frame as the file
// stand-in feeds them; the tempo and the beat source are checked against the track's beats.
// Silence stops the beats and holds the tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/AudioAnalyzer.h"
#include "input/Tempo.h"
#include "input/TempoTracker.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrameMs = 20;

// A track of `seconds` with a hit on every beat from `firstSec`: a 1 kHz click of 10 ms, or a
// kick (a sine falling from 200 to 50 Hz over 200 ms); silent where `silentFrom`..`silentTo`.
std::vector<float> beatTrack(double bpm, bool kick, double seconds, double firstSec,
                             double silentFrom = 1e9, double silentTo = 1e9) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    const double period = 60.0 / bpm;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (t < firstSec || (t >= silentFrom && t < silentTo)) continue;
        const double ph = std::fmod(t - firstSec, period);
        double v = 0;
        if (!kick && ph < 0.01) v = std::sin(2 * M_PI * 1000 * ph) * std::exp(-ph * 300);
        if (kick && ph < 0.2) {
            const double f = 150 * std::exp(-ph * 20) + 50;
            v = std::sin(2 * M_PI * f * ph) * std::exp(-ph * 15);
        }
        out[i] = static_cast<float>(0.5 * v);
    }
    return out;
}

// Plays `track` into an analyser in blocks of 1024 samples at show time, as the audio file
// stand-in does, and steps the tempo clock each frame of 20 ms; keeps the frames with a beat.
struct TrackRun {
    explicit TrackRun(const std::vector<float>& t) : track(t) {
        analyzer.start();
        Tempo::Options o;
        o.kind = TempoSourceKind::Audio;
        o.repeatable = true;
        tempo = std::make_unique<Tempo>(o);
        tempo->start(&analyzer, true, false);
    }
    ~TrackRun() { analyzer.stop(); }

    void run(int untilMs, const std::function<void(int)>& eachFrame = {}) {
        for (; frameMs <= untilMs; frameMs += kFrameMs) {
            while (fed + 1024 <= static_cast<size_t>(frameMs) * kRate / 1000 &&
                   fed + 1024 <= track.size()) {
                std::copy(track.begin() + fed, track.begin() + fed + 1024, block);
                analyzer.processBlock(block, 1024);
                fed += 1024;
            }
            tempo->step(frameMs);
            if (tempo->state().beat) beatFrames.push_back(frameMs);
            if (eachFrame) eachFrame(frameMs);
        }
    }

    const std::vector<float>& track;
    AudioAnalyzer analyzer;
    std::unique_ptr<Tempo> tempo;
    float block[1024] = {};
    size_t fed = 0;
    int frameMs = 0;
    std::vector<int> beatFrames;
};

}  // namespace

TEST(TempoTracker, FindsTheTempoAndTheBeatsOfClickAndKickTracks) {
    const struct Case {
        double bpm;
        bool kick;
    } cases[] = {{96, false}, {96, true}, {120, false}, {120, true}, {140, false}, {140, true}};
    for (const Case& c : cases) {
        const double first = 0.137;
        const double period = 60.0 / c.bpm;
        const std::vector<float> track = beatTrack(c.bpm, c.kick, 12, first);
        TrackRun run(track);
        double bpmAt8 = 0;
        run.run(12000, [&](int ms) {
            if (ms == 8000) bpmAt8 = run.tempo->state().bpm;
        });
        const std::string what = std::to_string(c.bpm) + (c.kick ? " BPM kick" : " BPM click");
        EXPECT_NEAR(bpmAt8, c.bpm, 1.0) << what;
        // From 6 s on, every beat of the track has a frame with a beat within one frame of its
        // own (the first frame at or after it), and every frame with a beat has such a beat.
        std::vector<int> beatFrames;  // frame numbers
        for (double at = first; at < 12; at += period) {
            beatFrames.push_back(static_cast<int>(std::ceil(at * 1000 / kFrameMs)));
        }
        auto near = [](const std::vector<int>& frames, int frame) {
            for (int f : frames) {
                if (std::abs(f - frame) <= 1) return true;
            }
            return false;
        };
        std::vector<int> flagged;
        for (int ms : run.beatFrames) flagged.push_back(ms / kFrameMs);
        for (int f : beatFrames) {
            if (f >= 6000 / kFrameMs && f <= 11800 / kFrameMs) {
                EXPECT_TRUE(near(flagged, f)) << what << ": no beat near " << f * kFrameMs << " ms";
            }
        }
        for (int f : flagged) {
            if (f >= 6000 / kFrameMs) {
                EXPECT_TRUE(near(beatFrames, f)) << what << ": a beat at " << f * kFrameMs << " ms";
            }
        }
    }
}

TEST(TempoTracker, SilenceStopsTheBeatsAndHoldsTheTempo) {
    // Clicks at 120 BPM, silence from 6 s to the end, then nothing at all fed after 9 s.
    const std::vector<float> track = beatTrack(120, false, 9, 0.1, 6.0, 1e9);
    TrackRun run(track);
    run.run(12000);
    ASSERT_FALSE(run.beatFrames.empty());
    // At most the beat that was due as the music stopped; none later.
    EXPECT_LE(run.beatFrames.back(), 6100 + kFrameMs);
    EXPECT_FALSE(run.tempo->state().running);
    EXPECT_NEAR(run.tempo->state().bpm, 120, 1.0);
}

TEST(TempoTracker, SilenceFromTheStartGivesNoBeat) {
    const std::vector<float> track(8 * kRate, 0.0f);
    TrackRun run(track);
    run.run(8000);
    EXPECT_TRUE(run.beatFrames.empty());
    EXPECT_FALSE(run.tempo->state().running);
    EXPECT_DOUBLE_EQ(run.tempo->state().bpm, 120);  // the starting tempo holds
}

TEST(TempoTracker, AFullRingDropsBlocksButKeepsCountingStreamTime) {
    TempoTracker tracker;
    std::vector<float> block(1024, 0.25f);
    // Far more than the ring holds at once, faster than any thread analyses it.
    for (int i = 0; i < 2000; ++i) tracker.audioBlock(block.data(), 1024);
    EXPECT_GT(tracker.droppedSamples(), 0);
    EXPECT_NEAR(tracker.streamSec(), 2000.0 * 1024 / kRate, 1e-9);
    EXPECT_TRUE(tracker.waitUntilAnalysed(10000));
}
