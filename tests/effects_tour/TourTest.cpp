// The catalogue tour as a new user first sees it: recorded whole at a fixed step with the show's
// music analysed and the tour's MIDI part played, every scene shows its effect clearly and
// moving (two frames of each read back from the recording, with a contact sheet of them written
// to look at); and a performance recorded twice at a fixed step gives the same frames, through
// the sines and FractalZoom's set loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/ImageDecode.h"
#include "tests/effects_tour/RecordedFrames.h"
#include "tests/show/ShowTestSupport.h"

namespace {

const std::string kRuntime = TORK_RUNTIME_DIR;

struct Scene {
    int startMs = 0;
    std::string name;  // the comment of its line in the tour text
};

// The scenes of the tour text: start and the comment that names what it shows.
std::vector<Scene> tourScenes() {
    std::ifstream in(std::string(TORK_SOURCE_DIR) + "/content/tour/catalogue-tour.txt");
    std::vector<Scene> scenes;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        std::istringstream fields(line.substr(0, hash));
        double seconds = 0;
        if (!(fields >> seconds)) continue;
        Scene s;
        s.startMs = static_cast<int>(std::lround(seconds * 1000));
        if (hash != std::string::npos) s.name = line.substr(hash + 1);
        scenes.push_back(s);
    }
    return scenes;
}

// The share of pixels with every channel above 240: a picture washed out to white.
double shareSaturated(const Picture& p) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        if (p.rgb[i] > 240 && p.rgb[i + 1] > 240 && p.rgb[i + 2] > 240) ++n;
    return static_cast<double>(n) / (p.rgb.size() / 3);
}

// The pictures side by side, `columns` to a row, each shrunk by `shrink`, written as a PNG.
void writeContactSheet(const std::string& path, const std::vector<Picture>& pictures,
                       int columns, int shrink) {
    if (pictures.empty() || pictures[0].empty()) return;
    const int w = pictures[0].width / shrink, h = pictures[0].height / shrink;
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    const int sheetW = columns * (w + 4), sheetH = rows * (h + 4);
    std::vector<unsigned char> sheet(static_cast<std::size_t>(sheetW) * sheetH * 3, 40);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const Picture& p = pictures[k];
        if (p.empty()) continue;
        const int x0 = static_cast<int>(k % columns) * (w + 4) + 2;
        const int y0 = static_cast<int>(k / columns) * (h + 4) + 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    sheet[(static_cast<std::size_t>(y0 + y) * sheetW + x0 + x) * 3 + c] =
                        p.rgb[(static_cast<std::size_t>(y * shrink) * p.width + x * shrink) * 3 + c];
    }
    writePng(path, sheetW, sheetH, 3, sheet.data());
}

}  // namespace

// Two frames of every scene, 1.5 s in and 0.5 s before its end: each is neither blank nor
// washed out, the second differs from the first (the effect moves) and from the scene before's
// (the scene shows something of its own).
TEST(CatalogueTour, EverySceneShowsItsEffectClearlyAndMoving) {
    const std::vector<Scene> scenes = tourScenes();
    ASSERT_GE(scenes.size(), 15u);
    constexpr int kStepMs = 100;  // ten frames a second: every scene's motion, at a modest cost
    const int endMs = scenes.back().startMs + 6500;
    const std::string folder = scratchFolder("tour");
    const std::string mp4 = folder + "/tour.mp4";
    std::string output;
    ASSERT_EQ(runTork("--data '" + kRuntime + "' --play-demo '" + kRuntime +
                          "/catalogue-tour.prd' --audio-in music --midi-file '" + kRuntime +
                          "/catalogue-tour.mid' --fixed-step " + std::to_string(kStepMs) +
                          " --frames " + std::to_string(endMs / kStepMs) + " --record '" + mp4 +
                          "'",
                      output),
              0)
        << output;

    std::vector<int> wanted;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const int end = i + 1 < scenes.size() ? scenes[i + 1].startMs : endMs;
        wanted.push_back((scenes[i].startMs + 1500) / kStepMs);
        wanted.push_back((end - 500) / kStepMs);
    }
    const std::vector<Picture> frames = readRecordedFrames(mp4, wanted);
    ASSERT_EQ(frames.size(), wanted.size());
    writeContactSheet(folder + "/contact-sheet.png", frames, 6, 4);
    std::fprintf(stderr, "contact sheet of the tour's scenes: %s/contact-sheet.png\n",
                 folder.c_str());

    for (std::size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "scene at " << scenes[i].startMs << " ms:"
                                        << scenes[i].name);
        const Picture& early = frames[2 * i];
        const Picture& late = frames[2 * i + 1];
        ASSERT_FALSE(early.empty());
        ASSERT_FALSE(late.empty());
        // Line drawings are thin: a picture counts as blank when fewer than 0.5 % of its
        // pixels (2400) stand out from its mean colour.
        for (const Picture* p : {&early, &late}) {
            EXPECT_GT(shareAwayFromMean(*p), 0.005) << "blank";
            EXPECT_LT(shareSaturated(*p), 0.5) << "washed out";
        }
        EXPECT_GT(meanDifference(early, late), 1.5) << "does not move";
        if (i > 0) {
            EXPECT_GT(meanDifference(frames[2 * i - 1], early), 3.0)
                << "looks like the scene before";
        }
    }
}

// The same performance recorded twice at a fixed step: the same frames, although the recordings
// run at whatever speed the machine gives them. The set shows FractalZoom zooming and turning
// with "sin1" while "sin2" asks for its next set, which loads while it runs.
TEST(CatalogueTour, AFixedStepRecordingRepeatsExactly) {
    const std::string folder = scratchFolder("tour-repeat");
    const std::string tourText = folder + "/zoom.txt";
    std::ofstream(tourText) << "0 brisko/left/bank2/set0/preset_1.prl none\n";
    const std::string demo = folder + "/zoom.prd";
    ASSERT_EQ(std::system(("'" + std::string(TORK_BIN_DIR) + "/tork-tour' '" + tourText + "' '" +
                           kRuntime + "/presets' '" + demo + "'")
                              .c_str()),
              0);
    constexpr int kFrames = 60;
    std::vector<int> all(kFrames);
    for (int i = 0; i < kFrames; ++i) all[i] = i;
    std::vector<std::vector<Picture>> runs;
    for (int run = 0; run < 2; ++run) {
        const std::string mp4 = folder + "/run" + std::to_string(run) + ".mp4";
        std::string output;
        ASSERT_EQ(runTork("--data '" + kRuntime + "' --play-demo '" + demo +
                              "' --fixed-step 40 --frames " + std::to_string(kFrames) +
                              " --record '" + mp4 + "'",
                          output),
                  0)
            << output;
        runs.push_back(readRecordedFrames(mp4, all));
        ASSERT_EQ(runs.back().size(), all.size());
    }
    // The zoom shows from the first frames on and moves.
    EXPECT_GT(shareAwayFromMean(runs[0][5]), 0.02);
    EXPECT_GT(meanDifference(runs[0][5], runs[0][kFrames - 1]), 2.0);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_FALSE(runs[1][i].empty()) << "frame " << i;
        EXPECT_EQ(meanDifference(runs[0][i], runs[1][i]), 0.0) << "frame " << i;
    }
}
