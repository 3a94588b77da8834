// VideoLayer's pure logic: the slot reading with the switch off and on, the hold of the blend
// integral, the choice of the picture from the set and image selectors, the shake factors and
// the quad layout (moves, shake, doubling).
#include <gtest/gtest.h>

#include <vector>

#include "effects/VideoLayerLogic.h"
#include "engine/ParamBlock.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;

ParamSlot slotWith(double slider1, double slider2, int pool1, double double1, double double2) {
    ParamSlot s;
    s.slider1 = slider1;
    s.slider2 = slider2;
    s.pool1 = pool1;
    s.double1 = double1;
    s.double2 = double2;
    return s;
}

}  // namespace

TEST(VideoLayerReading, ModulationTermOrIntegralByTheSwitch) {
    struct Case {
        const char* what;
        ParamSlot slot;
        double reading;
    };
    const Case cases[] = {
        {"no source: slider1", slotWith(0.5, 1, 0, 0, 0), 0.5},
        // double1 = 100 x slider2 x input: input 0.5 at slider2 2 reads 1 + 2^2 x 0.5.
        {"switch off: slider2 squared x input", slotWith(1, 2, 0, 100, 123456), 3.0},
        // Switched on, the integral / 10 takes the place of double1.
        {"switch on: the integral", slotWith(0, 1, 1, 100, 500), 0.5},
        {"switch on, slider2 scales", slotWith(0.25, 2, 1, 0, 250), 0.75},
        {"negative integral", slotWith(0, 1, 1, 0, -2000), -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(videoSlotReading(c.slot), c.reading);
    }
}

TEST(VideoLayerReading, RotationFromSliderAndModulation) {
    EXPECT_DOUBLE_EQ(videoLayerRotation(slotWith(0, 1, 0, 0, 0)), 0);
    EXPECT_DOUBLE_EQ(videoLayerRotation(slotWith(90, 1, 0, 0, 0)), 90);
    EXPECT_DOUBLE_EQ(videoLayerRotation(slotWith(10, 2, 0, 50, 0)), 20);  // 50 x 2 x 0.1 + 10
}

TEST(VideoLayerBlendHold, IntegralBroughtBackToTheLimits) {
    // Past the limit the integral becomes 1000 / slider2 - 1000 slider1 (-1000 / slider2 below).
    struct Case {
        const char* what;
        double slider1, slider2, double2;
        double held;  // the integral after the hold
    };
    const Case cases[] = {
        {"in range: untouched", 0, 1, 700, 700},
        {"at the limit: untouched", 0, 1, 1000, 1000},
        {"above: back to 1000", 0, 1, 5000, 1000},
        {"below: back to -1000", 0, 1, -5000, -1000},
        {"base 0.5: the integral adds at most 0.5", 0.5, 1, 900, 500},
        // slider2 2 and slider1 0.5: the reading 0.5 + 2 x 400 / 1000 = 1.3 is past 1; the
        // integral becomes 1000 / 2 - 500 = 0, not (1000 - 500) / 2.
        {"slider2 2 and base 0.5", 0.5, 2, 400, 0},
        {"slider2 2 and base 0.5, below", 0.5, 2, -1000, -1000},
        {"slider2 0.5 and base 0.2", 0.2, 0.5, 2000, 1800},
        {"negative slider2: the reading held at -1", 0, -1, 3000, 1000},
        {"slider2 0 leaves the integral alone", 0.5, 0, 1e9, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamSlot slot = slotWith(c.slider1, c.slider2, 1, 0, c.double2);
        holdBlendIntegral(slot);
        EXPECT_DOUBLE_EQ(slot.double2, c.held);
    }
}

TEST(VideoLayerBlendHold, IntegratedAlphaNeverPassesOne) {
    // A steady input integrated frame after frame, held before every draw as the effect does.
    struct Case {
        double slider1, slider2, input;
    };
    // With slider1 0 or slider2 1 the hold lands the reading exactly on the limit.
    for (const Case& c : {Case{0, 1, 1}, Case{0.5, 1, 1}, Case{0, 0.5, 3}, Case{0, 1, -1}}) {
        SCOPED_TRACE(testing::Message() << c.slider1 << " " << c.slider2 << " " << c.input);
        ParamSlot slot = slotWith(c.slider1, c.slider2, 1, 0, 0);
        slot.ctr = 0;
        double last = videoSlotReading(slot);
        for (int frame = 0; frame < 400; ++frame) {
            slot.update(20, c.input);
            holdBlendIntegral(slot);
            const double alpha = videoSlotReading(slot);
            ASSERT_LE(alpha, 1.0 + 1e-9) << frame;
            ASSERT_GE(alpha, -1.0 - 1e-9) << frame;
            // The reading moves one way only: it rises (falls) to the limit and stays there.
            if (c.input > 0) {
                ASSERT_GE(alpha, last - 1e-9) << frame;
            } else {
                ASSERT_LE(alpha, last + 1e-9) << frame;
            }
            last = alpha;
        }
        EXPECT_NEAR(last, c.input > 0 ? 1.0 : -1.0, 1e-9);
    }
}

TEST(VideoLayerPictureChoice, SetAndImageSelectors) {
    using Source = VideoLayerPicture::Source;
    const std::vector<int> counts = {3, 2};  // two sets found
    struct Case {
        const char* what;
        int64_t setSel, imgSel;
        bool loaded;
        std::vector<int> counts;
        Source source;
        int set, image;
    };
    const Case cases[] = {
        {"0 is the live video", 0, 5, true, counts, Source::Video, -1, -1},
        {"the video does not wait for the images", 0, 0, false, {}, Source::Video, -1, -1},
        {"negative draws nothing", -1, 0, true, counts, Source::None, -1, -1},
        {"set 1, image 0", 1, 0, true, counts, Source::Image, 0, 0},
        {"set 2, image 1", 2, 1, true, counts, Source::Image, 1, 1},
        {"set 3 of 2 wraps to set index 0", 3, 0, true, counts, Source::Image, 0, 0},
        {"image number wraps in its set", 1, 4, true, counts, Source::Image, 0, 1},
        {"negative image number uses its size", 2, -3, true, counts, Source::Image, 1, 1},
        {"not loaded yet: nothing", 1, 0, false, counts, Source::None, -1, -1},
        {"no sets: nothing", 1, 0, true, {}, Source::None, -1, -1},
        {"a set without images: nothing", 1, 0, true, {0, 2}, Source::None, -1, -1},
        // |2^40 - 1| mod 2 sets = 1; |-2^40 - 1| mod 2 images = 1.
        {"huge selectors stay in range", int64_t{1} << 40, -(int64_t{1} << 40) - 1, true, counts,
         Source::Image, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VideoLayerPicture p =
            chooseVideoLayerPicture(c.setSel, c.imgSel, c.loaded, c.counts, kW, kH);
        EXPECT_EQ(p.source, c.source);
        EXPECT_EQ(p.set, c.set);
        EXPECT_EQ(p.image, c.image);
        if (p.source == Source::Image) {
            // A 1024-unit square, 112 units left of the centre.
            EXPECT_EQ(p.halfWidth, 512);
            EXPECT_EQ(p.halfHeight, 512);
            EXPECT_EQ(p.x0, -112);
        } else {
            EXPECT_EQ(p.halfWidth, kW);
            EXPECT_EQ(p.halfHeight, kH);
            EXPECT_EQ(p.x0, 0);
        }
    }
}

TEST(VideoLayerShakeFactors, FromTwoRandomNumbers) {
    EXPECT_DOUBLE_EQ(videoLayerShake(0, 1024).jx, -1);
    EXPECT_DOUBLE_EQ(videoLayerShake(0, 1024).jy, 0);
    EXPECT_DOUBLE_EQ(videoLayerShake(2047, 2048 + 3072).jx, 2047 / 1024.0 - 1);
    EXPECT_DOUBLE_EQ(videoLayerShake(2047, 2048 + 3072).jy, 3072 % 2048 / 1024.0 - 1);
    EXPECT_DOUBLE_EQ(VideoLayerShake{}.jx, 1);  // off: the moves as they are
    EXPECT_DOUBLE_EQ(VideoLayerShake{}.jy, 1);
}

TEST(VideoLayerLayout, MovesShakeAndDoubling) {
    VideoLayerPicture video;
    video.source = VideoLayerPicture::Source::Video;
    video.halfWidth = kW;
    video.halfHeight = kH;
    VideoLayerPicture image;
    image.source = VideoLayerPicture::Source::Image;
    image.halfWidth = image.halfHeight = 512;
    image.x0 = -112;

    struct Case {
        const char* what;
        VideoLayerPicture picture;
        double moveX, moveY;
        VideoLayerShake shake;
        bool doubled;
        std::vector<PictureQuad> quads;
    };
    const Case cases[] = {
        {"defaults fill the view", video, 0, 0, {}, false, {{-800, -600, 800, 600}}},
        // moveY is upwards: the view's y grows downwards.
        {"half a width right, a quarter height up",
         video,
         0.5,
         0.25,
         {},
         false,
         {{-400, -750, 1200, 450}}},
        {"offsets are truncated", video, 0.0001, -0.0001, {}, false, {{-800, -600, 800, 600}}},
        {"shake scales the moves", video, 0.5, 0.5, {-0.5, 0.5}, false, {{-1000, -750, 600, 450}}},
        {"shake without moves does nothing",
         video,
         0,
         0,
         {-0.9, 0.3},
         false,
         {{-800, -600, 800, 600}}},
        {"image square left of the centre", image, 0, 0, {}, false, {{-624, -512, 400, 512}}},
        {"shake leaves the image offset", image, 0, 0, {0.5, 0.5}, false, {{-624, -512, 400, 512}}},
        // Two half-height copies: y0 - hh/2 .. y0 + hh/2, then y0 .. y0 + hh.
        {"doubled", video, 0, 0, {}, true, {{-800, -300, 800, 300}, {-800, 0, 800, 600}}},
        {"doubled and moved up",
         video,
         0,
         0.5,
         {},
         true,
         {{-800, -600, 800, 0}, {-800, -300, 800, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VideoLayerQuads q = videoLayerQuads(c.picture, c.moveX, c.moveY, c.shake, c.doubled);
        ASSERT_EQ(q.count, static_cast<int>(c.quads.size()));
        for (int i = 0; i < q.count; ++i) {
            EXPECT_DOUBLE_EQ(q.quads[i].left, c.quads[i].left) << i;
            EXPECT_DOUBLE_EQ(q.quads[i].top, c.quads[i].top) << i;
            EXPECT_DOUBLE_EQ(q.quads[i].right, c.quads[i].right) << i;
            EXPECT_DOUBLE_EQ(q.quads[i].bottom, c.quads[i].bottom) << i;
        }
    }
}
