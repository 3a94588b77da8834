// Runs of the `tork` program whose live inputs are driven by their stand-ins (an audio file,
// the show's music, a MIDI file) or point at devices that do not exist here, read back through
// --trace-sources.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/inputs/InputsTestSupport.h"

namespace {

double spread(const std::vector<double>& v) {
    if (v.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

// A 60 Hz tone in bursts: on for the first half of each second, silent for the second half.
double burstSample(int i) {
    const double t = i / 44100.0;
    return std::fmod(t, 1.0) < 0.5 ? 0.4 * std::sin(2 * M_PI * 60 * t) : 0.0;
}

// Notes and controllers on channel 1 at 500 ticks per quarter, 120 bpm (1 tick = 1 ms).
std::vector<uint8_t> performanceMidi() {
    MidiTrackBytes t;
    t.event(400, {0x90, 64, 127})      // 400 ms: note 64
        .event(400, {0x80, 64, 0})     // 800 ms: its end
        .event(0, {0xB0, 10, 127})     // knob 1 ("mi1knob1") full
        .event(400, {0xB0, 7, 0})      // 1200 ms: volume 0, knob 7 at -2
        .event(400, {0x90, 72, 100});  // 1600 ms: note 72
    return midiFileBytes(0, 500, {t.chunk()});
}

}  // namespace

TEST(LiveInputs, AudioFileAndMidiFileDriveTheSourcesReproducibly) {
    const std::string dir = scratch("files");
    const std::string wav = dir + "/bursts.wav", mid = dir + "/song.mid";
    ASSERT_TRUE(writeWav(wav, 3.0, burstSample));
    ASSERT_TRUE(writeBytes(mid, performanceMidi()));
    const std::string args = "--audio-in '" + wav + "' --midi-file '" + mid + "' --frames 60 ";
    ASSERT_EQ(runTork(args + "--trace-sources '" + dir + "/a.csv'", dir + "/a.err"), 0)
        << fileText(dir + "/a.err");
    const Trace trace = readTrace(dir + "/a.csv");
    ASSERT_EQ(trace.names.size(), 1u + 138 + 32 + 4);  // the tempo sources after the bands
    EXPECT_EQ(trace.names[0], "show_ms");
    EXPECT_EQ(trace.names[1], "time");
    EXPECT_EQ(trace.names[128], "bass");
    EXPECT_EQ(trace.names[47], "mi1knob1");
    EXPECT_EQ(trace.names[139], "band0");
    EXPECT_EQ(trace.names[170], "band31");
    ASSERT_EQ(trace.rows.size(), 60u);
    EXPECT_EQ(fileText(dir + "/a.err"), "");

    // Audio: the bursts' onsets raise the bass term; the 60 Hz band (50-62.5 Hz) outshines the
    // top bands.
    const std::vector<double> bass = trace.values("bass");
    EXPECT_GT(spread(bass), 1e-3);
    EXPECT_GT(bass[rowAt(trace, 1100)], bass[rowAt(trace, 900)]) << "onset at 1000 ms";
    EXPECT_GT(spread(trace.values("total")), 0.0);
    EXPECT_GT(spread(trace.values("band1")), 0.0);
    EXPECT_GT(trace.values("band1")[rowAt(trace, 300)],
              100 * trace.values("band25")[rowAt(trace, 300)]);

    // MIDI: notes, their end, controllers and knobs at their times.
    const std::vector<double> note = trace.values("mi1Note"), nval = trace.values("mi1Nval");
    EXPECT_EQ(note[rowAt(trace, 360)], 0.0);
    EXPECT_NEAR(note[rowAt(trace, 400)], 1.0, 1e-6);
    EXPECT_NEAR(nval[rowAt(trace, 400)], 64 / 127.0, 1e-6);
    EXPECT_EQ(note[rowAt(trace, 800)], 0.0);
    EXPECT_NEAR(trace.values("mi1knob1")[rowAt(trace, 800)], 1.0, 1e-6);
    EXPECT_NEAR(trace.values("mi1knob7")[rowAt(trace, 1200)], -2.0, 1e-6);
    EXPECT_NEAR(trace.values("mi1Vol")[rowAt(trace, 1200)], 0.0, 1e-6);
    EXPECT_NEAR(note[rowAt(trace, 1600)], 100 / 127.0, 1e-6);
    EXPECT_NEAR(nval[rowAt(trace, 1600)], 72 / 127.0, 1e-6);

    // The same run again gives the same sources, apart from the random ones and the sines,
    // which read the clock and the C library's generator.
    ASSERT_EQ(runTork(args + "--trace-sources '" + dir + "/b.csv'", dir + "/b.err"), 0);
    const Trace again = readTrace(dir + "/b.csv");
    ASSERT_EQ(again.rows.size(), trace.rows.size());
    for (const std::string name :
         {"bass", "snare", "total", "band1", "band12", "mi1Note", "main"}) {
        EXPECT_EQ(again.values(name), trace.values(name)) << name;
    }
}

TEST(LiveInputs, TheShowsMusicMovesTheAudioSources) {
    const std::string dir = scratch("music");
    ASSERT_EQ(
        runTork("--audio-in music --frames 50 --trace-sources '" + dir + "/t.csv'", dir + "/t.err"),
        0)
        << fileText(dir + "/t.err");
    const Trace trace = readTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 50u);
    for (const std::string name : {"bass", "snare", "total", "band0", "band8", "band16"}) {
        EXPECT_GT(spread(trace.values(name)), 0.0) << name;
    }
}

TEST(LiveInputs, MissingDevicesFailInOneLineEachAndTheShowGoesOn) {
    const std::string dir = scratch("devices");
    // Names no machine has, so the run is the same wherever it runs (a number would open a
    // device where there is one).
    ASSERT_EQ(runTork("--audio-in 'no such capture device 7f3a' --midi-in 'no such MIDI device "
                      "7f3a' --frames 5 --trace-sources '" +
                          dir + "/t.csv'",
                      dir + "/t.err"),
              0);
    const std::string err = fileText(dir + "/t.err");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("audio input: "), std::string::npos) << err;
    EXPECT_NE(err.find("MIDI input: "), std::string::npos) << err;
    const Trace trace = readTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 5u);
    for (const std::string name : {"bass", "snare", "total", "band0", "band31", "mi1Note"}) {
        EXPECT_EQ(spread(trace.values(name)), 0.0) << name;
        EXPECT_EQ(trace.values(name)[0], 0.0) << name;
    }
    EXPECT_EQ(trace.values("mi1knob1")[4], 1.0);

    // A damaged MIDI file and an audio file that does not decode are one line each too.
    ASSERT_TRUE(writeBytes(dir + "/bad.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}));
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    ASSERT_TRUE(writeBytes(dir + "/bad.mp3", noise));
    ASSERT_EQ(
        runTork("--midi-file '" + dir + "/bad.mid' --audio-in '" + dir + "/bad.mp3' --frames 2",
                dir + "/m.err"),
        0);
    const std::string fileErr = fileText(dir + "/m.err");
    EXPECT_EQ(std::count(fileErr.begin(), fileErr.end(), '\n'), 2) << fileErr;
    EXPECT_NE(fileErr.find("MIDI input: damaged MIDI file"), std::string::npos) << fileErr;
    EXPECT_NE(fileErr.find("audio input: "), std::string::npos) << fileErr;
}

TEST(LiveInputs, InputsThatGoAwayGoSilentWithOneLineEachAndTheShowGoesOn) {
    // The audio file and the MIDI file act as unplugged devices at 1800 ms, while the audio
    // plays and note 72 (from 1600 ms) is held: from then on the audio sources read 0, the note
    // is released, the knobs keep their positions, and every frame is still drawn.
    const std::string dir = scratch("unplugged");
    const std::string wav = dir + "/bursts.wav", mid = dir + "/song.mid";
    ASSERT_TRUE(writeWav(wav, 3.0, burstSample));
    ASSERT_TRUE(writeBytes(mid, performanceMidi()));
    ASSERT_EQ(runTork("--audio-in '" + wav + "' --midi-file '" + mid +
                          "' --unplug-inputs-at 1800 --frames 60 --trace-sources '" + dir +
                          "/t.csv'",
                      dir + "/t.err"),
              0);
    const std::string err = fileText(dir + "/t.err");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("audio input: bursts.wav lost"), std::string::npos) << err;
    EXPECT_NE(err.find("MIDI input: \"song.mid\" lost"), std::string::npos) << err;
    const Trace trace = readTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 60u);
    EXPECT_GT(trace.values("mi1Note")[rowAt(trace, 1700)], 0.0);
    EXPECT_GT(trace.values("band1")[rowAt(trace, 1700)], 0.0);
    for (size_t row = rowAt(trace, 1800); row < trace.rows.size(); ++row) {
        for (const std::string name :
             {"bass", "snare", "total", "band0", "band1", "band31", "mi1Note", "mi1Nval"}) {
            EXPECT_EQ(trace.values(name)[row], 0.0) << name << " at row " << row;
        }
        EXPECT_NEAR(trace.values("mi1knob1")[row], 1.0, 1e-6);
    }
}

TEST(LiveInputs, InputsThatComeBackAreReopenedWithOneLineEachWay) {
    // Unplugged at 800 ms, plugged in again from 1900 ms: found at the check of 2000 ms. The
    // sources are silent in between and move again afterwards; the notes played while the MIDI
    // file was away are not sent late.
    const std::string dir = scratch("replugged");
    const std::string wav = dir + "/bursts.wav", mid = dir + "/song.mid";
    ASSERT_TRUE(writeWav(wav, 4.0, burstSample));
    ASSERT_TRUE(writeBytes(mid, performanceMidi()));
    ASSERT_EQ(runTork("--audio-in '" + wav + "' --midi-file '" + mid +
                          "' --unplug-inputs-at 800 --replug-inputs-at 1900 --frames 80 "
                          "--trace-sources '" +
                          dir + "/t.csv'",
                      dir + "/t.err"),
              0);
    const std::string err = fileText(dir + "/t.err");
    EXPECT_EQ(err,
              "audio input: bursts.wav lost; the input is silent until it is back\n"
              "MIDI input: \"song.mid\" lost; its notes are released\n"
              "audio input: bursts.wav is back\n"
              "MIDI input: \"song.mid\" is back\n");
    const Trace trace = readTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 80u);
    EXPECT_EQ(trace.values("band1")[rowAt(trace, 1500)], 0.0);
    EXPECT_EQ(trace.values("mi1Note")[rowAt(trace, 1700)], 0.0) << "note 72 of 1600 ms is lost";
    EXPECT_GT(trace.values("band1")[rowAt(trace, 2300)], 0.0) << "the audio plays again";
    EXPECT_GT(spread(trace.values("bass")), 0.0);
}

TEST(LiveInputs, ListDevicesNamesEachKindAndSucceeds) {
    const std::string dir = scratch("list");
    const std::string out = dir + "/list.txt";
    const std::string command = std::string("'") + TORK_EXECUTABLE + "' --list-devices > '" + out +
                                "' 2> '" + dir + "/list.err'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = fileText(out);
    EXPECT_NE(text.find("audio capture devices (--audio-in N):"), std::string::npos) << text;
    EXPECT_NE(text.find("MIDI inputs (--midi-in N):"), std::string::npos) << text;
    EXPECT_NE(text.find("joysticks"), std::string::npos) << text;
}
