// Lotjuke's sampling and segment centres (see LotjukeLogic.h). Pure.
#include "effects/LotjukeLogic.h"

#include <cmath>

double sampleBands(double x, double n, const float* levels) {
    const double b = x / n * 32;
    // trunc as an integer, held in range first so huge or odd inputs cannot overflow.
    const double tb = std::isfinite(b) ? std::trunc(b) : 0;
    int i0 = tb < -1 ? -1 : (tb > 32 ? 32 : static_cast<int>(tb));
    int i1 = i0 + 1;
    const double f = std::isfinite(b) ? std::fmod(b, 1.0) : 0;
    if (i0 < 0) i0 = i1 = 0;
    if (i0 > 31) {
        i0 = i1 = 31;
    } else if (i1 > 31) {
        i1 = 31;
    }
    return levels[i0] * (1 - f) + f * levels[i1];
}

void levelsFromBands(const float* bands, float* levels) {
    for (int j = 0; j < 32; ++j) levels[j] = bands[j] > 0 ? std::sqrt(bands[j] * 100.0f) : 0.0f;
}

LotjukeSegment lotjukeSegment(int i, double t, int s, const float* levels) {
    LotjukeSegment seg;
    const double a0 = sampleBands(100 - i, 100, levels);
    const double a1 = sampleBands(100 - i + s, 100, levels);
    seg.x0 = a0;
    seg.y0 = 0.5 * a0 * std::sin(0.01 * t + 0.24 * i) * std::sin(-0.016 * t - 0.35 * i);
    seg.x1 = a1;
    seg.y1 = 0.5 * a1 * std::sin(0.01 * t + 0.24 * (i - 1)) * std::sin(-0.016 * t - 0.35 * (i - 1));
    return seg;
}
