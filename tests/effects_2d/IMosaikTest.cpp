// IMosaik: the mode selector, and on the offscreen context the choice of photograph (mode 0)
// and tile (mode 1) by red level alone, upright photographs, and black where a picture is
// missing, damaged or of the wrong size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "effects/IMosaik.h"
#include "engine/ParamBlock.h"
#include "tests/support/TestFiles.h"

TEST(IMosaikMode, SlotTenChoiceSelectsTheMode) {
    ParamBlock block;
    for (const auto& [choice, mode] :
         {std::pair{0, 0}, {1, 1}, {-1, 1}, {3, 1}, {-2, 0}, {2, 0}, {-2147483647 - 1, 0}}) {
        block.slots[10].choice = choice;
        EXPECT_EQ(IMosaik::mode(block), mode) << "choice " << choice;
    }
}

namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kGrey{100, 100, 100, 255};
const Rgba kFirstPhoto{0, 200, 0, 255};
const Rgba kLastPhotoTop{0, 0, 200, 255};
const Rgba kLastPhotoBottom{200, 0, 200, 255};
const Rgba kFirstTile{200, 200, 0, 255};
const Rgba kLastTile{0, 200, 200, 255};

// Photographs: l1 green, l8 blue above magenta, the others grey, except l3 (missing) and l4
// (256 x 256, the wrong size). Tiles: m0 yellow, m15 cyan, the others grey, except m5 (damaged).
void writeMosaikPictures() {
    for (int k = 1; k <= 8; ++k) {
        const std::string path = "data/imagemosaik/l" + std::to_string(k) + ".jpg";
        if (k == 3) continue;
        const int h = k == 4 ? 512 : 256;
        writeJpeg(path, 512, h, [k](int, int y) {
            if (k == 1) return kFirstPhoto;
            if (k == 8) return y < 128 ? kLastPhotoTop : kLastPhotoBottom;
            return kGrey;
        });
    }
    for (int t = 0; t < 16; ++t) {
        const std::string path = "data/imagemosaik/m" + std::to_string(t) + ".png";
        if (t == 5) {
            writeGarbage(path);
            continue;
        }
        const Rgba c = t == 0 ? kFirstTile : t == 15 ? kLastTile : kGrey;
        writePng(path, 8, 8, [c](int, int) { return c; });
    }
}

}  // namespace

TEST(IMosaikRender, RedLevelPicksPhotographAndTile) {
    useScreenTextures();
    std::unique_ptr<IMosaik> effect;
    {
        ScratchWorkDir dir;
        writeMosaikPictures();
        effect = std::make_unique<IMosaik>();
    }
    EXPECT_NE(effect->photos[0], nullptr);
    EXPECT_EQ(effect->photos[2], nullptr) << "missing";
    EXPECT_EQ(effect->photos[3], nullptr) << "wrong size";
    EXPECT_EQ(effect->tiles[5], nullptr) << "damaged";

    struct Case {
        const char* what;
        Rgba screen;
        int choice;
        Rgba top;  // near the top and the bottom of the window
        Rgba bottom;
    };
    const Case cases[] = {
        {"black: first photograph", kBlack, 0, kFirstPhoto, kFirstPhoto},
        {"full red: last photograph, upright",
         {255, 0, 0, 255},
         0,
         kLastPhotoTop,
         kLastPhotoBottom},
        {"green and blue do not count", {255, 255, 255, 255}, -2, kLastPhotoTop, kLastPhotoBottom},
        {"missing photograph: black", {70, 0, 0, 255}, 0, kBlack, kBlack},
        {"photograph of the wrong size: black", {100, 0, 0, 255}, 0, kBlack, kBlack},
        {"black: first tile", kBlack, 1, kFirstTile, kFirstTile},
        {"full red: last tile", {255, 0, 0, 255}, -1, kLastTile, kLastTile},
        {"green and blue do not count for tiles", {0, 255, 255, 255}, 3, kFirstTile, kFirstTile},
        {"damaged tile: black", {85, 0, 0, 255}, 1, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamBlock block;
        effect->describe(block);
        block.slots[10].choice = c.choice;
        fillScreen(c.screen);
        effect->render(block);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const Rgba top = readPixel(400, 500), bottom = readPixel(400, 100);
        EXPECT_TRUE(near(top, c.top, 12)) << describe(top);
        EXPECT_TRUE(near(bottom, c.bottom, 12)) << describe(bottom);
    }
}

TEST(IMosaikRender, CellsFollowTheirOwnPartOfThePicture) {
    useScreenTextures();
    std::unique_ptr<IMosaik> effect;
    {
        ScratchWorkDir dir;
        writeMosaikPictures();
        effect = std::make_unique<IMosaik>();
    }
    ParamBlock block;
    effect->describe(block);
    EXPECT_EQ(block.effectId, 20);
    EXPECT_EQ(block.effectName, "IMosaik");
    // Left half red, right half black: each side keeps its own photograph or tile.
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice == 0 ? "photographs" : "tiles");
        block.slots[10].choice = choice;
        fillScreen([](int x, int) { return x < 400 ? Rgba{255, 0, 0, 255} : kBlack; });
        effect->render(block);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const Rgba left = readPixel(100, 100), right = readPixel(700, 100);
        EXPECT_TRUE(near(left, choice == 0 ? kLastPhotoBottom : kLastTile, 12)) << describe(left);
        EXPECT_TRUE(near(right, choice == 0 ? kFirstPhoto : kFirstTile, 12)) << describe(right);
        saveBackBuffer(testing::TempDir() + "effects_2d_imosaik_" + std::to_string(choice) +
                       ".png");
    }
}

TEST(IMosaikRender, TheRightColumnAndTopRowsShowTheirOwnPicture) {
    // A picture red to its edges: every cell and every photograph pixel, the last column and
    // the top rows included, reads red, not what lies beyond the window in the screen copy.
    useScreenTextures();
    std::unique_ptr<IMosaik> effect;
    {
        ScratchWorkDir dir;
        writeMosaikPictures();
        effect = std::make_unique<IMosaik>();
    }
    ParamBlock block;
    effect->describe(block);
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice == 0 ? "photographs" : "tiles");
        block.slots[10].choice = choice;
        fillScreen(Rgba{255, 0, 0, 255});
        effect->render(block);
        const Rgba top = choice == 0 ? kLastPhotoTop : kLastTile;
        const Rgba bottom = choice == 0 ? kLastPhotoBottom : kLastTile;
        // The outermost pixel row and column are left out: there the drawing of the whole
        // target blends its edge with the clamp border.
        for (auto [x, y, want] : {std::tuple{kW - 2, 150, bottom}, std::tuple{kW - 6, 20, bottom},
                                  std::tuple{kW - 2, 450, top}, std::tuple{400, kH - 2, top},
                                  std::tuple{kW - 2, kH - 2, top}, std::tuple{1, 1, bottom}}) {
            const Rgba got = readPixel(x, y);
            EXPECT_TRUE(near(got, want, 12)) << x << "," << y << ": " << describe(got);
        }
    }
}
