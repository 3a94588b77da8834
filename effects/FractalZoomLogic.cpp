// FractalZoom's set table, set choice and zoom levels (see FractalZoomLogic.h). Pure.
#include "effects/FractalZoomLogic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

const FractalAnimationSet kFractalAnimationSets[kFractalSetCount] = {
    {"anim0", 1, 19}, {"b", 1, 19},   {"c", 5, 30},   {"d", 1, 14},   {"dd", 0, 46},
    {"j", 1, 32},     {"k", 1, 19},   {"L", 1, 50},   {"nig", 2, 50}, {"pp", 0, 37},
    {"r", 1, 50},     {"w2_", 1, 10}, {"voi", 1, 41}, {"x", 0, 12},   {"y", 1, 53}};

std::string fractalImagePath(int set, int number) {
    char name[96];
    std::snprintf(name, sizeof name, "data/fractal/%s%s%d.png", kFractalAnimationSets[set].prefix,
                  number < 10 ? "0" : "", number);
    return name;
}

int fractalWantedSet(int choice, int count) {
    const int64_t v = static_cast<int64_t>(choice) + count + 15000;
    return static_cast<int>(std::llabs(v) % kFractalSetCount);
}

FractalZoomLevels fractalZoomLevels(double zoomIntegral, int frameCount) {
    FractalZoomLevels levels;
    if (frameCount <= 0) return levels;
    double z = 0.001 * zoomIntegral;
    if (!std::isfinite(z)) z = 0;
    const double period = frameCount * 1000.0;
    // Adding whole periods until z is not negative, in one step.
    if (z < 0) z += std::ceil(-z / period) * period;
    if (z < 0) z += period;
    const double frac = std::fmod(z, 1.0) + 1;
    levels.scale = frac * frac / 3 + 0.6666666667;
    // The image index only matters modulo the count: keep trunc(z) in range first.
    const double base = std::fmod(std::trunc(z), static_cast<double>(frameCount));
    const int zi = static_cast<int>(base);
    for (int n = 0; n < 5; ++n) levels.image[n] = (zi + n) % frameCount;
    return levels;
}
