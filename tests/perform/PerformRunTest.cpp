// Runs of the `tork` program in the performance mode, headless with the fixed-step clock:
// a scripted performance that edits a slot, saves, loads back and undoes on disk; a recorded
// performance played back into a picture and a video; and the errors of bad scripts and demos.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/show/ShowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A working copy of the runtime folder: its data, shaders and archive linked, its presets
// copied, so a run may write presets and demo data without touching the build's folder.
std::string performFolder(const std::string& name) {
    const fs::path folder = scratchFolder("perform-" + name);
    const fs::path runtime = TORK_RUNTIME_DIR;
    for (const char* entry : {"data", "shaders", "blow.job", "archive.cfg"}) {
        if (fs::exists(runtime / entry)) fs::create_symlink(runtime / entry, folder / entry);
    }
    fs::copy(runtime / "presets", folder / "presets", fs::copy_options::recursive);
    return folder.string();
}

// Runs `tork --data <folder> --user-dir <folder> --windowed <arguments>` on the offscreen
// drivers (the folder is the user folder too, so saves land beside the copied presets); the exit
// status, with standard error in `errors`.
int runTork(const std::string& folder, const std::string& arguments, std::string* errors = nullptr) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string errFile = folder + "/stderr.txt";
    const std::string command = std::string("'") + TORK_EXECUTABLE + "' --data '" + folder +
                                "' --user-dir '" + folder + "' --windowed " + arguments +
                                " > /dev/null 2> '" + errFile + "'";
    const int status = std::system(command.c_str());
    if (errors) {
        std::ifstream in(errFile);
        std::ostringstream text;
        text << in.rdbuf();
        *errors = text.str();
    }
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// slider1 of slot `slot` in layer `layer` (0..3) of a layer-set file; NaN when the file or the
// record is missing. Records: i32 effect index, u8 mute, then 20 slot records of 48 bytes with
// slider1 a float at offset 13 (a layer without effect has no slot records).
double slider1In(const std::string& path, int layer, int slot) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    size_t at = 0;
    for (int i = 0; i <= layer; ++i) {
        if (at + 5 > b.size()) return NAN;
        int32_t effect;
        std::memcpy(&effect, &b[at], 4);
        const size_t start = at + 5;
        at = start + (effect >= 0 ? 960 : 0);
        if (i == layer) {
            if (effect < 0 || at > b.size()) return NAN;
            float v;
            std::memcpy(&v, &b[start + slot * 48 + 13], 4);
            return v;
        }
    }
    return NAN;
}

}  // namespace

TEST(PerformRun, ScriptedPerformanceSavesLoadsAndUndoesOnDisk) {
    const std::string folder = performFolder("script");
    // Layer 2 (index 1) shows effect 0; its slot 10 is raised, saved as preset 2 of bank 9, set 9,
    // raised further, loaded back, undone; each state saved as presets 3 and 4. Escape on the way
    // must not end the loop. At the end the left side loads the show's opening layer set.
    writeText(folder + "/keys.txt",
              "100 Escape\n"
              "200 2\n"
              "240 T\n"
              "280 A\n"
              "320 Up 400\n"
              "800 ctrl+shift+9\n"
              "840 shift+9\n"
              "880 ctrl+F3\n"
              "960 Up 400\n"
              "1400 F3\n"
              "1480 ctrl+F4\n"
              "1560 F12\n"
              "1640 ctrl+F5\n"
              "1700 ctrl+shift+0\n"
              "1740 shift+0\n"
              "1780 F2\n");
    ASSERT_EQ(runTork(folder, "--perform --keys '" + folder + "/keys.txt' --fixed-step 40 "
                      "--frames 60 --screenshot '" + folder + "/x.png'"),
              0);
    const std::string set = folder + "/presets/brisko/left/bank9/set9/";
    const double saved = slider1In(set + "preset_2.prl", 1, 10);
    const double loadedBack = slider1In(set + "preset_3.prl", 1, 10);
    const double undone = slider1In(set + "preset_4.prl", 1, 10);
    // Held Up for 400 ms from 1.0 at (|v| + 0.2) per second: about 1.5.
    EXPECT_NEAR(saved, 1.2 * std::exp(0.4) - 0.2, 0.1);
    EXPECT_DOUBLE_EQ(loadedBack, saved);
    EXPECT_GT(undone, saved + 0.3);
    EXPECT_TRUE(fs::exists(folder + "/presets/undo.prl"));
    EXPECT_FALSE(fs::exists(folder + "/presets/brisko/right/bank9"));

    const Picture picture = readPng(folder + "/x.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width, 800);
    EXPECT_GT(shareAwayFromMean(picture), 0.05);
}

TEST(PerformRun, RecordedPerformancePlaysBackIntoAPictureAndAVideo) {
    const std::string folder = performFolder("demo");
    // F9 records from 200 ms: the show's opening layer set loads into the left side, layer 1
    // moves to the next effect, layer 4 is muted; F9 at 1600 ms saves.
    writeText(folder + "/keys.txt",
              "200 F9\n"
              "240 ctrl+shift+0\n"
              "280 shift+0\n"
              "320 F2\n"
              "600 2\n"
              "640 T\n"
              "1000 ctrl+5\n"
              "1600 F9\n");
    ASSERT_EQ(runTork(folder, "--perform --keys '" + folder + "/keys.txt' --fixed-step 40 "
                      "--frames 45 --screenshot '" + folder + "/live.png'"),
              0);
    const std::string demo = folder + "/demodata.prd";
    ASSERT_TRUE(fs::exists(demo));
    const auto size = fs::file_size(demo);
    EXPECT_EQ(size % 8008, 0u);
    EXPECT_GE(size / 8008, 4u);  // 1.4 s in slots of 0.3 s

    ASSERT_EQ(runTork(folder, "--play-demo '" + demo + "' --fixed-step 40 --frames 40 "
                      "--screenshot '" + folder + "/played.png'"),
              0);
    const Picture played = readPng(folder + "/played.png");
    ASSERT_FALSE(played.empty());
    EXPECT_GT(shareAwayFromMean(played), 0.05);
    // Without the demo the performance mode shows only its start-up layers.
    ASSERT_EQ(runTork(folder, "--perform --fixed-step 40 --frames 40 --screenshot '" + folder +
                      "/plain.png'"),
              0);
    const Picture plain = readPng(folder + "/plain.png");
    EXPECT_GT(meanDifference(played, plain), 5.0);
    // The played picture is the performance's, not the start-up's.
    EXPECT_LT(meanDifference(played, readPng(folder + "/live.png")),
              meanDifference(played, plain) / 2);

    ASSERT_EQ(runTork(folder, "--play-demo '" + demo + "' --record '" + folder +
                      "/played.mp4' --frames 25"),
              0);
    const MediaCounts media = probeMedia(folder + "/played.mp4");
    EXPECT_TRUE(media.opened);
    EXPECT_EQ(media.videoPackets, 25);
    EXPECT_TRUE(media.hasAudio);
}

TEST(PerformRun, BadScriptsAndDemosEndWithAnError) {
    const std::string folder = performFolder("errors");
    writeText(folder + "/keys.txt", "100 Tab\n200 ctrl+Hyper\n");
    std::string errors;
    EXPECT_NE(runTork(folder, "--perform --keys '" + folder + "/keys.txt' --frames 2", &errors),
              0);
    EXPECT_NE(errors.find("keys.txt:2:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Hyper"), std::string::npos) << errors;

    writeText(folder + "/bad.prd", std::string("\x01\x02\x03\x04", 4));
    EXPECT_NE(runTork(folder, "--play-demo '" + folder + "/bad.prd' --fixed-step 40 --frames 2",
                      &errors),
              0);
    EXPECT_NE(errors.find("bad.prd"), std::string::npos) << errors;
}

// The audio- and MIDI-driven catalogue sets, loaded by keys, move with the live inputs' file
// stand-ins: the same frames with the show's music analysed, or with the tour's MIDI part, look
// different from the same frames without them.
TEST(PerformRun, CatalogueSetsFollowTheirAudioAndMidiInputs) {
    const std::string folder = performFolder("inputs");
    const std::string midi = std::string(TORK_RUNTIME_DIR) + "/catalogue-tour.mid";
    struct Case {
        const char* what;
        const char* loadKey;  // right side, bank 2, set 0
        std::string input;
    } cases[] = {
        {"Equalizer on the music's bands", "F1", "--audio-in music"},
        {"MidiVideoLayer on the tour's notes", "F3", "--midi-file '" + midi + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(folder + "/keys.txt", std::string("200 ctrl+shift+2\n300 shift+0\n400 5\n500 ") +
                                            c.loadKey + "\n");
        const std::string common = "--perform --keys '" + folder + "/keys.txt' --fixed-step 40 " +
                                   "--frames 60 --screenshot '" + folder;
        ASSERT_EQ(runTork(folder, common + "/with.png' " + c.input), 0);
        ASSERT_EQ(runTork(folder, common + "/without.png'"), 0);
        const Picture with = readPng(folder + "/with.png");
        const Picture without = readPng(folder + "/without.png");
        ASSERT_FALSE(with.empty());
        ASSERT_FALSE(without.empty());
        EXPECT_GT(shareAwayFromMean(with), 0.01);
        EXPECT_GT(meanDifference(with, without), 1.0);
    }
}

// Mistakes on the command line are one line each that says what was expected, before anything
// is loaded or drawn; a run that cannot make what it was asked for does not exit 0.
TEST(PerformRun, CommandLineMistakesSayWhatIsExpected) {
    const std::string folder = performFolder("options");
    fs::create_directories(folder + "/a-folder");
    struct Case {
        std::string arguments;
        std::string line;
    };
    const Case cases[] = {
        {"--frames abc", "--frames expects a whole number >= 0, got abc"},
        {"--frames -3", "--frames expects a whole number >= 0, got -3"},
        {"--fixed-step 99999999999",
         "--fixed-step expects a whole number >= 0, got 99999999999 (at most 2147483647)"},
        {"--start-at 1.5", "--start-at expects a whole number >= 0, got 1.5"},
        {"--record '" + folder + "/x.mp4' --duration 0",
         "--duration expects a number above 0, got 0"},
        {"--record '" + folder + "/a-folder'",
         "cannot record to " + folder + "/a-folder: it is a folder"},
        {"--frames 2 --trace-sources '" + folder + "/none/t.csv'",
         "cannot write the source trace " + folder + "/none/t.csv: its folder " + folder +
             "/none does not exist"},
        {"--play-demo '" + folder + "/missing.prd' --frames 2",
         "cannot play " + folder + "/missing.prd: no such file"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_NE(runTork(folder, c.arguments, &errors), 0) << c.arguments;
        EXPECT_EQ(errors, c.line + "\n") << c.arguments;
    }
    const std::string version = folder + "/version.txt";
    const std::string command =
        std::string("'") + TORK_EXECUTABLE + "' --version > '" + version + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(version);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("tork ", 0), 0u) << line;
}

// A performance whose start-up fails (the music is missing) writes no picture of the loading
// screen as its screenshot and exits with an error.
TEST(PerformRun, AFailedStartUpWritesNoScreenshot) {
    // A 3D object that cannot be opened ends the start-up (the music no longer does: the
    // performance mode runs without it). Neither the data folder nor the archive has it.
    const std::string folder = performFolder("nomesh");
    const fs::path data = fs::path(folder) / "data";
    const fs::path shared = fs::read_symlink(data);
    fs::remove(data);
    fs::remove(fs::path(folder) / "blow.job");
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(shared)) {
        if (entry.path().filename() != "knot2.ob3") {
            fs::create_symlink(entry.path(), data / entry.path().filename());
        }
    }
    std::string errors;
    EXPECT_NE(runTork(folder,
                      "--perform --fixed-step 40 --frames 5 --screenshot '" + folder + "/shot.png'",
                      &errors),
              0);
    EXPECT_FALSE(fs::exists(folder + "/shot.png"));
    EXPECT_NE(errors.find("no screenshot written"), std::string::npos) << errors;
}
