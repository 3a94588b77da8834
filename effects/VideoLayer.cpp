// VideoLayer: loading the image sets on the loader thread and drawing the chosen picture with
// its moves, scale, rotation, fade, doubling and shake. render on the main thread (ends with
// resetState() when it drew), load on the loader thread.
#include "effects/VideoLayer.h"

#include <GL/gl.h>

#include <cstdlib>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

namespace {

// A view of 2W x 2H units centred on the window, y downwards, with texturing off; the model-view
// rotates by `degrees` about z and then scales by (sx, sy).
void beginPictureView(int w, int h, double degrees, double sx, double sy) {
    glDisable(GL_TEXTURE_2D);
    setCentredView(w, h);
    glRotated(degrees, 0, 0, 1);
    glScaled(sx, sy, 1);
}

// Flat, unlit, alpha-blended drawing of `texture` in white at `alpha` (blending off where the
// picture comes out opaque: setAlphaBlend); no depth test or writes, no culling. Leaves the
// texture bound with texturing on.
void beginPictureState(double alpha, Texture& texture) {
    gl.glUseProgramObjectARB(0);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    setFlatState();
    setAlphaBlend(alpha, &texture);
    glColor4d(1, 1, 1, alpha);
    texture.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace

// Each quad with the picture upright, texture row t = 1 along its top edge (MidiVideoLayer too).
void drawPictureQuads(const VideoLayerQuads& quads) {
    glBegin(GL_QUADS);
    for (int i = 0; i < quads.count; ++i) {
        const PictureQuad& q = quads.quads[i];
        glTexCoord2d(0, 1);
        glVertex2d(q.left, q.top);
        glTexCoord2d(1, 1);
        glVertex2d(q.right, q.top);
        glTexCoord2d(1, 0);
        glVertex2d(q.right, q.bottom);
        glTexCoord2d(0, 0);
        glVertex2d(q.left, q.bottom);
    }
    glEnd();
}

std::string videoLayerImagePath(int set, int image) {
    return "data/imageset" + std::to_string(set) + "/image" + std::to_string(image) + ".png";
}

VideoLayer::VideoLayer() {
    loaded = false;
    loadStarted = true;
    startLoaderJob(this, 0, 0, 0);
}

void VideoLayer::describe(ParamBlock& block) {
    describeIdentity(block);
    describeVideoSlots(block);
}

void VideoLayer::prepare(int32_t, int32_t, int32_t) {
    pictures.decode(videoLayerImagePath, decodePngPicture);
}

void VideoLayer::load(int32_t, int32_t, int32_t) {
    pictures.upload(2);
    loaded = true;
}

void VideoLayer::render(ParamBlock& block) {
    standardClear(block);
    const int w = screenWidth(), h = screenHeight();

    // Keep the blend slot's integral where its reading stays within -1 .. 1.
    holdBlendIntegral(block.slots[videoslot::kBlend]);
    const double alpha = videoSlotReading(block.slots[videoslot::kBlend]);
    const double sx = videoSlotReading(block.slots[videoslot::kScaleX]);
    const double sy = videoSlotReading(block.slots[videoslot::kScaleY]);

    // The picture, its shake and where its quad(s) go. The set table belongs to the loader
    // thread until `loaded` is set.
    static const std::vector<int> kNoSets;
    const bool isLoaded = loaded;
    const VideoLayerPicture picture =
        chooseVideoLayerPicture(videoSlotSelector(block.slots[videoslot::kSet]),
                                videoSlotSelector(block.slots[videoslot::kImage]), isLoaded,
                                isLoaded ? pictures.imageCounts : kNoSets, w, h);
    const VideoLayerShake shake = videoLayerShakeFor(block.slots[videoslot::kShake]);
    const VideoLayerQuads quads =
        videoLayerQuads(picture, videoSlotReading(block.slots[videoslot::kMoveX]),
                        videoSlotReading(block.slots[videoslot::kMoveY]), shake,
                        block.slots[videoslot::kDouble].on());
    Texture* texture = pictureTexture(picture);
    if (texture == nullptr) return;

    // Draw it rotated and scaled about the window's centre, blended over what is there.
    beginPictureView(w, h, videoLayerRotation(block.slots[videoslot::kRotate]), sx, sy);
    beginPictureState(alpha, *texture);
    drawPictureQuads(quads);
    resetState();
}

Texture* VideoLayer::pictureTexture(const VideoLayerPicture& picture) const {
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
