// VideoLayer's slot readings, blend-integral hold, picture choice and quad layout. Pure logic,
// main thread.
#include "effects/VideoLayerLogic.h"

#include <cmath>
#include <cstdlib>

#include "engine/ParamBlock.h"

namespace {

constexpr double kImageHalfSide = 512;   // image sets: a square of 1024 x 1024 view units
constexpr double kImageOffset = -112;    // ... shifted left by 112 units
constexpr double kIntegralScale = 1000;  // reading = slider1 + slider2 x integral / 1000

int64_t absolute(int64_t v) {
    return v < 0 ? -v : v;
}

}  // namespace

double videoSlotReading(const ParamSlot& slot) {
    const double u = slot.on() ? slot.double2 / 10 : slot.double1;
    return slot.slider1 + slot.slider2 * 0.01 * u;
}

void holdBlendIntegral(ParamSlot& slot) {
    const double a = slot.slider2;
    const double b = slot.slider1;
    if (a == 0) return;
    // kIntegralScale x the switched-on reading. Past the limit the integral goes back to
    // 1000 / a - 1000 b (-1000 / a - 1000 b below it): the reading is then exactly 1 (-1) when
    // slider2 is 1 or slider1 is 0, and b + 1 - a b (-(1 + a b) + b) otherwise.
    const double reach = slot.double2 * a + kIntegralScale * b;
    if (reach > kIntegralScale) {
        slot.double2 = kIntegralScale / a - kIntegralScale * b;
    } else if (reach < -kIntegralScale) {
        slot.double2 = -kIntegralScale / a - kIntegralScale * b;
    }
}

double videoLayerRotation(const ParamSlot& slot) {
    return slot.double1 * slot.slider2 * 0.1 + slot.slider1;
}

VideoLayerPicture chooseVideoLayerPicture(int64_t setSel, int64_t imgSel, bool loaded,
                                          const std::vector<int>& imageCounts, int w, int h) {
    VideoLayerPicture picture;
    picture.halfWidth = w;
    picture.halfHeight = h;
    if (setSel == 0) {
        picture.source = VideoLayerPicture::Source::Video;
        return picture;
    }
    if (setSel < 0 || !loaded || imageCounts.empty()) return picture;

    const auto setCount = static_cast<int64_t>(imageCounts.size());
    const int set = static_cast<int>(absolute(setSel - 1) % setCount);
    const int count = imageCounts[set];
    if (count <= 0) return picture;
    picture.source = VideoLayerPicture::Source::Image;
    picture.set = set;
    picture.image = static_cast<int>(absolute(imgSel) % count);
    picture.halfWidth = kImageHalfSide;
    picture.halfHeight = kImageHalfSide;
    picture.x0 = kImageOffset;
    return picture;
}

VideoLayerShake videoLayerShake(int r1, int r2) {
    VideoLayerShake shake;
    shake.jx = (r1 % 2048) / 1024.0 - 1;
    shake.jy = (r2 % 2048) / 1024.0 - 1;
    return shake;
}

VideoLayerQuads videoLayerQuads(const VideoLayerPicture& picture, double moveX, double moveY,
                                VideoLayerShake shake, bool doubled) {
    const double hw = picture.halfWidth;
    double hh = picture.halfHeight;
    const double x0 = std::trunc(moveX * hw * shake.jx + picture.x0);
    double y0 = std::trunc(0 - moveY * hh * shake.jy);

    VideoLayerQuads out;
    auto add = [&] { out.quads[out.count++] = {x0 - hw, y0 - hh, x0 + hw, y0 + hh}; };
    if (doubled) {
        // Two half-height copies overlapping by half their height: the second starts where the
        // middle of the first is.
        hh = hh / 2;
        add();
        y0 = std::trunc(y0 + hh);
        add();
    } else {
        add();
    }
    return out;
}

int64_t videoSlotSelector(const ParamSlot& slot) {
    return static_cast<int64_t>(slot.choice) + slot.count;
}

VideoLayerShake videoLayerShakeFor(const ParamSlot& slot) {
    if (!slot.on()) return {};
    const int r1 = std::rand();
    const int r2 = std::rand();
    return videoLayerShake(r1, r2);
}

void describeVideoSlots(ParamBlock& block) {
    static const char* const kNames[10] = {"setnum", "imgnum", "moveX",  "moveY", "scaleX",
                                           "scaleY", "blend",  "tuplaa", "randm", "rot z"};
    for (int i = 0; i < 10; ++i) block.slots[10 + i].name = kNames[i];
    for (int s : {videoslot::kSet, videoslot::kImage, videoslot::kMoveX, videoslot::kMoveY,
                  videoslot::kScaleX, videoslot::kScaleY}) {
        block.slots[s].ctr = -1;
    }
    block.slots[videoslot::kMoveX].slider1 = 0;
    block.slots[videoslot::kMoveY].slider1 = 0;
    block.slots[videoslot::kRotate].slider1 = 0;
    // Draw over the picture below: keep its colour and depth.
    block.slots[2].pool1 = 1;
    block.slots[3].pool1 = 1;
}
