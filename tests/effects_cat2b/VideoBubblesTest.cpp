// VideoBubbles on the offscreen GL context, with a known live video texture and mask pictures
// in a scratch data folder: the ring of bubbles where a viewer expects it, each showing the
// video through its mask; the mask choice; the drift moving between frames; nothing without
// video; the mask baked into the video looking like the two units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "effects/VideoBubbles.h"
#include "tests/effects_cat2b/Cat2bGlSupport.h"
#include "tests/support/TestFiles.h"

namespace {

const Rgba kVideo = {40, 220, 90, 255};
const Rgba kBlack = {0, 0, 0, 255};

// Pixels per unit at 8 units deep in the 60-degree view: 300 / (8 tan 30).
const double kPixelsPerUnit = 300 / (8 * std::tan(3.14159265358979 / 6));

// A white mask whose alpha is `alpha(r)` for r the distance from the centre in half-sides.
void writeMask(const std::string& path, const std::function<int(double r)>& alpha) {
    writePng(
        path, 64, 64,
        [&](int x, int y) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1;
            return Rgba{255, 255, 255, alpha(std::sqrt(dx * dx + dy * dy))};
        },
        true);
}

}  // namespace

class VideoBubblesDrawing : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        useScreenTextures();
        folder = std::make_unique<ScratchWorkDir>();
        writeMask("data/bubblemask.png", [](double r) { return r < 0.6 ? 255 : 0; });
        writeMask("data/bubblemask2.png", [](double) { return 255; });
        writeMask("data/bubblemask3.png", [](double) { return 128; });
        writeMask("data/bubblemask4.png", [](double) { return 0; });
        std::srand(3);
        effect = new VideoBubbles();
        video = makeLiveVideo(kVideo, kVideo);
    }
    static void TearDownTestSuite() {
        testWindow();
        delete effect;
        effect = nullptr;
        video.reset();
        folder.reset();
    }
    void SetUp() override { testWindow(); }

    void draw(ParamBlock& block) {
        fillScreen({90, 0, 0, 255});
        effect->render(block);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    static inline VideoBubbles* effect = nullptr;
    static inline std::unique_ptr<VideoCapture> video;
    static inline std::unique_ptr<ScratchWorkDir> folder;
};

TEST_F(VideoBubblesDrawing, MakesItsBubblesAndLoadsItsMasks) {
    ASSERT_EQ(effect->bubbles.size(), 10000u);
    for (const Bubble& b : effect->bubbles) {
        ASSERT_GE(b.size, 0.6f);
        ASSERT_LE(b.size, 1.1f);
        ASSERT_GE(b.speed, 0.5f);
        ASSERT_LE(b.speed, 0.7f);
    }
    for (const auto& m : effect->masks) {
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->repeat);
    }
    auto block = describedBlock(*effect, nullptr);
    EXPECT_EQ(block->effectId, 27);
    EXPECT_EQ(block->effectName, "VideoBubbles");
    const char* names[7] = {"type", "size", "xmove", "num", "rotA", "rotB", "tex"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(block->slots[10 + i].name, names[i]);
}

TEST_F(VideoBubblesDrawing, RingOfFourMaskedBubbles) {
    // Four bubbles 4 units from the view axis (no swing), 8 units deep: top, left, bottom, right.
    auto block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[12].slider1 = 0;
        b.slots[13].slider1 = 0.4;
    });
    draw(*block);
    snapshot("videobubbles_ring");
    EXPECT_EQ(effect->bubbleCount, 4);
    const double d = 4 * kPixelsPerUnit;
    const int cx[4] = {400, static_cast<int>(400 - d), 400, static_cast<int>(400 + d)};
    const int cy[4] = {static_cast<int>(300 + d), 300, static_cast<int>(300 - d), 300};
    for (int i = 0; i < 4; ++i) {
        const double r = effect->bubbles[i].size / 2 * kPixelsPerUnit;  // half side in pixels
        const int off = static_cast<int>(0.8 * r);
        expectProbes("ring " + std::to_string(i),
                     {{cx[i], cy[i], kVideo},
                      {cx[i] + static_cast<int>(0.4 * r), cy[i], kVideo},
                      // Inside the square but outside the mask's disc: cleared.
                      {cx[i] + off, cy[i] + off, kBlack},
                      {cx[i] - off, cy[i] - off, kBlack}});
    }
    expectProbes("middle", {{400, 300, kBlack}, {5, 5, kBlack}});

    // Mask choice -1: the second mask, an opaque square, shows the video up to the corners.
    block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[12].slider1 = 0;
        b.slots[13].slider1 = 0.4;
        b.slots[16].choice = -1;
    });
    draw(*block);
    const double r0 = effect->bubbles[0].size / 2 * kPixelsPerUnit;
    const int off = static_cast<int>(0.8 * r0);
    expectProbes("square_mask", {{cx[0] + off, cy[0] + off, kVideo}, {400, 300, kBlack}});

    // The third mask is half transparent: half the video over the cleared black.
    block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[12].slider1 = 0;
        b.slots[13].slider1 = 0.4;
        b.slots[16].choice = 2;
    });
    draw(*block);
    expectProbes("half_mask", {{cx[0], cy[0], scaled(kVideo, 128 / 255.0)}});
}

TEST_F(VideoBubblesDrawing, DriftingBubblesMoveBetweenFrames) {
    auto frame = [&](double clock) {
        auto block = describedBlock(*effect, [clock](ParamBlock& b) {
            b.slots[10].choice = 1;
            b.slots[10].double2 = clock;
            b.slots[11].slider1 = 0.15;  // small bubbles
            b.slots[13].slider1 = 20;    // 200 of them
            b.slots[16].choice = 1;      // square masks: easy to count
        });
        draw(*block);
        return readScreen();
    };
    const ScreenPixels first = frame(5000);
    snapshot("videobubbles_drift");
    const ScreenPixels later = frame(6000);
    // Many bubbles in view, with the cleared black between them.
    int lit = 0, black = 0;
    for (int y = 0; y < kH; y += 4) {
        for (int x = 0; x < kW; x += 4) {
            if (near(first.at(x, y), kVideo, 12)) ++lit;
            if (near(first.at(x, y), kBlack, 4)) ++black;
        }
    }
    const int samples = (kW / 4) * (kH / 4);
    EXPECT_GT(lit, samples / 20);
    EXPECT_GT(black, samples / 5);
    EXPECT_GT(meanColourDifference(first, later), 5.0);
}

TEST_F(VideoBubblesDrawing, OneBatchDrawsWhatBubbleByBubbleDraws) {
    struct Case {
        const char* name;
        std::function<void(ParamBlock&)> change;
    };
    const Case cases[] = {
        {"ring",
         [](ParamBlock& b) {
             b.slots[10].double2 = 2500;
             b.slots[13].slider1 = 30;
         }},
        {"drift",
         [](ParamBlock& b) {
             b.slots[10].choice = 1;
             b.slots[10].double2 = 7000;
             b.slots[11].slider1 = 0.2;
             b.slots[13].slider1 = 100;
             b.slots[14].slider1 = 0.7;
             b.slots[15].slider1 = 0.3;
         }},
        {"spiral",
         [](ParamBlock& b) {
             b.slots[10].choice = 2;
             b.slots[12].slider1 = 7;
             b.slots[13].slider1 = 20;
         }},
        {"tunnel",
         [](ParamBlock& b) {
             b.slots[10].choice = 3;
             b.slots[10].double2 = 4000;
             b.slots[13].slider1 = 40;
             b.slots[14].slider1 = 0.2;
             b.slots[15].slider1 = 0.5;
             b.slots[16].slider1 = 0.1;
         }},
    };
    for (const Case& c : cases) {
        ScreenPixels screens[2];
        for (int basic = 0; basic < 2; ++basic) {
            effect->basicDrawing = basic != 0;
            auto block = describedBlock(*effect, c.change);
            std::srand(17);  // the same respawns in both
            draw(*block);
            screens[basic] = readScreen();
        }
        effect->basicDrawing = false;
        EXPECT_LT(meanColourDifference(screens[0], screens[1]), 0.3) << c.name;
        // The picture is not empty.
        int lit = 0;
        for (int y = 0; y < kH; y += 2)
            for (int x = 0; x < kW; x += 2)
                if (screens[0].at(x, y).g > 100) ++lit;
        EXPECT_GT(lit, 200) << c.name;
    }
}

TEST_F(VideoBubblesDrawing, PatternsThatDrawNothingAndNoVideo) {
    // Pattern 5 draws nothing but still clears.
    auto block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[10].choice = 5;
        b.slots[12].slider1 = 0;
        b.slots[13].slider1 = 0.4;
    });
    draw(*block);
    expectProbes("pattern5", {{400, 300, kBlack}, {400, 559, kBlack}});

    // Without a live video texture: only the clear.
    block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[12].slider1 = 0;
        b.slots[13].slider1 = 0.4;
    });
    VideoCapture* current = theVideoCapture;
    theVideoCapture = nullptr;
    draw(*block);
    theVideoCapture = current;
    expectProbes("no_video", {{400, 559, kBlack}, {140, 300, kBlack}});
}

TEST_F(VideoBubblesDrawing, BakedMaskLooksLikeTheTwoUnits) {
    // A video of stripes and ramps; the hard-edged mask and the flat half-transparent one; the
    // drift at three sizes (its bubbles reading mask levels 0 to 3, the baked copy from level 1),
    // the ring up close, the spiral and the tunnel going deep.
    auto paint = [](const std::function<Rgba(int x, int y)>& colour) {
        Texture& t = *video->texture;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                const Rgba c = colour(x, y);
                unsigned char* p = &t.pixels[(static_cast<size_t>(y) * t.width + x) * 4];
                p[0] = static_cast<unsigned char>(c.r);
                p[1] = static_cast<unsigned char>(c.g);
                p[2] = static_cast<unsigned char>(c.b);
            }
        t.upload();
    };
    paint([](int x, int y) {
        return Rgba{(x / 8) % 2 ? 250 : 30, (y * 255) / 256, (x + y) % 64 * 4, 255};
    });
    const struct Case {
        const char* name;
        std::function<void(ParamBlock&)> change;
    } cases[] = {
        {"drift",
         [](ParamBlock& b) {
             b.slots[10].choice = 1;
             b.slots[10].double2 = 7000;
             b.slots[11].slider1 = 0.2;
             b.slots[13].slider1 = 1000;
             b.slots[14].slider1 = 0.7;
             b.slots[15].slider1 = 0.3;
         }},
        {"drift_hard_mask",
         [](ParamBlock& b) {
             b.slots[10].choice = 1;
             b.slots[10].double2 = 5000;
             b.slots[11].slider1 = 0.1;
             b.slots[13].slider1 = 1000;
         }},
        {"drift_small_flat_mask",
         [](ParamBlock& b) {
             b.slots[10].choice = 1;
             b.slots[10].double2 = 3000;
             b.slots[11].slider1 = 0.05;
             b.slots[13].slider1 = 1000;
             b.slots[16].choice = 2;
         }},
        {"ring",
         [](ParamBlock& b) {
             b.slots[10].double2 = 2500;
             b.slots[11].slider1 = 3;
             b.slots[13].slider1 = 30;
         }},
        {"spiral",
         [](ParamBlock& b) {
             b.slots[10].choice = 2;
             b.slots[12].slider1 = 7;
             b.slots[13].slider1 = 100;
         }},
        {"tunnel",
         [](ParamBlock& b) {
             b.slots[10].choice = 3;
             b.slots[10].double2 = 4000;
             b.slots[13].slider1 = 60;
             b.slots[14].slider1 = 0.2;
             b.slots[15].slider1 = 0.5;
             b.slots[16].slider1 = 0.1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = describedBlock(*effect, c.change);
        auto drawn = [&](bool bakedMask) {
            effect->bakedMask = bakedMask;
            std::srand(17);  // the same respawns in both
            draw(*block);
            return screenPicture();
        };
        const Picture twoUnits = drawn(false);
        const Picture baked = drawn(true);
        snapshot(std::string("bubbles_baked_") + c.name);
        expectLooksAlike(c.name, twoUnits, baked, 0.3);
    }
    // The copy is made again once the video changes: the next frame shows the new picture.
    paint([](int, int) { return kVideo; });
    auto block = describedBlock(*effect, cases[1].change);
    effect->bakedMask = false;
    std::srand(17);
    draw(*block);
    const Picture twoUnits = screenPicture();
    effect->bakedMask = true;
    std::srand(17);
    draw(*block);
    expectLooksAlike("after the video changed", twoUnits, screenPicture(), 0.3);
}
