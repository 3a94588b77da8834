// Slideshow: finding and loading the image sets on the loader thread, choosing set, image,
// geometry and opacity of the two passes, and drawing them. render on the main thread (ends with
// resetState() after each drawn pass), load on the loader thread.
#include "effects/Slideshow.h"

#include <GL/gl.h>

#include <cmath>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

namespace {

constexpr double kClockScale = 0.0001;  // slot 10's integral to periods: 10 s a picture
constexpr double kFade = 0.1;           // the last tenth of a period cross-fades

// trunc(x) as an integer, held within a range where sums cannot overflow.
int64_t truncated(double x) {
    constexpr double kLimit = 4.0e18;
    if (!(x > -kLimit)) return static_cast<int64_t>(-kLimit);
    if (!(x < kLimit)) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(x);
}

int64_t absolute(int64_t v) {
    return v < 0 ? -v : v;
}

// A view of 2W x 2H units centred on the window, y downwards; identity model-view, no texturing.
void beginSlideView(int w, int h) {
    setCentredView(w, h);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

SlideshowPass slideshowPass(int p, double t, int64_t setSel, int64_t imgSel,
                            const std::vector<int>& imageCounts, int w, int h) {
    SlideshowPass pass;
    const double x = t + kFade * p;
    double phase = std::fmod(x, 1);
    if (p == 0) phase = 0.9 * phase + 0.1;  // pass 0 stays opaque (alpha at least 1)
    pass.useVideo = setSel == 0;
    const int64_t setNumber = pass.useVideo ? 0 : setSel - 1;
    // The second pass only draws in the last tenth of a period, fading the next image in.
    if (p == 1 && phase > kFade) return pass;
    pass.alpha = 10 * phase;
    if (imageCounts.empty()) return pass;

    const auto setCount = static_cast<int64_t>(imageCounts.size());
    pass.set = static_cast<int>(absolute(setNumber) % setCount);
    pass.halfHeight = h;
    const int count = imageCounts[pass.set];
    if (count > 0) {
        // A square as wide as the window, panning from its lower part to its upper part.
        const int64_t d = truncated(w - h);
        pass.yOffset = static_cast<double>(truncated(-d + 2 * d * phase));
        pass.halfHeight = w;
        pass.image = static_cast<int>(absolute(imgSel + truncated(x)) % count);
    }
    pass.draw = pass.useVideo || pass.image >= 0;
    return pass;
}

std::string slideImagePath(int set, int image) {
    return "data/slideset" + std::to_string(set) + "/image" + std::to_string(image) + ".jpg";
}

Slideshow::Slideshow() {
    loadStarted = true;
    startLoaderJob(this, 0, 0, 0);
}

void Slideshow::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[10].name = "timer";
    block.slots[11].name = "imageset";
    block.slots[12].name = "imagenum";
    for (int i = 13; i < 20; ++i) block.slots[i].name = "?";
}

void Slideshow::prepare(int32_t, int32_t, int32_t) {
    pictures.decode(slideImagePath, decodeJpegPicture);
}

void Slideshow::load(int32_t, int32_t, int32_t) {
    pictures.upload(2);
    loaded = true;
}

void Slideshow::render(ParamBlock& block) {
    if (!loaded) return;  // nothing drawn, not even the clear, until the images are in
    standardClear(block);

    const double t = block.slots[10].double2 * kClockScale;
    const int w = screenWidth(), h = screenHeight();
    const int64_t setSel = static_cast<int64_t>(block.slots[11].choice) + block.slots[11].count;
    const int64_t imgSel = static_cast<int64_t>(block.slots[12].choice) + block.slots[12].count;
    for (int p = 0; p < 2; ++p) {
        const SlideshowPass pass = slideshowPass(p, t, setSel, imgSel, pictures.imageCounts, w, h);
        beginSlideView(w, h);
        if (pass.draw) drawPass(pass, w, h);
    }
}

void Slideshow::drawPass(const SlideshowPass& pass, int w, int h) {
    Texture* texture = nullptr;
    if (pass.useVideo) {
        texture = theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
    } else if (pass.image >= 0) {
        texture = pictures.images[pass.set][pass.image].get();
    }
    if (texture == nullptr) return;

    setFlatState();
    // Pass 0 is opaque: the picture then replaces what is below without blending.
    setAlphaBlend(pass.alpha, texture);
    glColor4f(1, 1, 1, static_cast<float>(pass.alpha));
    texture->bind();

    // Picture textures hold their rows bottom-up, like the video copy, so both are drawn with
    // t = 1 at the top edge and appear upright.
    const double tTop = 1, tBottom = 0;
    const double x0 = pass.xOffset - w, x1 = pass.xOffset + w;
    const double y0 = pass.yOffset - pass.halfHeight, y1 = pass.yOffset + pass.halfHeight;
    glBegin(GL_QUADS);
    glTexCoord2d(0, tTop);
    glVertex2d(x0, y0);
    glTexCoord2d(1, tTop);
    glVertex2d(x1, y0);
    glTexCoord2d(1, tBottom);
    glVertex2d(x1, y1);
    glTexCoord2d(0, tBottom);
    glVertex2d(x0, y1);
    glEnd();
    resetState();
}
