// The command line around the show, run as a user runs `tork`: what a recording or a screenshot
// does when the show cannot start or the file cannot be written (the target untouched, one clear
// line, exit status 1), options that make no sense together, a run that could show nothing,
// Ctrl+C during a recording and during a live show, and paths taken from the user's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/show/ShowTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string inRuntime(const std::string& arguments) {
    return "--data '" + runtimeFolder() + "' --windowed " + arguments;
}

}  // namespace

TEST(ShowCommandLine, WhatCannotBeDoneExitsWithOneLineAndTouchesNothing) {
    const std::string dir = scratchFolder("refusals");
    const std::string noMusic = runtimeWithout("no-music", {"duvedodaro.mp3"});
    const std::string kept = dir + "/kept.mp4";
    const std::string shot = dir + "/shot.png";
    struct Case {
        const char* what;
        std::string arguments;
        const char* says;  // a piece of the one line that explains it
    };
    const Case cases[] = {
        {"a recording after a start-up error",
         "--data '" + noMusic + "' --windowed --record '" + kept + "' --duration 1",
         "nothing recorded"},
        {"a screenshot after a start-up error",
         "--data '" + noMusic + "' --windowed --frames 3 --screenshot '" + shot + "'",
         "no screenshot"},
        {"a recording into a folder that does not exist",
         inRuntime("--record '" + dir + "/no/such/folder/x.mp4' --duration 1"), "cannot record"},
        {"a screenshot where a file stands in the way of its folder",
         inRuntime("--frames 1 --screenshot '" + kept + "/x.png'"), "cannot write the screenshot"},
        {"a recording that starts after the music has ended",
         inRuntime("--record '" + kept + "' --start-at 100000000"), "beyond the end of the music"},
        {"--duration without --record", inRuntime("--duration 3 --frames 1"), "--record"},
        {"nothing to see and nothing that ends the show", inRuntime(""), "nothing can be seen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(kept, "previous recording");
        fs::remove(shot);
        std::string output;
        const int status = runTork(c.arguments, output);
        EXPECT_GT(status, 0) << output;  // an error status, not a crash or a kill
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_EQ(fileText(kept), "previous recording");
        EXPECT_FALSE(fs::exists(kept + ".part"));
        EXPECT_FALSE(fs::exists(shot));
        EXPECT_EQ(output.find("recorded 0 frames"), std::string::npos) << output;
    }
}

TEST(ShowCommandLine, CtrlCFinishesARecordingWithWhatItHoldsAndEndsALiveShowLikeEscape) {
    const std::string dir = scratchFolder("interrupt");
    const std::string mp4 = dir + "/cut.mp4";
    std::string output;
    // Two minutes asked for, interrupted after a few seconds of recording.
    EXPECT_EQ(runTork(inRuntime("--record '" + mp4 + "' --duration 120"), output, "", 20), 1)
        << output;
    EXPECT_NE(output.find("recording interrupted"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(mp4 + ".part"));
    const MediaCounts counts = probeMedia(mp4);
    ASSERT_TRUE(counts.opened) << output;
    EXPECT_GT(counts.videoPackets, 0);
    EXPECT_LT(counts.videoPackets, 3000);
    ASSERT_TRUE(counts.hasAudio);
    EXPECT_NEAR(counts.audioSeconds, counts.videoPackets * 0.040, 0.1);

    // A live show (on the offscreen driver, with a frame limit it will not reach) ends like
    // Escape: without an error.
    EXPECT_EQ(runTork(inRuntime("--frames 1000000"), output, "", 15), 0) << output;
}

TEST(ShowCommandLine, ARelativeDescribeFolderIsTakenFromWhereTheCommandRuns) {
    const std::string dir = scratchFolder("describe");
    std::string output;
    ASSERT_EQ(runTork("--data '" + runtimeFolder() + "' --describe-effects defaults", output, dir),
              0)
        << output;
    EXPECT_TRUE(fs::exists(dir + "/defaults/effect_0.prs"));
    EXPECT_TRUE(fs::exists(dir + "/defaults/effect_15.prs"));
    EXPECT_FALSE(fs::exists(runtimeFolder() + "/defaults"));
}
