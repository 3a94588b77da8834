// Equalizer's band order, peak follower and bar layout. Pure logic, main thread.
#include "effects/EqualizerLogic.h"

#include "engine/ParamBlock.h"

namespace {

constexpr float kPeakFall = 0.999f;  // the peak keeps 99.9 % a frame
constexpr float kPeakFloor = 0.1f;   // ... and never falls below this
constexpr double kBarSpacing = 13;   // scene units between neighbouring bands
constexpr double kLevelHeight = 25;  // scene units of half height per unit of band level
constexpr double kBarHalfWidth = 4;  // scene units

}  // namespace

int equalizerBandOfBar(int i, int n) {
    return i <= n / 2 ? i : n + n / 2 - i;
}

void updateEqualizerPeaks(std::vector<float>& peaks, const float* levels) {
    for (size_t i = 0; i < peaks.size(); ++i) {
        if (peaks[i] < levels[i]) {
            peaks[i] = levels[i];
        } else {
            peaks[i] = peaks[i] * kPeakFall;
            if (peaks[i] < kPeakFloor) peaks[i] = kPeakFloor;
        }
    }
}

int equalizerPicture(int64_t selector) {
    const int64_t magnitude = selector < 0 ? -selector : selector;
    return static_cast<int>(magnitude % kEqualizerPictureCount);
}

EqualizerLayout equalizerLayout(const ParamBlock& block) {
    EqualizerLayout layout;
    layout.height = block.slots[10].slider1;
    layout.spacing = block.slots[11].slider1;
    layout.spacingByHeight = block.slots[11].on();
    layout.width = block.slots[12].slider1;
    layout.widthByHeight = block.slots[12].on();
    layout.normalise = block.slots[13].on();
    return layout;
}

EqualizerBar equalizerBar(int i, int n, const float* levels, const float* peaks,
                          const EqualizerLayout& layout) {
    EqualizerBar bar;
    bar.band = equalizerBandOfBar(i, n);
    const int k = bar.band;
    double b = levels[k];
    // The peaks never fall below their floor, so the division is safe.
    if (layout.normalise) b = b * 10 / peaks[k];
    // Band n/2 - 1 sits at the centre; lower bands go to +x, which the camera shows on the left.
    bar.x = -(k - n / 2.0 + 1) * kBarSpacing * layout.spacing;
    const double hgt = kLevelHeight * b;
    if (layout.spacingByHeight) bar.x = bar.x * hgt * 0.01;
    bar.halfWidth = kBarHalfWidth * layout.width;
    if (layout.widthByHeight) bar.halfWidth = hgt * bar.halfWidth * 0.01;
    bar.top = hgt * layout.height;
    return bar;
}
