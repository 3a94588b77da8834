// MidiVideoLayer: loading the image sets on the loader thread and drawing one faded rectangle
// per held note of MIDI input 0. render on the main thread (ends with resetState()), load on the
// loader thread.
#include "effects/MidiVideoLayer.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "effects/VideoLayer.h"
#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

namespace {

// A view of 2W x 2H units centred on the window, y downwards, rotated by `degrees` about z and
// scaled by (sx, sy); flat, unlit, alpha-blended drawing without depth test, depth writes or
// culling, texture unit 0 active.
void beginNoteView(int w, int h, double degrees, double sx, double sy) {
    gl.glUseProgramObjectARB(0);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    setCentredView(w, h);
    glRotated(degrees, 0, 0, 1);
    glScaled(sx, sy, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    setFlatState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The note's quad(s) with `texture` in grey level and alpha `a`, upright (t = 1 along the top).
void drawNote(const VideoLayerQuads& quads, Texture& texture, double a) {
    texture.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4d(a, a, a, a);
    drawPictureQuads(quads);
}

}  // namespace

MidiVideoLayer::MidiVideoLayer() {
    loaded = false;
    loadStarted = true;
    startLoaderJob(this, 0, 0, 0);
}

void MidiVideoLayer::describe(ParamBlock& block) {
    describeIdentity(block);
    describeVideoSlots(block);
}

void MidiVideoLayer::prepare(int32_t, int32_t, int32_t) {
    pictures.decode(videoLayerImagePath, decodePngPicture);
}

void MidiVideoLayer::load(int32_t, int32_t, int32_t) {
    pictures.upload(2);
    loaded = true;
}

void MidiVideoLayer::render(ParamBlock& block) {
    standardClear(block);
    const int w = screenWidth(), h = screenHeight();

    // Slot readings shared by every note. The set table belongs to the loader thread until
    // `loaded` is set.
    holdBlendIntegral(block.slots[videoslot::kBlend]);
    const double blend = videoSlotReading(block.slots[videoslot::kBlend]);
    const double sx = videoSlotReading(block.slots[videoslot::kScaleX]);
    const double sy = videoSlotReading(block.slots[videoslot::kScaleY]);
    const double moveX = videoSlotReading(block.slots[videoslot::kMoveX]);
    const double moveY = videoSlotReading(block.slots[videoslot::kMoveY]);
    const int64_t setSel = videoSlotSelector(block.slots[videoslot::kSet]);
    const int64_t imgSel = videoSlotSelector(block.slots[videoslot::kImage]);
    static const std::vector<int> kNoSets;
    const bool isLoaded = loaded;
    const std::vector<int>& imageCounts = isLoaded ? pictures.imageCounts : kNoSets;

    // One rectangle per held note, in ascending note order.
    const MidiInputState& midi = engineContext().midiState(0);
    bool viewSet = false;
    for (int n = 0; n < kMidiVideoNoteCount; ++n) {
        const double a = midiNoteStrength(blend, midi.held[n]);
        if (a < kMidiVideoMinStrength) continue;
        const VideoLayerPicture picture =
            chooseVideoLayerPicture(setSel, imgSel + n, isLoaded, imageCounts, w, h);
        const VideoLayerShake shake = videoLayerShakeFor(block.slots[videoslot::kShake]);
        const VideoLayerQuads quads =
            midiNoteQuads(picture, n, moveX, moveY, shake, block.slots[videoslot::kDouble].on());
        Texture* texture = pictureTexture(picture);
        if (texture == nullptr) continue;
        if (!viewSet) {
            beginNoteView(w, h, videoLayerRotation(block.slots[videoslot::kRotate]), sx, sy);
            viewSet = true;
        }
        drawNote(quads, *texture, a);
    }
    resetState();
}

Texture* MidiVideoLayer::pictureTexture(const VideoLayerPicture& picture) const {
    switch (picture.source) {
        case VideoLayerPicture::Source::Video:
            return theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
        case VideoLayerPicture::Source::Image:
            return pictures.images[picture.set][picture.image].get();
        case VideoLayerPicture::Source::None:
            break;
    }
    return nullptr;
}
