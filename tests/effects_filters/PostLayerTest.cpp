// PostLayer: its slots, the veil's colours (with the swapped red and blue slots and the black
// veil of a negative fade), the untouched picture with the grid off, and the 7 x 6 tile grid.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "effects/PostLayer.h"
#include "tests/effects_filters/FiltersTestSupport.h"

namespace {

constexpr Rgba kGrey{128, 128, 128, 255};

// Left half red, right half blue, a green band at the top.
Rgba halves(int x, int y) {
    if (y >= kH - 60) return {0, 200, 0, 255};
    return x < kW / 2 ? Rgba{220, 0, 0, 255} : Rgba{0, 0, 220, 255};
}

class PostLayerTest : public FilterTest {};

}  // namespace

TEST(PostLayerSlots, DescribeNamesTheSlotsAndKeepsThePicture) {
    PostLayer post;
    ParamBlock block;
    post.describe(block);
    EXPECT_EQ(block.effectId, 9);
    EXPECT_EQ(block.effectName, "PostLayer");
    const char* names[10] = {"?", "fade", "red", "green", "blue", "?", "?", "?", "?", "7x7 grid"};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(block.slots[10 + k].name, names[k]) << "slot " << 10 + k;
    EXPECT_EQ(block.slots[10].ctr, 0) << "slot 10 keeps the source \"time\"";
    for (int k = 11; k <= 15; ++k) EXPECT_EQ(block.slots[k].ctr, -1) << "slot " << k;
    EXPECT_DOUBLE_EQ(block.slots[11].slider1, 0);
    EXPECT_EQ(block.slots[2].pool1, 1);
    EXPECT_EQ(block.slots[3].pool1, 1);
}

TEST_F(PostLayerTest, VeilColoursAndOpacity) {
    PostLayer post;
    struct Case {
        int on;
        double fade, red, green, blue;  // values of slots 11, 12 ("red"), 13, 14 ("blue")
        Rgba want;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 0, {0, 0, 255, 255}},  // slot 12 drives the blue channel
        {1, 1, 0, 0, 1, {255, 0, 0, 255}},  // slot 14 drives the red channel
        {1, 1, 0, 1, 0, {0, 255, 0, 255}},
        {1, 0.5, 1, 1, 1, {191, 191, 191, 255}},  // white at half opacity over grey
        {1, -0.5, 1, 1, 1, {64, 64, 64, 255}},    // negative: a black veil
        {1, 0, 1, 0, 0, kGrey},                   // no opacity: nothing drawn
        {0, 1, 1, 0, 0, kGrey},                   // switched off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << " on " << c.on);
        ParamBlock block = describedBlock(post);
        block.slots[11].pool1 = c.on;
        block.slots[11].slider1 = c.fade;
        block.slots[12].slider1 = c.red;
        block.slots[13].slider1 = c.green;
        block.slots[14].slider1 = c.blue;
        fillScreen([](int, int) { return kGrey; });
        post.render(block);
        if (c.fade == 1 && c.red == 1) savePicture("postlayer-veil");
        for (const auto& [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}}) {
            const Rgba got = readPixel(x, y);
            EXPECT_NEAR(got.r, c.want.r, 1) << x << "," << y;
            EXPECT_NEAR(got.g, c.want.g, 1) << x << "," << y;
            EXPECT_NEAR(got.b, c.want.b, 1) << x << "," << y;
        }
    }
}

TEST_F(PostLayerTest, GridOffLeavesThePictureUntouched) {
    PostLayer post;
    ParamBlock block = describedBlock(post);
    fillScreen(halves);
    const ScreenPixels in = readScreen();
    post.render(block);
    EXPECT_EQ(maxColourDifference(readScreen(), in), 0);
}

TEST_F(PostLayerTest, GridShowsSevenBySixTilesOfThePicture) {
    PostLayer post;
    struct Case {
        int pool1, trigger, choice, count;
        bool tiles;
        bool firstColumnDimmed;  // pattern 2: every other column at a tenth
    };
    const Case cases[] = {{1, 0, 0, 0, true, false},
                          {0, 1, 0, 0, true, false},
                          {1, 0, 1, 1, true, true},
                          // From a damaged preset: the sum 4294967294 acts as pattern 2; added
                          // in 32 bits it would wrap to -2, no dimming at all.
                          {1, 0, INT_MAX, INT_MAX, true, true},
                          {0, 0, 0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pool1 " << c.pool1 << " trigger " << c.trigger
                                        << " pattern " << int64_t{c.choice} + c.count);
        ParamBlock block = describedBlock(post);
        block.slots[19].pool1 = c.pool1;
        block.slots[19].trigger = static_cast<uint8_t>(c.trigger);
        block.slots[19].choice = c.choice;
        block.slots[19].count = c.count;
        fillScreen(halves);
        post.render(block);
        if (c.tiles && !c.firstColumnDimmed) savePicture("postlayer-grid");
        const ScreenPixels out = readScreen();
        if (!c.tiles) {
            EXPECT_EQ(out.at(kW / 2 + 10, 300).b, 220);
            EXPECT_EQ(out.at(kW / 2 - 10, 300).r, 220);
            continue;
        }
        // Tile (i, j) spans 800 / 7 by 100 pixels; its left quarter is red, its right quarter
        // blue, as the whole picture is.
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 6; ++j) {
                const int x0 = i * kW / 7, x1 = (i + 1) * kW / 7;
                const int y = j * 100 + 30;  // from the bottom, below each tile's green band
                const double shade = c.firstColumnDimmed && i % 2 == 0 ? 0.1 : 1.0;
                const Rgba left = out.at(x0 + (x1 - x0) / 4, y);
                const Rgba right = out.at(x1 - (x1 - x0) / 4, y);
                EXPECT_NEAR(left.r, 220 * shade, 2) << "tile " << i << "," << j;
                EXPECT_NEAR(left.b, 0, 1) << "tile " << i << "," << j;
                EXPECT_NEAR(right.b, 220 * shade, 2) << "tile " << i << "," << j;
            }
        }
    }
}
