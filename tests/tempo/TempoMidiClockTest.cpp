// The MIDI clock as the tempo source, fed through the MIDI input's callback body as a device
// would feed it: tempo from the clock messages, beats and bars from start, stop, continue and
// song position, and the one-line reports when the clock stops or falls silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "input/MidiInput.h"
#include "input/Tempo.h"
#include "platform/Messages.h"

namespace {

int64_t fakeNowUs = 0;
int64_t fakeClock() {
    return fakeNowUs;
}

constexpr double kTickUs = 60e6 / (128.0 * 24);  // 128 BPM
constexpr int kFrameMs = 20;

struct Event {
    double atUs;
    uint32_t message;
};

// A clock source playing `events` into MIDI input 0 while the tempo steps frames of 20 ms.
struct ClockRun {
    ClockRun() {
        input.attachStandIn("clock");
        platform::setMessageListener([this](const std::string& line) { lines.push_back(line); });
        Tempo::Options o;
        o.kind = TempoSourceKind::Midi;
        o.midiNowUs = fakeClock;
        tempo = std::make_unique<Tempo>(o);
        tempo->start(nullptr, false, true);
        fakeNowUs = 0;
    }
    ~ClockRun() { platform::setMessageListener({}); }

    // Clock messages every tick from `fromUs` to `toUs`.
    void ticks(double fromUs, double toUs) {
        for (double t = fromUs; t < toUs; t += kTickUs) events.push_back({t, 0xF8});
    }
    // Steps frames up to `untilMs`, delivering the events that fall due before each.
    void run(int untilMs) {
        std::sort(events.begin(), events.end(),
                  [](const Event& a, const Event& b) { return a.atUs < b.atUs; });
        for (; frameMs <= untilMs; frameMs += kFrameMs) {
            while (next < events.size() && events[next].atUs <= frameMs * 1000.0) {
                fakeNowUs = static_cast<int64_t>(events[next].atUs);
                MidiInput::callback(0, events[next].message);
                next += 1;
            }
            fakeNowUs = frameMs * 1000LL;
            tempo->step(frameMs);
            const TempoState& s = tempo->state();
            if (s.beat) beatFrames.push_back(frameMs);
            if (s.barStart) barFrames.push_back(frameMs);
        }
    }
    // The first frame at or after each of `count` beats that begin at `firstUs`.
    static std::vector<int> framesOfBeats(double firstUs, int count, int every = 1) {
        std::vector<int> out;
        for (int k = 0; k < count; k += every) {
            const double at = firstUs + k * 24 * kTickUs;
            out.push_back(static_cast<int>(std::ceil(at / 1000.0 / kFrameMs)) * kFrameMs);
        }
        return out;
    }
    bool said(const std::string& part) const {
        for (const std::string& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

    MidiInput input{0};
    std::unique_ptr<Tempo> tempo;
    std::vector<Event> events;
    size_t next = 0;
    int frameMs = 0;
    std::vector<int> beatFrames, barFrames;
    std::vector<std::string> lines;
};

}  // namespace

TEST(TempoMidiClock, FollowsA128BpmClockFromStartToStop) {
    ClockRun run;
    // The clock runs from the start; the transport starts at 1 s and stops at 7 s; the clock
    // messages go on after the stop, as a sequencer sends them.
    run.ticks(0, 9e6);
    const double startUs = 1e6 + 3000;
    run.events.push_back({startUs, 0xFA});
    run.events.push_back({7e6 + 3000, 0xFC});
    run.run(900);
    // The tempo is known before the transport plays, but no beat falls.
    EXPECT_NEAR(run.tempo->state().bpm, 128, 0.01);
    EXPECT_FALSE(run.tempo->state().running);
    EXPECT_TRUE(run.beatFrames.empty());

    run.run(9000);
    // The first clock message after the start is the first beat and the first bar.
    double firstTickUs = 0;
    while (firstTickUs <= startUs) firstTickUs += kTickUs;
    const int beats = static_cast<int>((7e6 + 3000 - firstTickUs) / (24 * kTickUs)) + 1;
    EXPECT_EQ(run.beatFrames, ClockRun::framesOfBeats(firstTickUs, beats));
    EXPECT_EQ(run.barFrames, ClockRun::framesOfBeats(firstTickUs, beats, 4));
    EXPECT_TRUE(run.said("tempo: following the MIDI clock at 128.0 BPM"));
    // Stopped: the tempo holds, the phases hold, the source says so once.
    EXPECT_FALSE(run.tempo->state().running);
    EXPECT_NEAR(run.tempo->state().bpm, 128, 0.01);
    EXPECT_TRUE(run.said("tempo: the MIDI clock stopped; holding 128.0 BPM"));
}

TEST(TempoMidiClock, ContinueFromASongPositionAndAClockThatFallsSilent) {
    ClockRun run;
    run.ticks(0, 4e6);
    // Song position: bar 3 (32 sixteenths), then continue at 0.5 s; the cable is pulled at 4 s.
    run.events.push_back({0.2e6, 0xF2 | (32u << 8)});
    run.events.push_back({0.5e6 + 1000, 0xFB});
    run.run(6000);
    ASSERT_FALSE(run.beatFrames.empty());
    // The first clock message after continue is beat 8, a bar's first.
    double firstTickUs = 0;
    while (firstTickUs <= 0.5e6 + 1000) firstTickUs += kTickUs;
    EXPECT_EQ(run.beatFrames.front(), ClockRun::framesOfBeats(firstTickUs, 1)[0]);
    EXPECT_EQ(run.barFrames.front(), run.beatFrames.front());
    // No beat after the clock went quiet (beyond the one it was about to reach).
    EXPECT_LE(run.beatFrames.back(), 4000 + 500);
    EXPECT_FALSE(run.tempo->state().running);
    EXPECT_NEAR(run.tempo->state().bpm, 128, 0.01);
    EXPECT_TRUE(run.said("tempo: the MIDI clock went silent; holding 128.0 BPM"));
}

TEST(TempoMidiClock, TheFirstInputsClockIsFollowedUntilItFallsSilent) {
    ClockRun run;
    MidiInput second(1);
    second.attachStandIn("other");
    // Input 0 at 128 BPM, input 1 at twice that; then input 0 stops and input 1 goes on.
    double t = 0;
    for (; t < 2e6; t += kTickUs) {
        fakeNowUs = static_cast<int64_t>(t);
        MidiInput::callback(0, 0xF8);
        MidiInput::callback(1, 0xF8);
        fakeNowUs = static_cast<int64_t>(t + kTickUs / 2);
        MidiInput::callback(1, 0xF8);
    }
    run.tempo->step(2000);
    EXPECT_NEAR(run.tempo->state().bpm, 128, 0.01);
    for (t += 1.5e6; t < 6e6; t += kTickUs / 2) {
        fakeNowUs = static_cast<int64_t>(t);
        MidiInput::callback(1, 0xF8);
    }
    run.tempo->step(6000);
    EXPECT_NEAR(run.tempo->state().bpm, 256, 0.01);
}
