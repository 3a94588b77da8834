// BandFilterBank: the audio analyser's 32 band-pass filters (a low-pass and a high-pass biquad
// section each) and their smoothed peak levels. Pure arithmetic on fixed tables, no allocation;
// it runs on whichever thread feeds the analyser (the capture callback or the main thread).
#pragma once

struct BiquadSection {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    float step(float x) {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct BandFilter {
    BiquadSection lowPass;   // corner at the band's upper edge
    BiquadSection highPass;  // corner at the band's lower edge
    float step(float x) { return highPass.step(lowPass.step(x)); }
};

class BandFilterBank {
  public:
    static constexpr int kCapacity = 256;
    static constexpr double kSampleRate = 44100.0;

    int bandCount = 0;             // 0 until set up
    float levels[kCapacity] = {};  // smoothed peak per band, times 256
    float attack = 0.75f;          // share of a higher peak taken at once
    float release = 0.05f;         // share of the way down per run
    BandFilter filters[kCapacity];

    // Band k passes from 40 * 1.25^k to 40 * 1.25^(k+1) Hz; corners beyond 0.499 of the sample
    // rate sit at that frequency. A bank that is already set up is left as it is.
    void setUp(int bands);
    // Filters m samples through every band and moves each band's level towards its peak.
    void run(const float* samples, int m);

    // The lower edge of band k in Hz (before clamping).
    static double edgeHz(int k);
    // Cookbook second-order sections with Q = 1 at `hz` (clamped to 0..0.499 of the rate).
    static BiquadSection lowPassAt(double hz);
    static BiquadSection highPassAt(double hz);
};
