// Shared helpers of the data generator: a deterministic random source, tileable gradient
// noise, colour maths and a small floating-point picture type. Pure functions and values;
// the generator's worker threads each use their own instances.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// SplitMix64: small, fast and identical on every platform, so every file the generator writes
// depends only on its seed.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next64();
    uint32_t next() { return static_cast<uint32_t>(next64() >> 32); }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next64() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n); n > 0.
    int below(int n) { return static_cast<int>(uniform() * n); }

  private:
    uint64_t state;
};

uint32_t hash32(uint32_t x);
uint32_t hash3(int x, int y, int z, uint32_t seed);

// Gradient noise in about [-1, 1]. The 2D form repeats with the given integer periods (0 means
// no repeat), so textures built from it tile seamlessly when the periods divide the lattice.
float gradientNoise2(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
float gradientNoise3(float x, float y, float z, uint32_t seed);

// Sum of octaves, each twice the frequency and `gain` times the amplitude of the one before;
// the periods double with the frequency so the result still tiles. Normalised to about [-1, 1].
float fbm2(float x, float y, uint32_t seed, int octaves, float gain = 0.5f, int periodX = 0,
           int periodY = 0);
float fbm3(float x, float y, float z, uint32_t seed, int octaves, float gain = 0.5f);
// Ridged variant (sharp crests), in about [0, 1].
float ridged2(float x, float y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);

inline float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float smoothstepf(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

struct Rgb {
    float r = 0, g = 0, b = 0;
};
inline Rgb mix(const Rgb& a, const Rgb& b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t)};
}
inline Rgb scale(const Rgb& a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb add(const Rgb& a, const Rgb& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
// Hue in turns (any real), saturation and value in 0..1.
Rgb hsv(float h, float s, float v);
// A colour ramp through the given stops, t in 0..1 (clamped), stops spaced evenly.
Rgb ramp(const std::vector<Rgb>& stops, float t);
// Cosine palette a + b cos(2 pi (c t + d)), per channel.
Rgb cosinePalette(float t, const Rgb& a, const Rgb& b, const Rgb& c, const Rgb& d);
inline float luminance(const Rgb& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// A picture of `channels` floats a pixel (1 grey, 3 RGB, 4 RGBA), rows top row first, values
// nominally 0..1. Converted to bytes only when written.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<float> px;

    Picture() = default;
    Picture(int w, int h, int c) : width(w), height(h), channels(c), px(size_t(w) * h * c, 0.0f) {}
    float* at(int x, int y) { return &px[(size_t(y) * width + x) * channels]; }
    const float* at(int x, int y) const { return &px[(size_t(y) * width + x) * channels]; }
    void set(int x, int y, const Rgb& c, float a = 1.0f);
    Rgb rgb(int x, int y) const;
    // Bilinear sample with wrap-around, coordinates in pixels.
    Rgb sampleWrap(float x, float y) const;
    std::vector<unsigned char> toBytes() const;
    float meanLuminance() const;
};

// Multiplies colours so that the picture's mean luminance becomes `target` (clamped per pixel
// afterwards, so the result lands near the target; a second pass tightens it).
void setMeanLuminance(Picture& p, float target);

// Both writers take the file name relative to the data folder and report failures on standard
// error; they return false when nothing usable was written.
bool savePng(const std::string& dataDir, const std::string& name, const Picture& p);
bool saveJpeg(const std::string& dataDir, const std::string& name, const Picture& p,
              int quality = 90);
