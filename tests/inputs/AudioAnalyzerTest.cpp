// The analyser's block analysis (block sums, deviation, bass, band sums) and its filter bank,
// fed directly through processBlock as the capture callback would.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "input/AudioAnalyzer.h"

namespace {

std::vector<float> sine(double hz, double amplitude, int n, int& phase) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i, ++phase) {
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * phase / 44100.0));
    }
    return out;
}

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
    EXPECT_DOUBLE_EQ(a.gain, 3.9);
    EXPECT_TRUE(allOutputsZero(a));

    a.stop();
    a.processBlock(loud.data(), 512);  // stopped: ignored, and the ring position goes back to 0
    EXPECT_TRUE(allOutputsZero(a));
    EXPECT_EQ(a.historyPos, 0);
}

TEST(AudioAnalyzer, ConstantInputSettlesAndBassDecaysByAnEighth) {
    AudioAnalyzer a;
    a.start();
    const int n = 256;
    const float v = 0.1f;
    std::vector<float> block(n);
    const double blockSum = 3.9 * v * n;
    for (int k = 1; k <= 16; ++k) {
        std::fill(block.begin(), block.end(), v);
        a.processBlock(block.data(), n);
        EXPECT_NEAR(block[0], 3.9 * v, 1e-6) << "samples are scaled in place";
        // The ring holds k equal sums and 16 - k zeros.
        EXPECT_NEAR(a.deviation, blockSum * (16 - k) / 16.0, 1e-3) << "block " << k;
    }
    EXPECT_NEAR(a.deviation, 0.0, 1e-9);
    EXPECT_NEAR(a.peakDeviation, blockSum * 15 / 16.0, 1e-3);
    for (int k = 0; k < 8; ++k) {
        const double before = a.bass;
        std::fill(block.begin(), block.end(), v);
        a.processBlock(block.data(), n);
        EXPECT_NEAR(a.bass, before * 7 / 8, 1e-9 * before);
    }
    EXPECT_GT(a.bass, 0);
}

TEST(AudioAnalyzer, BlocksOf256RunTheBankEveryFourthBlock) {
    AudioAnalyzer a;
    a.start();
    int phase = 0;
    const int band = 12;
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
    std::vector<float> block(AudioAnalyzer::kMaxBlock + 200, 0.05f);
    const int sizes[] = {10, 1000, 1, 1024, 512, 700, 3};
    for (int n : sizes) {
        std::fill(block.begin(), block.end(), 0.05f);
        a.processBlock(block.data(), n);
        ASSERT_LE(a.buffered, AudioAnalyzer::kMaxBlock);
    }
    for (int i = 0; i < 2000; ++i) {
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

TEST(BandFilterBank, CornersAboveTheClampShareOneFrequency) {
    BandFilterBank bank;
    bank.setUp(32);
    EXPECT_EQ(bank.bandCount, 32);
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
    EXPECT_FALSE(same(bank.filters[27].highPass, bank.filters[28].highPass));
    // A low-pass section passes DC at unit gain; a high-pass section blocks it.
    for (int k = 0; k < 32; k += 5) {
        const BiquadSection& lp = bank.filters[k].lowPass;
        const BiquadSection& hp = bank.filters[k].highPass;
        EXPECT_NEAR((lp.b0 + lp.b1 + lp.b2) / (1 + lp.a1 + lp.a2), 1.0, 1e-3) << k;
        EXPECT_NEAR(hp.b0 + hp.b1 + hp.b2, 0.0, 1e-6) << k;
    }
    // Setting up a set-up bank again keeps its levels.
    bank.levels[3] = 77;
    bank.setUp(32);
    EXPECT_EQ(bank.levels[3], 77);
}
