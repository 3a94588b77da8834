// Shared set-up of the GL tests (see Cat2bGlSupport.h). Test thread.
#include "tests/effects_cat2b/Cat2bGlSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/Effect.h"

// Fills each texel with top or bottom (alpha 255), then uploads once, so the texture holds the
// whole two-colour picture before anything samples it.
std::unique_ptr<VideoCapture> makeLiveVideo(Rgba top, Rgba bottom) {
    testWindow();
    auto video = std::make_unique<VideoCapture>();
    Texture& t = *video->texture;
    for (int y = 0; y < t.height; ++y) {
        // Rows bottom-up: the upper half of the picture is the second half of the rows.
        const Rgba c = y >= t.height / 2 ? top : bottom;
        for (int x = 0; x < t.width; ++x) {
            // Four bytes per texel at (y × width + x) × 4; the size_t cast keeps the product out
            // of int arithmetic.
            unsigned char* p = &t.pixels[(static_cast<size_t>(y) * t.width + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = 255;
        }
    }
    t.upload();
    return video;
}

TestInputs::TestInputs() {
    context.audio = &audio;
    context.midi[0] = &midi0;
    theEngine = &context;
}

// Clears the global only if it still points at this object's context, so a newer TestInputs that
// took over is left in place.
TestInputs::~TestInputs() {
    if (theEngine == &context) theEngine = nullptr;
}

// Any change is applied after describe and before the block is evaluated, at 1000 and again at
// 1020, so the returned block's values reflect it.
std::unique_ptr<ParamBlock> describedBlock(Effect& effect,
                                           const std::function<void(ParamBlock&)>& change) {
    auto block = std::make_unique<ParamBlock>();
    effect.describe(*block);
    if (change) change(*block);
    block->evaluate(1000);
    block->evaluate(1020);
    return block;
}

void expectProbes(const std::string& name, const std::vector<Probe>& probes, int tolerance) {
    for (const Probe& p : probes) {
        const Rgba got = readPixel(p.x, p.y);
        EXPECT_TRUE(near(got, p.colour, tolerance))
            << name << " at (" << p.x << ", " << p.y << "): " << describe(got) << ", want "
            << describe(p.colour);
    }
}

// Rounds each channel to nearest: r = 201, f = 0.5 gives 100.5 + 0.5 = 101.
Rgba scaled(Rgba c, double f) {
    return {static_cast<int>(c.r * f + 0.5), static_cast<int>(c.g * f + 0.5),
            static_cast<int>(c.b * f + 0.5), 255};
}

// Weighted sum per channel, rounded: a.r = 200 at 0.25 with b.r = 40 at 0.75 gives 50 + 30 + 0.5,
// stored as 80.
Rgba mixed(Rgba a, double fa, Rgba b, double fb) {
    return {static_cast<int>(a.r * fa + b.r * fb + 0.5),
            static_cast<int>(a.g * fa + b.g * fb + 0.5),
            static_cast<int>(a.b * fa + b.b * fb + 0.5), 255};
}

Picture screenPicture() {
    const ScreenPixels screen = readScreen();
    Picture picture;
    picture.width = kW;
    picture.height = kH;
    for (size_t p = 0; p < screen.rgba.size(); p += 4)
        picture.rgb.insert(picture.rgb.end(), &screen.rgba[p], &screen.rgba[p + 3]);
    return picture;
}

PictureDifference expectLooksAlike(const std::string& name, const Picture& exact,
                                   const Picture& fast, double meanBelow) {
    const PictureDifference d = comparePictures(exact, fast);
    EXPECT_TRUE(withinTolerance(d, kVisualTolerance))
        << name << ": mean " << d.meanAbsolute << ", far pixels " << d.farPixels;
    EXPECT_LT(d.meanAbsolute, meanBelow) << name;
    // Prints the statistics whether or not the checks pass; the difference is returned for further
    // checks by the caller.
    std::printf("%s: mean %.3f, largest %d, differing %ld, far %ld\n", name.c_str(), d.meanAbsolute,
                d.largest, d.differingPixels, d.farPixels);
    return d;
}
