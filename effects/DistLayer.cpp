// DistLayer: screen copy, clear, and the sixteen bands in one batch. Main thread, render context
// current; ends with resetState().
#include "effects/DistLayer.h"

#include <cmath>

#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"

namespace {

constexpr int kBands = 16;
// The 800 x 600 screen within the 1024 x 1024 copy (fixed numbers, as the copy is laid out for
// the show's window).
constexpr double kCopyS = 0.78125;
constexpr double kCopyT = 0.5859375;
constexpr double kBorder = 0.004;  // height of a border line, in screen units

// A full-width quad from y0 to y1 (inside a GL_QUADS batch).
void fullWidthQuad(double y0, double y1) {
    glVertex2d(0, y0);
    glVertex2d(1, y0);
    glVertex2d(1, y1);
    glVertex2d(0, y1);
}

// The band's strip of the copy pasted at its place. Texture row 0 is the bottom of the window
// while y grows downward here, so each band shows its strip upside down.
void drawBand(const DistBand& band) {
    glColor4f(band.grey, band.grey, band.grey, 1);
    const double t0 = kCopyT * band.source;
    const double t1 = kCopyT * (band.source + band.height);
    glTexCoord2d(0, t0);
    glVertex2d(0, band.top);
    glTexCoord2d(kCopyS, t0);
    glVertex2d(1, band.top);
    glTexCoord2d(kCopyS, t1);
    glVertex2d(1, band.top + band.height);
    glTexCoord2d(0, t1);
    glVertex2d(0, band.top + band.height);
}

// Black lines just above and just below the band.
void drawBorders(const DistBand& band) {
    glColor4f(0, 0, 0, 1);
    fullWidthQuad(band.top, band.top - kBorder);
    fullWidthQuad(band.top + band.height, band.top + band.height + kBorder);
}

}  // namespace

DistBand distBand(int i, double t10, double t11, double t12) {
    const double c = 0.3 * i * i + 1.3;
    const double d = std::sin(c * t12 * 0.00135);
    const double e = std::cos(c * t11 * 0.001);
    const double f = std::sin(-c * t10 * 0.000123);
    DistBand band;
    band.grey = static_cast<float>(1 - 0.03 * i);
    const double thickness = 0.5 + 0.5 * d;
    band.height = 0.3 * thickness * thickness;
    band.source = (1 - band.height) * (0.5 + 0.5 * f);
    band.top = (1 - band.height) * (0.5 + 0.5 * e);
    return band;
}

void DistLayer::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[13].name = "border";
}

void DistLayer::render(ParamBlock& block) {
    // Take the picture of the lower layers before the clear.
    captureScreen(24);
    standardClear(block);

    // The unit square over the whole window, y downwards.
    glDisable(GL_TEXTURE_2D);
    setFlatUnitSquare();
    Texture* copy = screenTexture(24);
    if (copy != nullptr) copy->bind();
    glColor4f(1, 1, 1, 1);

    const double t10 = block.slots[10].double2;
    const double t11 = block.slots[11].double2;
    const double t12 = block.slots[12].double2;
    const bool borders = block.slots[13].on();
    glBegin(GL_QUADS);
    for (int i = 0; i < kBands; ++i) {
        const DistBand band = distBand(i, t10, t11, t12);
        drawBand(band);
        if (borders) drawBorders(band);
    }
    glEnd();

    resetState();
}
