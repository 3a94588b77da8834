// MidiVideoLayer on the offscreen GL context: held notes of MIDI input 0 (set on its state)
// draw rectangles of a known live video, placed across the window by note number and faded by
// velocity; with an image set, neighbouring notes show neighbouring images; the summed form
// stays within the visual tolerance of drawing every note on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "effects/MidiVideoLayer.h"
#include "gfx/LoaderJob.h"
#include "tests/effects_cat2b/Cat2bGlSupport.h"
#include "tests/support/TestFiles.h"

namespace {

const Rgba kVideo = {200, 160, 40, 255};
const Rgba kBelow = {0, 0, 200, 255};
const Rgba kImages[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}};

}  // namespace

class MidiVideoLayerDrawing : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        useScreenTextures();
        folder = std::make_unique<ScratchWorkDir>();
        for (int k = 0; k < 3; ++k) {
            const Rgba c = kImages[k];
            writePng(
                "data/imageset1/image" + std::to_string(k + 1) + ".png", 32, 32,
                [c](int, int) { return c; }, true);
        }
        // Set 2: two pictures of smooth colour, the second fading out towards its corners.
        for (int k = 0; k < 2; ++k) {
            writePng(
                "data/imageset2/image" + std::to_string(k + 1) + ".png", 64, 64,
                [k](int x, int y) {
                    const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
                    return Rgba{static_cast<unsigned char>(x * 4),
                                static_cast<unsigned char>(y * 4),
                                static_cast<unsigned char>(k == 0 ? 90 : 250 - x * 2),
                                static_cast<unsigned char>(k == 0 ? 255 : 40 + edge * 6)};
                },
                true);
        }
        effect = new MidiVideoLayer();
        loaderJobsReady = true;
        waitForLoaderJobs();
        video = makeLiveVideo(kVideo, kVideo);
    }
    static void TearDownTestSuite() {
        testWindow();
        delete effect;
        effect = nullptr;
        video.reset();
        finishLoaderJobs();
        folder.reset();
    }
    void SetUp() override { testWindow(); }

    void draw(ParamBlock& block) {
        fillScreen(kBelow);
        effect->render(block);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    TestInputs inputs;
    static inline MidiVideoLayer* effect = nullptr;
    static inline std::unique_ptr<VideoCapture> video;
    static inline std::unique_ptr<ScratchWorkDir> folder;
};

TEST_F(MidiVideoLayerDrawing, DescribesVideoLayersSlots) {
    ASSERT_TRUE(effect->loaded);
    EXPECT_EQ(effect->pictures.imageCounts, (std::vector<int>{3, 2}));
    auto block = describedBlock(*effect, nullptr);
    EXPECT_EQ(block->effectId, 26);
    EXPECT_EQ(block->effectName, "MidiVideoLayer");
    const char* names[10] = {"setnum", "imgnum", "moveX",  "moveY", "scaleX",
                             "scaleY", "blend",  "tuplaa", "randm", "rot z"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(block->slots[10 + i].name, names[i]);
    EXPECT_EQ(block->slots[2].pool1, 1);
    EXPECT_EQ(block->slots[3].pool1, 1);
}

TEST_F(MidiVideoLayerDrawing, HeldNotesDrawFadedRectanglesAcrossTheWindow) {
    // A quarter-size view; slot 12 at 3 half-widths puts note 0 over the left quarter (0 .. 200
    // pixels) and note 126 near the right edge (centre 695); each is 150 pixels high about the
    // middle.
    auto change = [](ParamBlock& b) {
        b.slots[12].slider1 = 3;
        b.slots[14].slider1 = 0.25;
        b.slots[15].slider1 = 0.25;
    };
    auto block = describedBlock(*effect, change);

    // No note held: nothing but the clear, which keeps the picture below.
    draw(*block);
    expectProbes("silent", {{100, 300, kBelow}, {400, 300, kBelow}, {695, 300, kBelow}});

    inputs.midi0.held[0] = 1.0f;
    inputs.midi0.held[64] = 0.04f;  // too weak to draw
    inputs.midi0.held[126] = 0.5f;
    draw(*block);
    snapshot("midivideo_notes");
    expectProbes("notes", {
                              {100, 300, kVideo},
                              {10, 230, kVideo},
                              {190, 370, kVideo},
                              {100, 390, kBelow},
                              {100, 210, kBelow},
                              {400, 300, kBelow},
                              // Half velocity: the video at half grey level and half opacity.
                              {695, 300, mixed(kVideo, 0.25, kBelow, 0.5)},
                              {560, 300, kBelow},
                          });

    // Note 127 is never drawn.
    inputs.midi0.held[0] = inputs.midi0.held[126] = 0;
    inputs.midi0.held[127] = 1;
    draw(*block);
    expectProbes("note127", {{400, 300, kBelow}, {790, 300, kBelow}});
}

TEST_F(MidiVideoLayerDrawing, NeighbouringNotesShowNeighbouringImages) {
    // Image set 1 (red, green, white); notes 60, 61 and 62 spread apart by slot 12.
    auto block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[10].choice = 1;
        b.slots[12].slider1 = 200;
        b.slots[14].slider1 = 0.1;
        b.slots[15].slider1 = 0.1;
    });
    inputs.midi0.held[60] = inputs.midi0.held[61] = inputs.midi0.held[62] = 1;
    draw(*block);
    snapshot("midivideo_images");
    // Each image is 102 units wide at this scale (51 pixels); note n's centre lies at
    // trunc(200 x 512 x (n - 63.5) / 63.5 - 112) x 0.1 units.
    auto column = [](int n) {
        const double x0 = static_cast<int>(200 * 512 * (n - 63.5) / 63.5 - 112);
        return static_cast<int>(400 + x0 * 0.1 / 2);
    };
    expectProbes("images", {{column(60), 300, kImages[0]},
                            {column(61), 300, kImages[1]},
                            {column(62), 300, kImages[2]},
                            {column(62), 340, kBelow}});
}

TEST_F(MidiVideoLayerDrawing, SummedNotesLookLikeNotesDrawnOneByOne) {
    // The live video (one run on one picture), notes spread, doubled and turned (more layers
    // than one draw sums), and image set 2 with its see-through picture, over a picture below
    // that is not flat.
    const struct Case {
        const char* name;
        std::vector<int> notes;
        std::function<void(ParamBlock&)> change;
    } cases[] = {
        {"video_8_notes",
         {30, 40, 50, 60, 70, 80, 90, 100},
         [](ParamBlock& b) { b.slots[16].slider1 = 0.9; }},
        {"video_spread_doubled_turned",
         {3, 10, 20, 33, 40, 52, 60, 64, 77, 90, 101, 120},
         [](ParamBlock& b) {
             b.slots[12].slider1 = 0.7;
             b.slots[13].slider1 = 0.2;
             b.slots[14].slider1 = 0.6;
             b.slots[15].slider1 = 0.8;
             b.slots[17].pool1 = 1;
             b.slots[19].slider1 = 25;
         }},
        {"images_overlapping",
         {58, 59, 60, 61, 62, 63, 64, 65, 66},
         [](ParamBlock& b) {
             b.slots[10].choice = 2;
             b.slots[12].slider1 = 30;
             b.slots[14].slider1 = 0.5;
             b.slots[15].slider1 = 0.5;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = describedBlock(*effect, c.change);
        for (size_t i = 0; i < c.notes.size(); ++i) {
            inputs.midi0.held[c.notes[i]] = static_cast<float>(0.3 + 0.7 * ((i * 5) % 8) / 7.0);
        }
        auto drawn = [&](bool basic) {
            effect->basicDrawing = basic;
            fillScreen([](int x, int y) {
                return Rgba{static_cast<unsigned char>(x * 255 / kW),
                            static_cast<unsigned char>(y * 255 / kH), 120, 255};
            });
            effect->render(*block);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            return screenPicture();
        };
        const Picture exact = drawn(true);
        const Picture summed = drawn(false);
        snapshot(std::string("midivideo_summed_") + c.name);
        const PictureDifference d = expectLooksAlike(c.name, exact, summed, 0.5);
        // Only the rounding of the blended draws (a level) and the turned rectangles' edge
        // pixels differ.
        EXPECT_LT(d.farPixels, kW * kH / 5000);
        for (int n : c.notes) inputs.midi0.held[n] = 0;
    }
    effect->basicDrawing = false;
}
