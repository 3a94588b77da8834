// Equalizer's pure logic: which band each bar shows, the slowly falling peak follower and where
// each bar's quad lies in the scene. No GL, so tests drive it directly. Main thread.
#pragma once
#include <cstdint>
#include <vector>

class ParamBlock;

constexpr int kEqualizerPictureCount = 6;

// The band drawn as bar i of n: bars 0 .. n/2 show bands 0 .. n/2, the rest show the upper
// bands in reverse order (n + n/2 - i), so every band is drawn exactly once.
int equalizerBandOfBar(int i, int n);

// The peak follower, once per frame: a band above its peak raises it at once; otherwise the peak
// falls by 0.1 % and never below 0.1.
void updateEqualizerPeaks(std::vector<float>& peaks, const float* levels);

// The bar picture for slot 14's choice + count: |sum| mod 6.
int equalizerPicture(int64_t selector);

// The slot settings the bars are laid out with.
struct EqualizerLayout {
    double height = 1;             // slot 10's slider1: scales the bar heights
    double spacing = 1;            // slot 11's slider1: distance between bars
    bool spacingByHeight = false;  // slot 11's switch: the distance also grows with the height
    double width = 1;              // slot 12's slider1: bar width
    bool widthByHeight = false;    // slot 12's switch: the width also grows with the height
    bool normalise = false;        // slot 13's switch: bars relative to their band's peak
};
EqualizerLayout equalizerLayout(const ParamBlock& block);

// One bar in scene units: a quad from (x - halfWidth, -top) to (x + halfWidth, top) at z = 0.
struct EqualizerBar {
    int band = 0;
    double x = 0;
    double halfWidth = 0;
    double top = 0;
};
// Bar i of n for the band levels and their peaks (both n long).
EqualizerBar equalizerBar(int i, int n, const float* levels, const float* peaks,
                          const EqualizerLayout& layout);
