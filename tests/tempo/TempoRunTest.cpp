// Runs of the `tork` program with a tempo source: a click track as the audio input gives the
// song's tempo and its beats in the source trace (the tempo columns after the existing ones, by
// name), the same on a second run; --tempo and --bpm as the command line takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/inputs/InputsTestSupport.h"

namespace {

// Clicks of 10 ms at 1 kHz on every beat at `bpm` from `firstSec`.
double clickSample(int i, double bpm, double firstSec) {
    const double t = i / 44100.0 - firstSec;
    if (t < 0) return 0;
    const double ph = std::fmod(t, 60.0 / bpm);
    return ph < 0.01 ? 0.5 * std::sin(2 * M_PI * 1000 * ph) * std::exp(-ph * 300) : 0.0;
}

}  // namespace

TEST(TempoRun, ASongsTempoAndBeatsReachTheTraceRepeatably) {
    const std::string dir = scratch("tempo-song");
    const std::string wav = dir + "/clicks.wav";
    const double first = 0.2;
    ASSERT_TRUE(writeWav(wav, 10.0, [&](int i) { return clickSample(i, 120, first); }));
    const std::string args = "--audio-in '" + wav + "' --frames 250 --trace-sources ";
    ASSERT_EQ(runTork(args + "'" + dir + "/a.csv'", dir + "/a.err"), 0) << fileText(dir + "/a.err");
    EXPECT_EQ(fileText(dir + "/a.err"), "");
    const Trace trace = readTrace(dir + "/a.csv");
    ASSERT_EQ(trace.names.size(), 1u + 138 + 32 + 4);
    EXPECT_EQ(trace.names[138], "sin10");
    EXPECT_EQ(trace.names[170], "band31");
    const std::vector<std::string> tempoColumns(trace.names.end() - 4, trace.names.end());
    EXPECT_EQ(tempoColumns, (std::vector<std::string>{"beat", "beatphase", "barphase", "bpm"}));
    ASSERT_EQ(trace.rows.size(), 250u);

    const std::vector<double> ms = trace.values("show_ms"), beat = trace.values("beat");
    EXPECT_NEAR(trace.values("bpm")[rowAt(trace, 8000)], 120, 1.0);
    // From 5 s on a beat every 500 ms, each in the frame of its click or the next.
    std::vector<double> beatTimes;
    for (size_t i = 0; i < ms.size(); ++i) {
        if (beat[i] == 1 && ms[i] >= 5000) beatTimes.push_back(ms[i]);
    }
    ASSERT_GE(beatTimes.size(), 9u);
    for (double t : beatTimes) {
        const double sinceClick = std::fmod(t - first * 1000, 500.0);
        EXPECT_LT(sinceClick, 80.0)
            << "a beat at " << t << " ms, " << sinceClick << " ms after the click";
    }

    // A fixed-step run repeats: the same beats and tempo again.
    ASSERT_EQ(runTork(args + "'" + dir + "/b.csv'", dir + "/b.err"), 0);
    const Trace again = readTrace(dir + "/b.csv");
    for (const std::string name : {"beat", "beatphase", "barphase", "bpm"}) {
        EXPECT_EQ(again.values(name), trace.values(name)) << name;
    }
}

TEST(TempoRun, BpmStartsTheTapTempoAndBadValuesAreRefused) {
    const std::string dir = scratch("tempo-options");
    ASSERT_EQ(runTork("--bpm 90 --frames 60 --trace-sources '" + dir + "/t.csv'", dir + "/t.err"),
              0)
        << fileText(dir + "/t.err");
    const Trace trace = readTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 60u);
    const std::vector<double> bpm = trace.values("bpm"), beat = trace.values("beat"),
                              ms = trace.values("show_ms");
    EXPECT_TRUE(std::all_of(bpm.begin(), bpm.end(), [](double v) { return v == 90; }));
    std::vector<double> beatTimes;
    for (size_t i = 0; i < ms.size(); ++i) {
        if (beat[i] == 1) beatTimes.push_back(ms[i]);
    }
    // Beats every 666.7 ms from show time 0, in the first frame at or after each.
    EXPECT_EQ(beatTimes, (std::vector<double>{0, 680, 1360, 2000}));

    const struct {
        const char* args;
        const char* says;
        bool fails;
    } cases[] = {
        {"--tempo midi --frames 2", "tempo: no MIDI input is open", false},
        {"--tempo audio --frames 2", "tempo: beat tracking needs an audio input", false},
        {"--tempo sometimes --frames 2", "--tempo", true},
        {"--bpm 1000 --frames 2", "--bpm", true},
        {"--bpm 0 --frames 2", "--bpm", true},
    };
    for (const auto& c : cases) {
        const int status = runTork(c.args, dir + "/c.err");
        const std::string err = fileText(dir + "/c.err");
        EXPECT_EQ(status != 0, c.fails) << c.args << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
    }
}
