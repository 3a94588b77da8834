// Runs of the `tork` program in the performance mode around the control window: on a virtual X
// display (the control window opens there) the picture is the same with the key help, the overlay
// and the status strip busy as without them; the three start-up lines; the quit chord ends a run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/show/ShowTestSupport.h"

namespace fs = std::filesystem;

namespace {

bool haveVirtualDisplay() {
    return std::system("command -v xvfb-run > /dev/null 2>&1") == 0;
}

// Runs `tork --data <runtime> --perform --windowed <arguments>` on a virtual 1920 x 1080 X display
// with its own server; the exit status and everything the program printed.
int runOnVirtualDisplay(const std::string& arguments, std::string& output) {
    const std::string command =
        "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout -s KILL 600 xvfb-run -a -s "
        "'-screen 0 1920x1080x24' '" +
        std::string(TORK_EXECUTABLE) + "' --data '" + runtimeFolder() + "' --perform --windowed " +
        arguments + " 2>&1";
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string writeScript(const std::string& folder, const std::string& name,
                        const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Keys that change the picture, the same in every run: an effect change, set 9 (nothing saved
// there, so nothing is written into the runtime folder) and a load that finds no preset, a layer
// change and a muted layer. The busy script below holds the same lines among its own.
constexpr const char* kPlayedKeys = R"(120 T
400 shift+9
480 F5
640 2
720 T
900 ctrl+6
1200 Tab
)";

}  // namespace

TEST(ControlWindowRun, ThePictureIsTheSameWithTheHelpTheOverlayAndTheStrip) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "no xvfb-run";
    const std::string folder = scratchFolder("control-window-run");
    // The same picture keys; the second run also opens the key help, switches the overlay on and
    // off and makes the strip say lines, all while the picture is drawn.
    const std::string plain = writeScript(folder, "plain.txt", kPlayedKeys);
    const std::string busy = writeScript(folder, "busy.txt", R"(80 `
120 T
300 *
400 shift+9
480 F5
560 `
600 *
640 2
720 T
800 `
900 ctrl+6
1100 *
1200 Tab
)");
    const std::string common = " --fixed-step 40 --frames 45 --screenshot ";
    std::string plainOut, busyOut;
    ASSERT_EQ(runOnVirtualDisplay("--keys " + plain + common + folder + "/plain.png", plainOut), 0)
        << plainOut;
    ASSERT_EQ(runOnVirtualDisplay("--keys " + busy + common + folder + "/busy.png", busyOut), 0)
        << busyOut;

    // The start-up lines: the mode, where the control window is (beside the 800 x 600 picture on
    // the 1920-pixel display), the help key and the quit chord.
    EXPECT_NE(busyOut.find("tork: the performance mode"), std::string::npos) << busyOut;
    EXPECT_NE(busyOut.find("control window \"kelderan visuals\": beside the picture (right)"),
              std::string::npos)
        << busyOut;
    EXPECT_NE(busyOut.find("keys: ` shows the key help in the control window; "
                           "Ctrl+Shift+Delete quits"),
              std::string::npos)
        << busyOut;
    EXPECT_NE(busyOut.find("F5: no preset here"), std::string::npos) << busyOut;

    const Picture a = readPng(folder + "/plain.png");
    const Picture b = readPng(folder + "/busy.png");
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_GT(shareAwayFromMean(a), 0.001);  // a picture, not a blank screen
    EXPECT_TRUE(a.rgb == b.rgb) << "mean difference " << meanDifference(a, b);
}

TEST(ControlWindowRun, TheQuitChordEndsTheRunAndTheStartupLinesSayHow) {
    const std::string folder = scratchFolder("quit-chord-run");
    const std::string keys = writeScript(folder, "quit.txt", "200 Escape\n400 ctrl+shift+Delete\n");
    std::string output;
    // No frame limit: only the chord ends this run (Escape does not).
    const int status = runTork("--data '" + runtimeFolder() + "' --perform --windowed --keys " +
                                   keys + " --fixed-step 40 --screenshot " + folder + "/last.png",
                               output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::exists(folder + "/last.png"));
    EXPECT_NE(output.find("control window: none (no display)"), std::string::npos) << output;
    EXPECT_NE(output.find("Ctrl+Shift+Delete quits (Escape does nothing here)"), std::string::npos)
        << output;
}
