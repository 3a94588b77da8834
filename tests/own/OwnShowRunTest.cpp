// Runs of the `tork` program with the performer's own files, headless: the recorded soundtrack
// carries the user's tone and length (also a WAV named .mp3, and an --audio-in file without
// --music), no music, undecodable music and picture folders refused with one line, and the
// performance mode saving into the user folder over a read-only runtime folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/own/OwnFixtures.h"
#include "tests/show/ShowTestSupport.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// `tork --data <runtime> --windowed <arguments>` with its output; the exit status.
int runOwn(const std::string& arguments, std::string& output, const std::string& workDir = "") {
    return runTork("--data '" + runtimeFolder() + "' --windowed " + arguments, output, workDir);
}

}  // namespace

// The soundtrack of a recording is the music the run played: the user's tone at its own pitch,
// for as long as the file lasts, whatever the file is called; an --audio-in file alone is the
// music too (what is analysed is what is heard).
TEST(OwnMusicRun, TheRecordingCarriesTheUsersMusicAndItsLength) {
    const std::string folder = scratchFolder("own-music");
    ASSERT_TRUE(writeToneWav(folder + "/song.wav", 2.0, 440.0, 44100, 2));
    ASSERT_TRUE(writeToneWav(folder + "/named-wrongly.mp3", 2.0, 660.0, 48000, 1));
    ASSERT_TRUE(writeToneFlac(folder + "/heard.flac", 2.0, 550.0, 44100, 2));
    struct Case {
        const char* options;
        double hz;
    };
    const Case cases[] = {
        {"--music song.wav", 440.0},
        {"--music named-wrongly.mp3", 660.0},
        {"--audio-in heard.flac", 550.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove(folder + "/out.mp4");
        std::string output;
        // Relative names are found from the folder the command runs in.
        ASSERT_EQ(runOwn(std::string(c.options) + " --record out.mp4", output, folder), 0)
            << output;
        const MediaCounts counts = probeMedia(folder + "/out.mp4");
        ASSERT_TRUE(counts.opened);
        EXPECT_EQ(counts.videoPackets, 50) << "2 s at 25 frames a second, the music's length";
        double seconds = 0, hz = 0;
        ASSERT_TRUE(soundtrackOf(folder + "/out.mp4", seconds, hz));
        EXPECT_NEAR(seconds, 2.0, 0.1);
        EXPECT_NEAR(hz, c.hz, 5.0);
    }
}

TEST(OwnMusicRun, NoMusicRunsOnTheClock) {
    const std::string folder = scratchFolder("own-no-music");
    std::string output;
    EXPECT_EQ(runOwn("--music none --record out.mp4", output, folder), 2);
    EXPECT_EQ(lines(output), 1) << output;
    EXPECT_NE(output.find("--duration"), std::string::npos) << output;

    ASSERT_EQ(runOwn("--music none --record out.mp4 --frames 10", output, folder), 0) << output;
    const MediaCounts counts = probeMedia(folder + "/out.mp4");
    EXPECT_EQ(counts.videoPackets, 10);
    EXPECT_FALSE(counts.hasAudio);
    EXPECT_EQ(runOwn("--perform --music none --fixed-step 40 --frames 5", output, folder), 0)
        << output;
}

// A music file that is no music costs one line naming it and why: the show does not start
// (exit status 1), the performance mode goes on without music.
TEST(OwnMusicRun, UndecodableMusicIsNamedAndOnlyTheShowRefuses) {
    const std::string folder = scratchFolder("own-bad-music");
    std::ofstream(folder + "/notes.flac") << std::string(4000, 'x') << "not music\n";
    std::string output;
    EXPECT_EQ(runOwn("--music notes.flac --frames 3", output, folder), 1);
    EXPECT_NE(output.find(folder + "/notes.flac"), std::string::npos) << output;
    EXPECT_EQ(lines(output), 1) << output;
    EXPECT_EQ(runOwn("--perform --music notes.flac --fixed-step 40 --frames 3", output, folder), 0);
    EXPECT_NE(output.find(folder + "/notes.flac"), std::string::npos) << output;
}

TEST(OwnPicturesRun, AFolderWithoutPicturesIsRefusedWithOneLine) {
    const std::string folder = scratchFolder("own-no-pictures");
    fs::create_directories(folder + "/photos/empty");
    std::ofstream(folder + "/photos/list.txt") << "no pictures here";
    std::string output;
    EXPECT_EQ(runOwn("--pictures photos --frames 3", output, folder), 2);
    EXPECT_EQ(lines(output), 1) << output;
    EXPECT_NE(output.find(folder + "/photos"), std::string::npos) << output;
}

// The pictures of the show's first seconds come from the user's folder: the timeline's opening
// set shows Slideshow set 2, here one plain green picture.
TEST(OwnPicturesRun, TheShowShowsTheUsersPictures) {
    const std::string folder = scratchFolder("own-pictures");
    writePng(folder + "/photos/red.jpg", 64, 64, [](int, int) { return Rgba{255, 0, 0, 255}; });
    writePng(folder + "/photos/one/green.png", 64, 64, [](int, int) {
        return Rgba{0, 255, 0, 255};
    });  // set 1 a PNG named .jpg, set 2
    std::string output;
    ASSERT_EQ(runOwn("--pictures photos --fixed-step 40 --frames 20 --screenshot own.png", output,
                     folder),
              0)
        << output;
    ASSERT_EQ(runOwn("--fixed-step 40 --frames 20 --screenshot stock.png", output, folder), 0);
    const Picture own = readPng(folder + "/own.png");
    const Picture stock = readPng(folder + "/stock.png");
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(stock.empty());
    EXPECT_GT(meanDifference(own, stock), 10.0) << "the user's pictures replace the stock ones";
    // The planet of the opening set is drawn over a green picture now.
    long green = 0;
    for (size_t i = 0; i < own.rgb.size(); i += 3) {
        if (own.rgb[i + 1] > 150 && own.rgb[i] < 100 && own.rgb[i + 2] < 100) ++green;
    }
    EXPECT_GT(green, static_cast<long>(own.rgb.size() / 3 / 10)) << "a tenth of the window";
}

// The performance mode saves into the user folder; the runtime folder, read-only, stays as it was.
TEST(OwnSavesRun, SavesLandInTheUserFolderAndTheRuntimeFolderIsUntouched) {
    const fs::path folder = scratchFolder("own-saves");
    const fs::path runtime = folder / "runtime";
    const fs::path user = folder / "user";
    fs::create_directories(runtime);
    for (const auto& entry : fs::directory_iterator(runtimeFolder())) {
        const fs::path name = entry.path().filename();
        if (name == "presets") {
            fs::copy(entry.path(), runtime / name, fs::copy_options::recursive);
        } else {
            fs::create_symlink(entry.path(), runtime / name);
        }
    }
    const auto before = folderContents(runtime / "presets");
    fs::permissions(runtime,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    for (const auto& entry : fs::recursive_directory_iterator(runtime / "presets")) {
        fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write,
                        fs::perm_options::remove);
    }
    fs::permissions(runtime / "presets", fs::perms::owner_write, fs::perm_options::remove);
    std::ofstream(folder / "keys.txt") << "200 2\n240 T\n280 ctrl+shift+9\n320 shift+9\n"
                                          "360 ctrl+F3\n400 F3\n440 F12\n480 ctrl+C\n"
                                          "520 ctrl+Num4\n560 F9\n800 F9\n";
    std::string output;
    const int status = runTork("--data '" + runtime.string() + "' --user-dir '" + user.string() +
                                   "' --windowed --perform --keys '" +
                                   (folder / "keys.txt").string() + "' --fixed-step 40 --frames 30",
                               output, folder.string());
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(runtime / "presets", fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(runtime / "presets")) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::exists(user / "presets/brisko/left/bank9/set9/preset_2.prl")) << output;
    EXPECT_TRUE(fs::exists(user / "presets/undo.prl"));
    EXPECT_TRUE(fs::exists(user / "presets/clipboard.prs"));
    EXPECT_TRUE(fs::exists(user / "demodata.prd"));
    EXPECT_TRUE(folderContents(runtime / "presets") == before) << "the runtime presets changed";
    EXPECT_FALSE(fs::exists(runtime / "demodata.prd"));
}
