// The analyser's block analysis (block sums, deviation, bass, band sums) and its filter bank,
// fed directly through processBlock as the capture callback would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "input/AudioAnalyzer.h"
#include "input/CaptureFeed.h"

namespace {

// Produces n samples of a sine at 44100 Hz. phase is a running sample index carried between calls,
// so consecutive blocks join without a jump.
std::vector<float> sine(double hz, double amplitude, int n, int& phase) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i, ++phase) {
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * phase / 44100.0));
    }
    return out;
}

// True only when bass, snare, total and every band are exactly zero.
bool allOutputsZero(const AudioAnalyzer& a) {
    if (a.bass != 0 || a.snare != 0 || a.total != 0) return false;
    for (float b : a.bands) {
        if (b != 0) return false;
    }
    return true;
}

}  // namespace

TEST(AudioAnalyzer, OutputsStayZeroUntilABlockArrivesWhileRunning) {
    AudioAnalyzer a;
    EXPECT_TRUE(allOutputsZero(a));
    std::vector<float> loud(512, 0.5f);
    a.processBlock(loud.data(), 512);  // not started: ignored, samples untouched
    EXPECT_TRUE(allOutputsZero(a));
    EXPECT_EQ(loud[0], 0.5f);

    a.start();
    // start sets the gain to 3.9, the factor processBlock multiplies samples by in place, as the
    // later tests show.
    EXPECT_DOUBLE_EQ(a.gain, 3.9);
    EXPECT_TRUE(allOutputsZero(a));

    a.stop();
    a.processBlock(loud.data(), 512);  // stopped: ignored, and the ring position goes back to 0
    EXPECT_TRUE(allOutputsZero(a));
    EXPECT_EQ(a.historyPos, 0);
}

// Constant blocks fill the 16-entry ring of block sums one at a time. Deviation falls linearly to
// 0 as the ring fills. Once the input stops changing, bass then shrinks to 7/8 of its previous
// value on each block.
TEST(AudioAnalyzer, ConstantInputSettlesAndBassDecaysByAnEighth) {
    AudioAnalyzer a;
    a.start();
    const int n = 256;
    const float v = 0.1f;
    std::vector<float> block(n);
    // The sum of one scaled block: 3.9 × 0.1 × 256 = 99.84.
    const double blockSum = 3.9 * v * n;
    for (int k = 1; k <= 16; ++k) {
        // The block is refilled on every pass because processBlock overwrites it with the scaled
        // samples.
        std::fill(block.begin(), block.end(), v);
        a.processBlock(block.data(), n);
        EXPECT_NEAR(block[0], 3.9 * v, 1e-6) << "samples are scaled in place";
        // The ring holds k equal sums and 16 - k zeros.
        EXPECT_NEAR(a.deviation, blockSum * (16 - k) / 16.0, 1e-3) << "block " << k;
    }
    EXPECT_NEAR(a.deviation, 0.0, 1e-9);
    // The peak is the value after the first block, when the ring held one sum and 15 zeros: 99.84
    // × 15 / 16 = 93.6.
    EXPECT_NEAR(a.peakDeviation, blockSum * 15 / 16.0, 1e-3);
    for (int k = 0; k < 8; ++k) {
        const double before = a.bass;
        std::fill(block.begin(), block.end(), v);
        a.processBlock(block.data(), n);
        // The tolerance is relative to the previous bass, so it stays meaningful as bass shrinks.
        EXPECT_NEAR(a.bass, before * 7 / 8, 1e-9 * before);
    }
    EXPECT_GT(a.bass, 0);
}

// With 256-sample blocks the bank's levels change only after every fourth block. buffered reads
// 256, 512, 768 and then 0.
TEST(AudioAnalyzer, BlocksOf256RunTheBankEveryFourthBlock) {
    AudioAnalyzer a;
    a.start();
    int phase = 0;
    const int band = 12;
    // The geometric centre of the band's edges 40 × 1.25^band and 40 × 1.25^(band + 1). For band
    // 12 the edges are about 582 and 728 Hz and the centre about 651 Hz.
    const double hz = 40 * std::pow(1.25, band + 0.5);
    float last = a.levels()[band];
    for (int block = 1; block <= 12; ++block) {
        std::vector<float> samples = sine(hz, 0.25, 256, phase);
        a.processBlock(samples.data(), 256);
        const float now = a.levels()[band];
        if (block % 4 == 0) {
            EXPECT_NE(now, last) << "the bank runs after block " << block;
            EXPECT_EQ(a.buffered, 0);
        } else {
            EXPECT_EQ(now, last) << "no run after block " << block;
            EXPECT_EQ(a.buffered, 256 * (block % 4));
        }
        last = now;
    }
    // The band outputs follow the levels: bands = levels^2 / 100.
    EXPECT_FLOAT_EQ(a.bands[band], a.levels()[band] * a.levels()[band] / 100);
}

// Feeds 60 blocks of 1024 samples (about 1.4 s) of a centre-frequency sine for bands spread over
// the range. The snare is checked only for bands 8 and above.
TEST(AudioAnalyzer, ASineAtABandsCentreLightsThatBandMost) {
    for (int band : {0, 4, 10, 16, 22, 27}) {
        AudioAnalyzer a;
        a.start();
        int phase = 0;
        const double hz = 40 * std::pow(1.25, band + 0.5);
        for (int block = 0; block < 60; ++block) {
            std::vector<float> samples = sine(hz, 0.2, 1024, phase);
            a.processBlock(samples.data(), 1024);
        }
        int loudest = 0;
        // A strict greater-than keeps the lower band when two bands tie.
        for (int j = 1; j < 32; ++j) {
            if (a.bands[j] > a.bands[loudest]) loudest = j;
        }
        EXPECT_EQ(loudest, band) << hz << " Hz";
        EXPECT_GT(a.total, 0);
        if (band >= 8) {
            EXPECT_GT(a.snare, 0);
        }
    }
}

TEST(AudioAnalyzer, BlocksOfChangingSizeNeverOverrunTheSampleBuffer) {
    // A block larger than the one before it used to be appended past the end of the buffer.
    AudioAnalyzer a;
    a.start();
    std::mt19937 random(7);
    // The buffer is 200 samples longer than kMaxBlock so that an oversized block can be passed at
    // the end.
    std::vector<float> block(AudioAnalyzer::kMaxBlock + 200, 0.05f);
    // The fixed sizes alternate between small and large, so each large block follows a smaller
    // one.
    const int sizes[] = {10, 1000, 1, 1024, 512, 700, 3};
    for (int n : sizes) {
        std::fill(block.begin(), block.end(), 0.05f);
        a.processBlock(block.data(), n);
        ASSERT_LE(a.buffered, AudioAnalyzer::kMaxBlock);
    }
    for (int i = 0; i < 2000; ++i) {
        // The seeded generator makes the 2000 random sizes (1 to kMaxBlock) and the sample values
        // (-1 to 1 in steps of 0.001) the same on every run.
        const int n = 1 + static_cast<int>(random() % AudioAnalyzer::kMaxBlock);
        for (int s = 0; s < n; ++s) block[s] = static_cast<float>((random() % 2001) / 1000.0 - 1);
        a.processBlock(block.data(), n);
        ASSERT_LE(a.buffered, AudioAnalyzer::kMaxBlock);
    }
    // An oversized block is taken as its first 1024 samples; nothing past them is touched.
    std::fill(block.begin(), block.end(), 0.5f);
    a.processBlock(block.data(), AudioAnalyzer::kMaxBlock + 200);
    EXPECT_LE(a.buffered, AudioAnalyzer::kMaxBlock);
    EXPECT_NEAR(block[AudioAnalyzer::kMaxBlock - 1], 0.5 * 3.9, 1e-6);
    EXPECT_EQ(block[AudioAnalyzer::kMaxBlock + 10], 0.5f);
}

// Reference values computed from the analyser's formulas (tests/inputs/analyser_reference.py,
// single-precision where the analyser stores floats): the band levels after four blocks of
// noise and after two more of silence, and snare and total after each. They tie down every
// constant of the analysis: the cookbook sections' Q, the attack and release shares, the
// bands that make the snare and the two divisors.
TEST(AudioAnalyzer, LevelsSnareAndTotalMatchTheReferenceTable) {
    struct Row {
        int band;
        double afterNoise, afterSilence;
    };
    const Row table[32] = {
        {0, 15.9951563, 14.6056156},  {1, 19.2756577, 17.5396194},  {2, 21.4552803, 19.5374641},
        {3, 25.5335922, 23.268589},   {4, 32.8871231, 29.9887199},  {5, 37.7664108, 34.5449867},
        {6, 36.5273933, 33.5850754},  {7, 39.6478996, 36.4651947},  {8, 51.5265465, 47.0979881},
        {9, 54.5692406, 49.7594376},  {10, 63.4832344, 57.7289238}, {11, 64.8415604, 58.8391953},
        {12, 78.7406006, 71.5007248}, {13, 91.1440277, 82.9741135}, {14, 89.4320221, 81.4777756},
        {15, 102.7043, 93.6484604},   {16, 115.712189, 105.613586}, {17, 135.098923, 124.267799},
        {18, 162.883682, 149.86734},  {19, 173.423828, 160.468613}, {20, 194.259018, 181.435303},
        {21, 220.894516, 206.81012},  {22, 232.62178, 216.661316},  {23, 253.026947, 235.209717},
        {24, 249.268829, 230.175903}, {25, 252.257812, 230.468109}, {26, 292.213959, 265.941742},
        {27, 276.924316, 253.764862}, {28, 153.213516, 143.395111}, {29, 18.426506, 17.0689087},
        {30, 18.426506, 17.0689087},  {31, 18.426506, 17.0689087},
    };
    const double snareAfterNoise = 4253.30065, totalAfterNoise = 2898.0815;
    const double snareAfterSilence = 3072.60724, totalAfterSilence = 2092.94812;

    AudioAnalyzer a;
    a.start();
    // A fixed linear congruential sequence, so the noise and therefore the reference values are
    // identical on every run.
    uint32_t state = 12345;
    std::vector<float> block(1024);
    for (int b = 0; b < 4; ++b) {
        for (float& x : block) {
            state = state * 1664525u + 1013904223u;
            // state >> 8 keeps the top 24 bits. Dividing by 2^24 gives [0, 1), which is mapped to
            // [-1, 1) and scaled to ±0.25.
            x = static_cast<float>(((state >> 8) / 16777216.0 * 2.0 - 1.0) * 0.25);
        }
        a.processBlock(block.data(), 1024);
    }
    for (const Row& r : table) {
        // Each expectation uses a tolerance of 1e-4 of the expected value.
        EXPECT_NEAR(a.levels()[r.band], r.afterNoise, 1e-4 * r.afterNoise) << "band " << r.band;
    }
    EXPECT_NEAR(a.snare, snareAfterNoise, 1e-4 * snareAfterNoise);
    EXPECT_NEAR(a.total, totalAfterNoise, 1e-4 * totalAfterNoise);
    // After two silent blocks every level in the table is smaller than after the noise but not
    // zero.
    for (int b = 0; b < 2; ++b) {
        std::fill(block.begin(), block.end(), 0.0f);
        a.processBlock(block.data(), 1024);
    }
    for (const Row& r : table) {
        EXPECT_NEAR(a.levels()[r.band], r.afterSilence, 1e-4 * r.afterSilence) << "band " << r.band;
    }
    EXPECT_NEAR(a.snare, snareAfterSilence, 1e-4 * snareAfterSilence);
    EXPECT_NEAR(a.total, totalAfterSilence, 1e-4 * totalAfterSilence);
}

TEST(BandFilterBank, CornersAboveTheClampShareOneFrequency) {
    BandFilterBank bank;
    bank.setUp(32);
    EXPECT_EQ(bank.bandCount, 32);
    // The band edges are 40 × 1.25^k. Edge 28 is 40 × 1.25^28 ≈ 20679.5 Hz, and the clamp 0.499 ×
    // 44100 = 22005.9 Hz lies between edges 28 and 29.
    EXPECT_NEAR(BandFilterBank::edgeHz(0), 40.0, 1e-9);
    EXPECT_NEAR(BandFilterBank::edgeHz(1), 50.0, 1e-9);
    EXPECT_NEAR(BandFilterBank::edgeHz(28), 20679.5, 0.1);
    auto same = [](const BiquadSection& x, const BiquadSection& y) {
        return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
    };
    // Band 28's upper corner and both corners of bands 29..31 sit at 0.499 of the rate.
    for (int k = 29; k < 32; ++k) {
        EXPECT_TRUE(same(bank.filters[k].lowPass, bank.filters[28].lowPass)) << k;
        EXPECT_TRUE(same(bank.filters[k].highPass, BandFilterBank::highPassAt(22005.9))) << k;
    }
    // Band 27's lower corner (about 16544 Hz) and band 28's (20679.5 Hz) are both below the clamp,
    // so their high-pass sections differ.
    EXPECT_FALSE(same(bank.filters[27].highPass, bank.filters[28].highPass));
    // A low-pass section passes DC at unit gain; a high-pass section blocks it.
    for (int k = 0; k < 32; k += 5) {
        const BiquadSection& lp = bank.filters[k].lowPass;
        const BiquadSection& hp = bank.filters[k].highPass;
        // The response at z = 1 is the sum of the numerator over the sum of the denominator. That
        // ratio is 1 for a low-pass section, and the numerator sum is 0 for a high-pass one.
        EXPECT_NEAR((lp.b0 + lp.b1 + lp.b2) / (1 + lp.a1 + lp.a2), 1.0, 1e-3) << k;
        EXPECT_NEAR(hp.b0 + hp.b1 + hp.b2, 0.0, 1e-6) << k;
    }
    // Setting up a set-up bank again keeps its levels.
    bank.levels[3] = 77;
    // The second setUp must leave the level written above in place.
    bank.setUp(32);
    EXPECT_EQ(bank.levels[3], 77);
}

TEST(CaptureFeed, CallbacksOfAnySizeBecomeBlocksOf512) {
    AudioAnalyzer a;
    a.start();
    CaptureFeed feed;
    std::string error;
    ASSERT_TRUE(feed.setUp(44100, error)) << error;
    std::vector<float> samples(300, 0.1f);
    // Ten pushes of 300 samples give 3000 samples, which make 5 whole blocks of 512. The remaining
    // 440 samples are not yet a block.
    for (int i = 0; i < 10; ++i) feed.push(samples.data(), samples.size(), a);
    EXPECT_EQ(a.blocksSeen, 3000 / 512);
    // The first ring entry is one scaled block sum: 512 × 0.1 × 3.9 = 199.68.
    EXPECT_NEAR(a.history[0], 512 * 0.1 * 3.9, 1e-3) << "whole blocks of 512 samples";
    EXPECT_FALSE(feed.setUp(1000, error));
}

TEST(CaptureFeed, ADeviceAt48000HzGivesTheAnalyserTheNumbersOf44100Hz) {
    // The same tone captured at 48000 Hz (resampled) and at 44100 Hz, in callbacks of the
    // sizes devices use: the analyser's bands agree.
    auto analyse = [](int rate, int callback) {
        // Builds one second of a 1000 Hz tone at the given rate, pushed in callbacks of the given
        // size (10 ms in both calls below).
        auto a = std::make_unique<AudioAnalyzer>();
        a->start();
        CaptureFeed feed;
        std::string error;
        EXPECT_TRUE(feed.setUp(rate, error)) << error;
        std::vector<float> samples(static_cast<size_t>(callback));
        long n = 0;
        while (n < rate) {  // one second
            for (float& x : samples) {
                x = static_cast<float>(0.2 * std::sin(2 * M_PI * 1000.0 * n++ / rate));
            }
            feed.push(samples.data(), samples.size(), *a);
        }
        return a;
    };
    const auto direct = analyse(44100, 441);
    const auto resampled = analyse(48000, 480);
    ASSERT_GT(direct->bands[12], 1.0f);  // 1000 Hz lies in band 12 (931-1164 Hz)
    for (int j = 0; j < 32; ++j) {
        // The tolerance is 3% of the direct band 12 value plus 0.001, so near-silent bands are
        // compared almost exactly.
        EXPECT_NEAR(resampled->bands[j], direct->bands[j], 0.03 * direct->bands[12] + 1e-3)
            << "band " << j;
    }
    EXPECT_NEAR(resampled->total, direct->total, 0.05 * direct->total);
    EXPECT_NEAR(resampled->blocksSeen, direct->blocksSeen, 1);
}

TEST(CaptureDevices, TheNameListDevicesPrintsOpensThatDevice) {
    const std::vector<CaptureDevice> devices = {
        {0, "HDA Intel PCH: ALC257 Analog (hw:0,0) (ALSA)", "HDA Intel PCH: ALC257 Analog (hw:0,0)"},
        {4, "pulse (ALSA)", "pulse"},
        {5, "pulse monitor (ALSA)", "pulse monitor"},
        {7, "default (ALSA)", "default"},
    };
    const struct {
        const char* wanted;
        int device;
    } cases[] = {
        {"pulse (ALSA)", 4},  {"pulse", 4},      {"pulse monitor (ALSA)", 5}, {"PULSE MON", 5},
        {"hw:0,0", 0},        {"default", 7},    {"4", 4},                    {"3", -1},
        {"(ALSA)", 0},        {"no such", -1},
    };
    // The cases cover a full listed name, a name without its suffix, a case-insensitive partial
    // name, a device number ("4" is one, "3" is not) and no match (-1). "(ALSA)" matches every
    // name and expects the first listed device.
    for (const auto& c : cases) {
        EXPECT_EQ(AudioAnalyzer::pickCaptureDevice(devices, c.wanted), c.device) << c.wanted;
    }
}
