// The data set the build generated into the runtime folder: every file the show and the
// catalogue read exists and opens with the engine's readers at the size its effect needs, the
// music and video have the length and format the show expects, and the archive holds the 3D
// objects under the configured password.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MediaProbe.h"
#include "io/ArchiveReader.h"
#include "io/ArchiveSettings.h"
#include "gfx/ImageDecode.h"
#include "gfx/Ob3Parse.h"
#include "tools/gen/Fractal.h"

namespace {

// Names below are appended straight to `kData`, which ends in a slash.
const std::string kRuntime = TORK_RUNTIME_DIR;
const std::string kData = kRuntime + "/data/";

// Formats one integer into `pattern`, for example "image%d.jpg" with 3 gives "image3.jpg". Longer
// results are cut at 127 characters by snprintf.
std::string numbered(const char* pattern, int n) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// A missing file reads as an empty vector, which the object test asserts against.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

struct PictureFile {
    std::string name;
    int width = 0, height = 0;  // 0: any size
};

// Lists every picture the effects load, with the size each one must have where a size is fixed.
std::vector<PictureFile> expectedPictures() {
    std::vector<PictureFile> list;
    for (int set = 1; set <= 3; ++set)
        for (int k = 1; k <= 6; ++k)
            list.push_back({numbered("slideset%d/", set) + numbered("image%d.jpg", k), 512, 512});
    for (int set = 1; set <= 3; ++set)
        for (int k = 1; k <= (set == 3 ? 4 : 6); ++k)
            list.push_back({numbered("imageset%d/", set) + numbered("image%d.png", k), 512, 512});
    for (int k = 1; k <= 8; ++k) list.push_back({numbered("imagemosaik/l%d.jpg", k), 512, 256});
    // The tiles are numbered from 0, while the mosaic photos are numbered from 1.
    for (int k = 0; k < 16; ++k) list.push_back({numbered("imagemosaik/m%d.png", k)});
    list.push_back({"grid3d/grid1.png"});
    for (const char* name :
         {"suolib2", "tex1", "suolin2", "normal1", "normal2", "normal3", "normal4"})
        list.push_back({std::string("suoli/") + name + ".png"});
    for (const char* name : {"phong3", "metalli3", "valo2", "noise"})
        list.push_back({std::string("deepness/") + name + ".jpg"});
    for (int k = 1; k <= 6; ++k) list.push_back({numbered("eq%d.png", k)});
    list.push_back({"eqbg.png"});
    for (const char* name : {"bubblemask", "bubblemask2", "bubblemask3", "bubblemask4"})
        list.push_back({std::string(name) + ".png"});
    for (int k = 0; k < 5; ++k) list.push_back({numbered("particles/%d.png", k)});
    list.push_back({"qvst/qvst_logo.png"});
    for (int k = 1; k <= 4; ++k) list.push_back({numbered("qvst/copper%d.jpg", k)});
    // Pads to two digits below 10, so 7 gives "aivo/aivo_07.jpg", 42 gives "aivo/aivo_42.jpg" and
    // 110 gives "aivo/aivo_110.jpg".
    for (int n = 1; n <= 110; ++n)
        list.push_back({(n < 10 ? "aivo/aivo_0" : "aivo/aivo_") + std::to_string(n) + ".jpg"});
    // Covers each fractal set from its first to its last number inclusive, every picture square at
    // kFractalSize.
    for (int set = 0; set < kFractalSetCount; ++set)
        for (int n = kFractalSets[set].first; n <= kFractalSets[set].last; ++n)
            list.push_back({fractalFileName(set, n), kFractalSize, kFractalSize});
    return list;
}

TEST(RuntimeData, EveryPictureOpensAtItsSize) {
    for (const PictureFile& picture : expectedPictures()) {
        SCOPED_TRACE(picture.name);
        const std::string path = kData + picture.name;
        int width = -1, height = -1;
        // The decoder is chosen by file suffix. For JPEG the decoder's own result is the check.
        if (picture.name.ends_with(".jpg")) {
            std::unique_ptr<unsigned char[]> pixels;
            EXPECT_TRUE(decodeJpeg(path, width, height, pixels));
        } else {
            std::unique_ptr<unsigned char[]> pixels;
            // For PNG the check is that the decoder replaced the width's starting value of -1.
            decodePngRgba(path, width, height, pixels);
            EXPECT_NE(width, -1);
        }
        // A width of 0 in the list means any size is accepted.
        if (picture.width) {
            EXPECT_EQ(width, picture.width);
            EXPECT_EQ(height, picture.height);
        }
    }
}

TEST(RuntimeData, SlideAndImageSetsAreFoundTheWayTheEffectsProbeThem) {
    // Sets are counted while image1 of the next set exists; each set while its next image does.
    for (const char* pattern : {"slideset%d/image%d.jpg", "imageset%d/image%d.png"}) {
        SCOPED_TRACE(pattern);
        // Formats both the set number and the image number into the pattern.
        auto exists = [&](int set, int k) {
            char name[128];
            std::snprintf(name, sizeof name, pattern, set, k);
            return std::filesystem::exists(kData + name);
        };
        // Counts sets until image1 of the next set is missing, so a gap in the numbering ends the
        // count there.
        int sets = 0;
        while (exists(sets + 1, 1)) ++sets;
        EXPECT_GE(sets, 2);
        for (int set = 1; set <= sets; ++set) {
            // Counts a set's images the same way, stopping at the first missing number.
            int images = 0;
            while (exists(set, images + 1)) ++images;
            EXPECT_GE(images, 4) << "set " << set;
        }
    }
}

// Minimum and maximum alpha of a PNG.
std::pair<int, int> alphaRange(const std::string& path) {
    // Pixels are RGBA, so alpha is every fourth byte at offset 3. If decoding leaves the width at
    // -1, the loop never runs and {255, 0} comes back, which fails both checks in the mask test.
    int width = -1, height = -1;
    std::unique_ptr<unsigned char[]> pixels;
    decodePngRgba(path, width, height, pixels);
    int lo = 255, hi = 0;
    for (int i = 0; i < width * height; ++i)
        lo = std::min(lo, int(pixels[4 * i + 3])), hi = std::max(hi, int(pixels[4 * i + 3]));
    return {lo, hi};
}

TEST(RuntimeData, MasksAndSpritesCutShapesWithAlpha) {
    for (const char* name :
         {"bubblemask.png", "bubblemask2.png", "bubblemask3.png", "bubblemask4.png",
          "grid3d/grid1.png", "particles/0.png", "particles/4.png", "qvst/qvst_logo.png",
          "imageset1/image1.png", "imageset2/image1.png"}) {
        SCOPED_TRACE(name);
        auto [lo, hi] = alphaRange(kData + name);
        // Each picture needs fully transparent pixels and some pixels that are nearly opaque.
        EXPECT_EQ(lo, 0);
        EXPECT_GT(hi, 200);
    }
}

TEST(RuntimeData, ObjectsParseWithTheEngineReader) {
    // `lwd` picks the parser. `minFrames` and the colours are checked only for LWD files.
    struct Object {
        const char* name;
        bool lwd;
        int minFrames;
    } objects[] = {{"deepness/loota2.ob3", false, 0}, {"deepness/tykki.ob3", false, 0},
                   {"arrowzoom/nuoli.ob3", false, 0}, {"knot2.ob3", false, 0},
                   {"pallo.ob3", false, 0},           {"pallo2.ob3", false, 0},
                   {"robotti.lwd", true, 15},         {"pallo.lwd", true, 1}};
    for (const Object& object : objects) {
        SCOPED_TRACE(object.name);
        const std::vector<unsigned char> bytes = fileBytes(kData + object.name);
        // Stops before parsing when the file is missing or empty.
        ASSERT_FALSE(bytes.empty());
        ParsedMesh mesh;
        std::string error;
        ASSERT_TRUE(object.lwd ? parseLwd(bytes.data(), bytes.size(), mesh, error)
                               : parseOb3(bytes.data(), bytes.size(), mesh, error))
            << error;
        EXPECT_GT(mesh.faces.size(), 0u);
        // The parser must keep every face in the file.
        EXPECT_EQ(mesh.droppedFaces, 0);
        if (object.lwd) {
            EXPECT_GE(static_cast<int>(mesh.frames.size()), object.minFrames);
            EXPECT_FALSE(mesh.colours.empty());
        }
    }
}

TEST(RuntimeData, MusicIsLongStereoAndBeatsEvery550MsFromTheStart) {
    DecodedAudio audio;
    ASSERT_TRUE(decodeMp3(kData + "duvedodaro.mp3", audio));
    EXPECT_EQ(audio.rate, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_GE(audio.frames() / double(audio.rate), 150.0);

    // Onset strength in 10 ms steps over 20..60 s (grooves, drops and a break).
    const size_t step = audio.rate / 100;
    // Both positions are in 10 ms steps. At 44100 Hz `step` is 441 frames, and `first` is step
    // 2000, which is 20 s.
    const size_t first = 20 * 100;
    std::vector<double> energy;
    // Frame i's left and right samples sit at 2i and 2i+1. Each entry is the mean absolute level
    // of both channels over one step, up to 60 s, so there are about 4000 entries.
    for (size_t f = first * step; f + step < 60 * size_t(audio.rate); f += step) {
        double e = 0;
        for (size_t i = f; i < f + step; ++i)
            e += std::abs(int(audio.samples[2 * i])) + std::abs(int(audio.samples[2 * i + 1]));
        energy.push_back(e / step);
    }
    std::vector<double> onset(energy.size(), 0.0);
    // Only rises in level count as onsets. Falls are set to 0.
    for (size_t i = 1; i < energy.size(); ++i) onset[i] = std::max(0.0, energy[i] - energy[i - 1]);

    // The autocorrelation's strongest lag between 0.3 and 1.2 s is one beat (550 ms) or two.
    int bestLag = 0;
    double best = -1;
    // Lags of 30 to 120 steps span 0.3 to 1.2 s. A lag of 55 is one 550 ms beat and 110 is two,
    // each allowed to be off by one step.
    for (int lag = 30; lag <= 120; ++lag) {
        double r = 0;
        for (size_t i = 0; i + lag < onset.size(); ++i) r += onset[i] * onset[i + lag];
        if (r > best) best = r, bestLag = lag;
    }
    EXPECT_TRUE(std::abs(bestLag - 55) <= 1 || std::abs(bestLag - 110) <= 1)
        << "strongest period " << bestLag * 10 << " ms";

    // The beats fall on multiples of 550 ms of show time (beat 1 at t = 0), where the show
    // changes its layer sets: folded onto one beat, the onsets pile up at its start.
    std::vector<double> phase(55, 0.0);
    // Folds by absolute step from t = 0, not from the window's start. The window begins at step
    // 2000, which is phase 20. A peak at 0, 1 or 54 means the onsets land within 10 ms of the beat
    // grid.
    for (size_t i = 0; i < onset.size(); ++i) phase[(first + i) % 55] += onset[i];
    const int peak = int(std::max_element(phase.begin(), phase.end()) - phase.begin());
    EXPECT_TRUE(peak <= 1 || peak == 54) << "beats fall " << peak * 10 << " ms after the grid";
}

TEST(RuntimeData, VideoIsAMinuteOf320x240At25Fps) {
    VideoInfo info;
    ASSERT_TRUE(probeVideo(kData + "video/video1.avi", info));
    EXPECT_EQ(info.codec, "mjpeg");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_DOUBLE_EQ(info.fps, 25.0);
    EXPECT_GE(info.seconds, 60.0);
    // 1500 packets is 60 s at 25 frames a second.
    EXPECT_GE(info.packets, 1500);
}

TEST(RuntimeData, ArchiveHoldsTheObjectsUnderTheConfiguredPassword) {
    std::string password;
    // The password comes from the configuration file in the runtime folder. It must not be empty.
    ASSERT_TRUE(readArchiveConfig(kRuntime + "/" + kArchiveConfigFile, password));
    EXPECT_FALSE(password.empty());
    for (const char* name : {"deepness/loota2.ob3", "deepness/tykki.ob3", "arrowzoom/nuoli.ob3",
                             "knot2.ob3", "pallo.ob3", "pallo2.ob3", "robotti.lwd", "pallo.lwd"}) {
        SCOPED_TRACE(name);
        // Members are looked up by file name alone, for example "deepness/loota2.ob3" is found as
        // "loota2.ob3".
        const std::string base = std::filesystem::path(name).filename().string();
        std::vector<unsigned char> member;
        ASSERT_TRUE(extractArchiveMember(kRuntime + "/blow.job", base, password, member));
        // The archived copy must match the loose file byte for byte.
        EXPECT_EQ(member, fileBytes(kData + name));
    }
}

TEST(RuntimeData, RibbonSetsAreNumberedFromOne) {
    // Checks sets 1 and 2 and files 1 to 3. The first number in each file is read as its stroke
    // count and must be positive.
    for (int set = 1; set <= 2; ++set)
        for (int file = 1; file <= 3; ++file) {
            const std::string path =
                kData + numbered("ribbonset%d/", set) + numbered("ribbon%d.dat", file);
            std::ifstream in(path);
            int strokes = 0;
            EXPECT_TRUE(in >> strokes) << path;
            EXPECT_GT(strokes, 0) << path;
        }
}

}  // namespace
