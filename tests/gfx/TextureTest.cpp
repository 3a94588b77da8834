// Texture: storage formats, filter levels, uploads of odd-sized rows, framebuffer copies dropping
// mipmaps, the deferred and immediate repeat switch, single ownership of the GL name.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/Texture.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

// Binds the texture's name to GL_TEXTURE_2D before the query, so the texture stays bound
// afterwards. The value starts at 0, which is what a query that writes nothing returns.
GLint texParameter(const Texture& t, GLenum name) {
    glBindTexture(GL_TEXTURE_2D, t.glName);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Builds a w by h image by copying the same `bytes`-byte pixel into every slot. For example,
// solid(2, 2, 3, rgb) gives 12 bytes holding rgb four times. The buffer size is computed in
// size_t.
std::unique_ptr<unsigned char[]> solid(int w, int h, int bytes, const unsigned char* pixel) {
    auto data = std::make_unique<unsigned char[]>(static_cast<size_t>(w) * h * bytes);
    for (int i = 0; i < w * h; ++i) std::memcpy(&data[i * bytes], pixel, bytes);
    return data;
}

// Draws `t` over the whole screen in white (a screen set must exist for the helpers).
void drawWhole(Texture& t) { drawTextureQuad(1.0f, kW, kH, 1.0f, 1.0f, &t); }

}  // namespace

// At 8 bits per pixel the three-byte pixels are stored as one luminance channel. Only the red byte
// (200) survives, so all three channels read back 200 rather than 10 or 50.
TEST(Texture, EightBitDataIsStoredAsGreyFromRed) {
    testWindow();
    const unsigned char rgb[3] = {200, 10, 50};
    Texture t(solid(2, 2, 3, rgb), 2, 2, 8, 0);
    glBindTexture(GL_TEXTURE_2D, t.glName);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_LUMINANCE);
    drawWhole(t);
    const Rgba p = readPixel(400, 300);
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 200);
    EXPECT_EQ(p.b, 200);
}

// The filter level maps to the filters: levels 0 and 1 give nearest, 2 gives linear, and 3 and
// above give mipmapped minification with linear magnification. Level 7 checks that levels past 3
// behave like 3. Wrap S stays repeat at every level.
TEST(Texture, FilterLevelsSetTheFilters) {
    testWindow();
    struct Case {
        int level;
        GLint min, mag;
    };
    const Case cases[] = {{0, GL_NEAREST, GL_NEAREST},
                          {1, GL_NEAREST, GL_NEAREST},
                          {2, GL_LINEAR, GL_LINEAR},
                          {3, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
                          {7, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR}};
    const unsigned char rgba[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        Texture t(solid(4, 4, 4, rgba), 4, 4, 32, c.level);
        EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), c.min) << "level " << c.level;
        EXPECT_EQ(texParameter(t, GL_TEXTURE_MAG_FILTER), c.mag) << "level " << c.level;
        EXPECT_EQ(texParameter(t, GL_TEXTURE_WRAP_S), GL_REPEAT);
    }
}

TEST(Texture, CreationLeavesItBoundWithTexturingOff) {
    testWindow();
    // Texturing is switched on first, so the expectation below proves that constructing the
    // texture turns it off.
    glEnable(GL_TEXTURE_2D);
    Texture t(16, 16);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), t.glName);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(t.uploaded);
}

TEST(Texture, RowsOfOddWidthAreTightlyPacked) {
    testWindow();
    // 3 x 2 RGB: 9-byte rows. Top row (stored second) green, bottom row red.
    auto data = std::make_unique<unsigned char[]>(18);
    for (int x = 0; x < 3; ++x) {
        data[x * 3] = 255;
        data[9 + x * 3 + 1] = 255;
    }
    Texture t(std::move(data), 3, 2, 24, 0);
    drawWhole(t);
    // The lower point (y 100) falls on the first stored row and the upper point (y 500) on the
    // second.
    const Rgba bottom = readPixel(700, 100), top = readPixel(700, 500);
    EXPECT_EQ(bottom.r, 255);
    EXPECT_EQ(bottom.g, 0);
    EXPECT_EQ(top.r, 0);
    EXPECT_EQ(top.g, 255);
}

TEST(Texture, CopyDropsMipmapsForGood) {
    testWindow();
    const unsigned char rgb[3] = {9, 9, 9};
    Texture t(solid(64, 64, 3, rgb), 64, 64, 24, 3);
    EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    fillScreen([](int, int) { return Rgba{10, 200, 30, 255}; });
    t.copyFromFramebuffer();
    EXPECT_FALSE(t.mipmapped);
    EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // The copy is what the texture shows now, also minified.
    drawTextureQuad(1.0f, 32, 32, 1.0f, 1.0f, &t);
    const Rgba p = readPixel(16, 16);
    EXPECT_EQ(p.g, 200);
    // Client pixels are not touched by a copy.
    EXPECT_EQ(t.pixels[0], 9);
    // A second copy must not bring the mipmapped filter back.
    t.copyFromFramebuffer();
    EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST(Texture, RepeatOffClampsAtOnceRepeatOnWaitsForTheParameters) {
    testWindow();
    Texture t(8, 8);
    // Switching repeat off writes GL_CLAMP to both axes at once. Switching it back on leaves the
    // clamp in place until applyParameters runs.
    t.setRepeat(false);
    EXPECT_EQ(texParameter(t, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(texParameter(t, GL_TEXTURE_WRAP_T), GL_CLAMP);
    t.setRepeat(true);
    EXPECT_EQ(texParameter(t, GL_TEXTURE_WRAP_S), GL_CLAMP);
    t.applyParameters();
    EXPECT_EQ(texParameter(t, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(t, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST(Texture, ReuploadReplacesTheImageAndTheNameHasOneOwner) {
    testWindow();
    const unsigned char red[4] = {255, 0, 0, 255};
    auto first = std::make_unique<Texture>(solid(4, 4, 4, red), 4, 4, 32, 2);
    // Sets the blue byte of each of the 16 RGBA pixels in the client copy. upload then pushes the
    // changed buffer to the same GL name.
    for (int i = 0; i < 16; ++i) first->pixels[i * 4 + 2] = 255;  // now magenta
    first->upload();
    drawWhole(*first);
    EXPECT_EQ(readPixel(10, 10).b, 255);

    // The name is kept so the test can check whether the GL object still exists after each move.
    const GLuint name = first->glName;
    Texture second(std::move(*first));
    first.reset();  // the moved-from texture deletes nothing
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(second.glName, name);
    {
        Texture third(4, 4);
        third = std::move(second);  // third's own name goes, the moved one stays
    }
    // third's scope has ended, so the name moved into it is deleted with it.
    EXPECT_FALSE(glIsTexture(name));
}
