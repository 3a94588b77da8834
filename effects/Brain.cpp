// Brain: loading the scan slices and drawing the stack (see Brain.h). render on the main thread,
// prepare and load on the loader thread.
#include "effects/Brain.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"

int brainParity = 0;

namespace {

// The decoding gives the main thread room to draw the loading screen: after each stretch of
// kSliceStretch of decoding it pauses for kSlicePause. The loading screen is drawn ten times a
// second, so one pause per stretch of that length keeps it moving; a pause after every slice
// (110 x 25 ms) made the pauses most of the loading time.
constexpr auto kSlicePause = std::chrono::milliseconds(25);
constexpr auto kSliceStretch = std::chrono::milliseconds(100);

// One slice: a 256 x 256 square in its own plane, turned flat by the caller's rotation.
void drawSliceQuad() {
    glBegin(GL_QUADS);
    glTexCoord2d(0, 1);
    glVertex3d(-128, 128, 0);
    glTexCoord2d(1, 1);
    glVertex3d(128, 128, 0);
    glTexCoord2d(1, 0);
    glVertex3d(128, -128, 0);
    glTexCoord2d(0, 0);
    glVertex3d(-128, -128, 0);
    glEnd();
}

}  // namespace

std::string brainSlicePath(int n) {
    return std::string("data/aivo/aivo_") + (n < 10 ? "0" : "") + std::to_string(n) + ".jpg";
}

double brainSliceBrightness(double a, int i) {
    const double c = std::fabs(a - i);
    const double g = 1 - c * c * c / 10;
    return g < 0.025 ? 0.025 : g;
}

double brainBandPosition(double t10) {
    return std::fmod(t10 / 100, kBrainSliceCount);
}

Brain::Brain() {
    startLoaderJob(this, 0, 0, 0);
}

void Brain::describe(ParamBlock& block) {
    describeIdentity(block);
}

void Brain::prepare(int32_t, int32_t, int32_t) {
    auto stretchStart = std::chrono::steady_clock::now();
    for (int n = 1; n <= kBrainSliceCount; ++n) {
        if (loaderJobsStopping()) break;  // the program ends: the rest stays absent
        decoded[n - 1] = decodeJpegLuminancePicture(brainSlicePath(n));
        if (std::chrono::steady_clock::now() - stretchStart >= kSliceStretch) {
            std::this_thread::sleep_for(kSlicePause);
            stretchStart = std::chrono::steady_clock::now();
        }
    }
}

void Brain::load(int32_t, int32_t, int32_t) {
    for (int i = 0; i < kBrainSliceCount; ++i) {
        slices[i] = makePictureTexture(std::move(decoded[i]), 3);
        decoded[i] = DecodedPicture{};
    }
    glFinish();  // the drawing context uses the slices as soon as `loaded` is seen
    loaded = true;
}

void Brain::render(ParamBlock& block) {
    if (!loaded) return;  // nothing drawn, not even the clear
    standardClear(block);
    brainParity = 1 - brainParity;

    glDisable(GL_TEXTURE_2D);
    setPerspective(60, 1, 10000);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    gluLookAt(0, 100, 300, 50, 0, 0, 0, 1, 0);

    const double t11 = block.slots[11].double2, t12 = block.slots[12].double2;
    const double a = brainBandPosition(block.slots[10].double2);
    for (int i = brainParity; i < kBrainSliceCount; i += 2) {
        if (!slices[i]) continue;  // a slice whose picture is missing is left out
        slices[i]->bind();
        const float g = static_cast<float>(brainSliceBrightness(a, i));
        glColor4f(g, g, g, 1);
        glPushMatrix();
        glRotated(t12 * 0.01, 1, 0, 0);
        glTranslated(0, 2 * (55 - i), 0);
        glRotated(t11 * 0.01, 0, 1, 0);
        glRotated(90, 1, 0, 0);
        drawSliceQuad();
        glPopMatrix();
    }
    resetState();
}
