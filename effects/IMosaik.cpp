// IMosaik: picture loading, the shrink and read-back, and the two mosaic modes. Main thread,
// render context current; ends with resetState().
#include "effects/IMosaik.h"

#include <cstdlib>
#include <string>

#include "engine/ParamBlock.h"
#include "gfx/ImageDecode.h"
#include "gfx/ImageLoaders.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"

namespace {

std::unique_ptr<uint32_t[]> loadPhoto(const std::string& path) {
    int w = 0, h = 0;
    std::unique_ptr<uint32_t[]> words = loadJpegWords(path, &w, &h);
    if (w != IMosaik::kPhotoWidth || h != IMosaik::kPhotoHeight) return nullptr;
    return words;
}

// The pixel rectangle of grid cell (k, n) of a w x h screen, y downwards.
void drawCell(int k, int n, int w, int h) {
    const double x0 = static_cast<double>(w) * k / IMosaik::kGridColumns;
    const double y0 = static_cast<double>(h) * n / IMosaik::kGridRows;
    const double cw = static_cast<double>(w) / IMosaik::kGridColumns;
    const double ch = static_cast<double>(h) / IMosaik::kGridRows;
    glTexCoord2d(0, 0);
    glVertex2d(x0, y0);
    glTexCoord2d(1, 0);
    glVertex2d(x0 + cw, y0);
    glTexCoord2d(1, 1);
    glVertex2d(x0 + cw, y0 + ch);
    glTexCoord2d(0, 1);
    glVertex2d(x0, y0 + ch);
}

// The flat 2D state over the window, texturing off, white.
void beginTileGrid(int w, int h) {
    glDisable(GL_TEXTURE_2D);
    setFlat2D(w, h);
    glColor4f(1, 1, 1, 1);
}

}  // namespace

void shrinkInto(Texture& target, int w, int h) {
    captureScreen(24);
    // Only the copied window, the lower-left screen-sized part of the copy, is stretched over
    // the viewport, untinted: the last column and the top row sample the picture's own edge, not
    // what lies beyond it in the copy.
    drawScreenCopy(1.0f, w, h, screenTexture(24));
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    target.copyFromFramebuffer();
    target.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, target.pixels.get());
}

IMosaik::IMosaik() {
    for (int k = 0; k < kPhotoCount; ++k) {
        photos[k] = loadPhoto("data/imagemosaik/l" + std::to_string(k + 1) + ".jpg");
    }
    fineTarget = std::make_unique<Texture>(kPhotoWidth, kPhotoHeight);
    fineTarget->setRepeat(false);
    coarseTarget = std::make_unique<Texture>(kGridColumns, kGridRows);
    coarseTarget->setRepeat(false);
    for (int t = 0; t < kTileCount; ++t) {
        tiles[t] = loadPngRgbTexture("data/imagemosaik/m" + std::to_string(t) + ".png", 3);
    }
}

void IMosaik::describe(ParamBlock& block) {
    describeIdentity(block);
}

int IMosaik::mode(const ParamBlock& block) {
    return std::abs(block.slots[10].choice % 2);
}

void IMosaik::render(ParamBlock& block) {
    // The mosaic is made of the picture below, so it is read before anything is cleared.
    if (mode(block) == 0) {
        renderPhotoMosaic();
    } else {
        renderTileMosaic(block);
    }
    resetState();
}

void IMosaik::remapToPhotos(unsigned char* rgba) const {
    const int count = kPhotoWidth * kPhotoHeight;
    for (int i = 0; i < count; ++i) {
        unsigned char* p = rgba + 4 * i;
        const uint32_t* photo = photos[p[0] / 32].get();
        const uint32_t word = photo != nullptr ? photo[i] : 0;
        p[0] = static_cast<unsigned char>(word);
        p[1] = static_cast<unsigned char>(word >> 8);
        p[2] = static_cast<unsigned char>(word >> 16);
        p[3] = 0;
    }
}

void IMosaik::renderPhotoMosaic() {
    shrinkInto(*fineTarget, kPhotoWidth, kPhotoHeight);
    remapToPhotos(fineTarget->pixels.get());
    fineTarget->upload();

    // The remapped picture over the whole 800 x 600 screen.
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, 800, 600);
    drawTextureFit(800, 600, fineTarget.get());
}

void IMosaik::renderTileMosaic(const ParamBlock& block) {
    shrinkInto(*coarseTarget, kGridColumns, kGridRows);
    // The picture is read; now the clear the toggles ask for (cells cover the whole window).
    standardClear(block);

    const int w = screenWidth(), h = screenHeight();
    beginTileGrid(w, h);
    const unsigned char* cells = coarseTarget->pixels.get();
    for (int t = 0; t < kTileCount; ++t) {
        // A missing tile leaves its cells black.
        if (tiles[t] != nullptr) {
            tiles[t]->bind();
            glColor4f(1, 1, 1, 1);
        } else {
            glDisable(GL_TEXTURE_2D);
            glColor4f(0, 0, 0, 1);
        }
        // Memory row 0 of the read-back is the bottom of the picture: rows run from the bottom
        // of the screen (n = 31) upward.
        glBegin(GL_QUADS);
        int j = 0;
        for (int n = kGridRows - 1; n >= 0; --n) {
            for (int k = 0; k < kGridColumns; ++k, ++j) {
                if (cells[4 * j] / 16 == t) drawCell(k, n, w, h);
            }
        }
        glEnd();
    }
}
