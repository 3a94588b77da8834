// FractalZoom's arithmetic without GL: its animation sets and their file names, the set a block
// asks for, and which images the five nested squares show at a zoom position. Pure; any thread.
#pragma once
#include <cstdint>
#include <string>

struct FractalAnimationSet {
    const char* prefix;
    int first, last;  // image numbers, inclusive
};

constexpr int kFractalSetCount = 15;
constexpr int kFractalMaxFrames = 64;
extern const FractalAnimationSet kFractalAnimationSets[kFractalSetCount];

// "data/fractal/" + prefix + the number with a leading "0" below 10 + ".png".
std::string fractalImagePath(int set, int number);

// The set slot 14 "num" asks for: |choice + count + 15000| mod 15.
int fractalWantedSet(int choice, int count);

// The squares of one frame: scale S (1 .. 2) of the smallest square and, for n = 0 .. 4, the
// image index of square n (n = 4 is the innermost, drawn first).
struct FractalZoomLevels {
    double scale = 1;
    int image[5] = {};
};

// For slot 10's integral `zoomIntegral` and a set of `frameCount` (> 0) images: z = 0.001 x the
// integral, negative positions wrapped by whole multiples of 1000 frame counts; S =
// frac^2 / 3 + 2/3 with frac = fmod(z, 1) + 1; square n shows image (trunc(z) + n) mod count.
FractalZoomLevels fractalZoomLevels(double zoomIntegral, int frameCount);
