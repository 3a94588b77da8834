// FractalZoom: asking for and loading animation sets, and drawing the nested squares. render on
// the main thread, load on a loader thread (see FractalZoom.h).
#include "effects/FractalZoom.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"

namespace {

// The loader sleeps this long before each picture: it holds the loader context while it loads,
// and the pause leaves the drawing thread room.
constexpr auto kImagePause = std::chrono::milliseconds(50);
// Half a texel of a 256-texel picture: keeps the edges off the neighbouring texels.
constexpr double kEdge = 0.001953125;

// A transform value of the move and rotate slots: slider1 + k x slider2 x double1.
double slotTransform(const ParamSlot& slot, double k) {
    return slot.slider1 + k * slot.slider2 * slot.double1;
}

// The unit square; texture rows run against y, as the pictures were made for.
void drawUnitSquare() {
    glBegin(GL_QUADS);
    glTexCoord2d(kEdge, 1 - kEdge);
    glVertex2d(-1, -1);
    glTexCoord2d(1 - kEdge, 1 - kEdge);
    glVertex2d(1, -1);
    glTexCoord2d(1 - kEdge, kEdge);
    glVertex2d(1, 1);
    glTexCoord2d(kEdge, kEdge);
    glVertex2d(-1, 1);
    glEnd();
}

// Blending and colour of blend mode `mode` (0..3) with brightness b and gain g.
void applyBlendMode(int mode, float b, float g) {
    switch (mode) {
        case 0:
            glDisable(GL_BLEND);
            glColor4f(b, b, b, 1);
            break;
        case 1:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glColor4f(b * g, b * g, b * g, 1);
            break;
        case 2:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(b, b, b, 0.5f * g);
            break;
        default:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_COLOR);
            glColor4f(b, b, b, g);
            break;
    }
}

}  // namespace

FractalZoom::~FractalZoom() {
    std::lock_guard<std::mutex> lock(setLock);
    shownSet = 0;
    frames.clear();
}

int FractalZoom::currentSet() const {
    std::lock_guard<std::mutex> lock(setLock);
    return shownSet;
}

int FractalZoom::frameCount() const {
    std::lock_guard<std::mutex> lock(setLock);
    return static_cast<int>(frames.size());
}

void FractalZoom::describe(ParamBlock& block) {
    describeIdentity(block);
    static const char* const kNames[9] = {"zoom",  "rotate", "blend",   "flash",  "num",
                                          "moveX", "moveY",  "rotateX", "rotateY"};
    for (int i = 0; i < 9; ++i) block.slots[10 + i].name = kNames[i];
    for (int s = 15; s <= 18; ++s) block.slots[s].slider1 = 0;
}

void FractalZoom::load(int32_t, int32_t set, int32_t) {
    if (set < 0 || set >= kFractalSetCount) {
        busy = false;
        return;
    }
    // The slow part, without the set lock: the shown set keeps playing meanwhile.
    const FractalAnimationSet& info = kFractalAnimationSets[set];
    std::vector<std::unique_ptr<Texture>> images(info.last - info.first + 1);
    for (int number = info.first; number <= info.last; ++number) {
        if (loaderJobsStopping()) break;  // the program ends: the rest stays absent
        pauseBetweenLoaderFiles(kImagePause);
        std::unique_ptr<Texture> image = loadPngTexture(fractalImagePath(set, number), 2);
        if (image) image->setRepeat(false);
        images[number - info.first] = std::move(image);
    }
    // Every upload is complete before the drawing context can see the textures.
    glFinish();
    std::vector<std::unique_ptr<Texture>> old;
    {
        std::lock_guard<std::mutex> lock(setLock);
        old.swap(frames);
        frames = std::move(images);
        shownSet = set + 1;
    }
    old.clear();  // the previous set, deleted on this context once nothing draws it
    busy = false;
}

void FractalZoom::render(ParamBlock& block) {
    // The set is asked for outside the set lock: a fixed-step run waits for the load right here,
    // and the load takes the lock to swap its set in.
    const int wanted = fractalWantedSet(block.slots[14].choice, block.slots[14].count);
    if (wanted + 1 != currentSet() && !busy) {
        busy = true;
        if (startLoaderJob(this, 0, wanted, 0) == nullptr) busy = false;
    }
    std::lock_guard<std::mutex> lock(setLock);
    if (shownSet != 0) draw(block);
}

void FractalZoom::draw(const ParamBlock& block) {
    const ParamSlot* s = block.slots;
    glClearColor(0, 0, 0, 0);
    glClear(GL_DEPTH_BUFFER_BIT);  // the colour buffer is kept

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    setPerspective(50, 0.01f, 10);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);  // a square whose picture is missing is drawn plain

    const float b = static_cast<float>(s[13].slider1 + 0.001 * s[13].double1);
    const float g = static_cast<float>(s[12].slider1);
    applyBlendMode(s[12].choice & 3, b, g);

    const int count = static_cast<int>(frames.size());
    const FractalZoomLevels levels = fractalZoomLevels(s[10].double2, count);
    glTranslated(0, 0, -2);
    glTranslated(slotTransform(s[15], 0.01), slotTransform(s[16], 0.01), 0);
    glRotated(slotTransform(s[17], 0.1), 1, 0, 0);
    glRotated(slotTransform(s[18], 0.1), 0, 1, 0);
    glScaled(2, 2, 1);
    glScaled(levels.scale, levels.scale, 1);
    glRotated(0.1 * s[11].double1, 0, 0, 1);
    glScaled(0.0625, 0.0625, 1);

    // Innermost first: with GL_LESS on equal depths each square keeps what is already drawn.
    for (int n = 4; n >= 0; --n) {
        Texture* image = count > 0 ? frames[levels.image[n]].get() : nullptr;
        if (image) image->bind();
        glPushMatrix();
        drawUnitSquare();
        glPopMatrix();
        glScaled(2, 2, 1);
    }

    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}
