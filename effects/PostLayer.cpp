// PostLayer: the veil and the tile grid. Main thread, render context current.
#include "effects/PostLayer.h"

#include <GL/gl.h>

#include <cstdint>

#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"

namespace {

constexpr int kTileTexture = 23;
constexpr int kTileColumns = 7;
constexpr int kTileRows = 6;

// One quad over the whole window in the veil's colour, blended by its alpha.
void drawVeil(const PostVeil& veil, int w, int h) {
    glDisable(GL_TEXTURE_2D);
    setFlat2D(w, h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(veil.red, veil.green, veil.blue, veil.alpha);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(w, 0);
    glVertex2i(w, h);
    glVertex2i(0, h);
    glEnd();
}

}  // namespace

PostVeil postVeil(const ParamBlock& block) {
    float a = static_cast<float>(block.slots[11].value());
    float m = 1;
    if (a < 0) {
        a = -a;
        m = 0;
    }
    PostVeil veil;
    veil.red = m * static_cast<float>(block.slots[14].value());
    veil.green = m * static_cast<float>(block.slots[13].value());
    veil.blue = m * static_cast<float>(block.slots[12].value());
    veil.alpha = a;
    return veil;
}

void PostLayer::describe(ParamBlock& block) {
    describeIdentity(block);
    const char* names[10] = {"?", "fade", "red", "green", "blue", "?", "?", "?", "?", "7x7 grid"};
    for (int k = 0; k < 10; ++k) block.slots[10 + k].name = names[k];
    for (int k = 11; k <= 15; ++k) block.slots[k].ctr = -1;
    block.slots[11].slider1 = 0;
    // Keep the picture of the layers below: the standard clear clears nothing.
    block.slots[2].pool1 = 1;
    block.slots[3].pool1 = 1;
}

void PostLayer::render(ParamBlock& block) {
    standardClear(block);
    const int w = screenWidth(), h = screenHeight();

    // Veil over the window; an opacity of 0 draws nothing.
    if (block.slots[11].on()) {
        const PostVeil veil = postVeil(block);
        if (veil.alpha != 0) drawVeil(veil, w, h);
    }

    // The picture repeated as a grid of tiles, some dimmed by the pattern.
    const ParamSlot& grid = block.slots[19];
    if (grid.trigger != 0 || grid.on()) {
        captureScreen(kTileTexture);
        // Widened: a damaged preset may hold choice and count near the limits of an int.
        drawTiles(1.0f, w, h, kTileColumns, kTileRows, kTileTexture,
                  static_cast<int64_t>(grid.choice) + grid.count);
    }

    resetState();
}
