// Equalizer: the background picture, then the band bars in perspective, seen from 400 units in
// front of the bar row. Main thread, render context current.
#include "effects/Equalizer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/ScreenPasses.h"

namespace {

// The analyser's band count.
constexpr int kBandCount = static_cast<int>(sizeof(AudioAnalyzerState::bands) / sizeof(float));

int64_t selector(const ParamSlot& slot) {
    return static_cast<int64_t>(slot.choice) + slot.count;
}

// The clear of this effect: depth unless slot 2 keeps it, the background picture over the
// window unless slot 3 keeps the picture below. Ends with resetState().
void drawBackground(const ParamBlock& block, Texture* background) {
    resetState();
    if (!block.slots[2].on()) glClear(GL_DEPTH_BUFFER_BIT);
    if (!block.slots[3].on()) drawTextureFit(800, 600, background);
    resetState();
}

// Perspective of 90 degrees looking from (0, 0, -400) at the origin; unlit, flat, alpha-blended
// drawing in white with depth writes but no depth test and no culling.
void beginBarScene() {
    setPerspective(90, 0.1f, 12000);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// One bar, symmetric about y = 0; the picture's left column lies on the bar's +x side.
void drawBar(const EqualizerBar& bar) {
    glTexCoord2d(1, 0);
    glVertex3d(bar.x - bar.halfWidth, bar.top, 0);
    glTexCoord2d(0, 0);
    glVertex3d(bar.x + bar.halfWidth, bar.top, 0);
    glTexCoord2d(0, 1);
    glVertex3d(bar.x + bar.halfWidth, -bar.top, 0);
    glTexCoord2d(1, 1);
    glVertex3d(bar.x - bar.halfWidth, -bar.top, 0);
}

}  // namespace

Equalizer::Equalizer() {
    static const char* const kBarPaths[kEqualizerPictureCount] = {"data/eq1.png", "data/eq2.png",
                                                                  "data/eq3.png", "data/eq4.png",
                                                                  "data/eq5.png", "data/eq6.png"};
    for (int i = 0; i < kEqualizerPictureCount; ++i)
        barTextures[i] = loadPngTexture(kBarPaths[i], 3);
    background = loadPngTexture("data/eqbg.png", 3);
}

void Equalizer::describe(ParamBlock& block) {
    describeIdentity(block);
    static const char* const kNames[5] = {"height", "width1", "width2", "peakctr", "texture"};
    for (int i = 0; i < 5; ++i) block.slots[10 + i].name = kNames[i];
}

void Equalizer::render(ParamBlock& block) {
    const std::array<float, 32> bands = engineContext().audioState().bandLevels();
    const float* levels = bands.data();
    if (peaks.empty()) peaks.assign(kBandCount, 1.0f);

    drawBackground(block, background.get());

    // The bars: every band once, the lower half from the left, the upper half in reverse.
    beginBarScene();
    Texture* picture = barTextures[equalizerPicture(selector(block.slots[14]))].get();
    if (picture != nullptr) picture->bind();
    gluLookAt(0, 0, -400, 0, 0, 0, 0, 1, 0);
    glColor4d(1, 1, 1, 1);
    updateEqualizerPeaks(peaks, levels);
    const EqualizerLayout layout = equalizerLayout(block);
    glBegin(GL_QUADS);
    for (int i = 0; i < kBandCount; ++i)
        drawBar(equalizerBar(i, kBandCount, levels, peaks.data(), layout));
    glEnd();
    resetState();
}
