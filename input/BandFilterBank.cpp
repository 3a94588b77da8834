// The analyser's band-pass filter bank: set-up of the cookbook sections and one run over the
// collected samples.
#include "input/BandFilterBank.h"

#include <cmath>

namespace {

struct SectionTerms {
    double alpha, c;
};

// Clamping the ratio to 0..0.499 keeps w below π, so no corner reaches half the sample rate and
// sin(w) is never negative; alpha is sin(w)/2 because Q is 1.
SectionTerms termsAt(double hz) {
    double ratio = hz / BandFilterBank::kSampleRate;
    if (ratio < 0) ratio = 0;
    if (ratio > 0.499) ratio = 0.499;
    const double w = 2.0 * M_PI * ratio;
    return {std::sin(w) / 2.0, std::cos(w)};
}

// Divides every term by a0 = 1 + alpha, so step() needs no leading output coefficient; a1 and a2
// keep the signs that step() subtracts.
BiquadSection normalised(double b0, double b1, double b2, const SectionTerms& t) {
    const double a0 = 1.0 + t.alpha;
    BiquadSection s;
    s.b0 = static_cast<float>(b0 / a0);
    s.b1 = static_cast<float>(b1 / a0);
    s.b2 = static_cast<float>(b2 / a0);
    s.a1 = static_cast<float>(-2.0 * t.c / a0);
    s.a2 = static_cast<float>((1.0 - t.alpha) / a0);
    return s;
}

}  // namespace

// Example: k = 0 gives 40 Hz and k = 10 about 372.5 Hz; from k = 29 (about 25850 Hz) the edge lies
// past 0.499 × 44100 and termsAt clamps it.
double BandFilterBank::edgeHz(int k) {
    return 40.0 * std::pow(1.25, k);
}

BiquadSection BandFilterBank::lowPassAt(double hz) {
    const SectionTerms t = termsAt(hz);
    return normalised((1 - t.c) / 2, 1 - t.c, (1 - t.c) / 2, t);
}

BiquadSection BandFilterBank::highPassAt(double hz) {
    const SectionTerms t = termsAt(hz);
    return normalised((1 + t.c) / 2, -(1 + t.c), (1 + t.c) / 2, t);
}

void BandFilterBank::setUp(int bands) {
    if (bandCount == bands) return;
    if (bands < 0) bands = 0;
    if (bands > kCapacity) bands = kCapacity;
    // Band k's low-pass corner is band k+1's lower edge, so neighbouring bands share a corner.
    for (int k = 0; k < bands; ++k) {
        filters[k].lowPass = lowPassAt(edgeHz(k + 1));
        filters[k].highPass = highPassAt(edgeHz(k));
        levels[k] = 0;
    }
    bandCount = bands;
}

void BandFilterBank::run(const float* samples, int m) {
    float peak[kCapacity];
    for (int k = 0; k < bandCount; ++k) peak[k] = 0;
    for (int i = 0; i < m; ++i) {
        const float x = samples[i];
        for (int k = 0; k < bandCount; ++k) {
            const float y = std::fabs(filters[k].step(x));
            if (y > peak[k]) peak[k] = y;
        }
    }
    for (int k = 0; k < bandCount; ++k) {
        const float level = levels[k];
        // Levels are kept times 256, so the peak is scaled before comparing. Example: level 0 and
        // peak 0.5 rise with attack 0.75 to (0 + 0.5 × 0.75) × 256 = 96.
        const float c = level < peak[k] * 256.0f ? attack : release;
        levels[k] = (level / 256.0f * (1.0f - c) + peak[k] * c) * 256.0f;
    }
}
