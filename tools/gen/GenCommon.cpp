// Random numbers, noise, colours and pictures for the data generator (see GenCommon.h).
#include "tools/gen/GenCommon.h"

#include <algorithm>
#include <cstdio>

#include "tools/gen/ImageWriters.h"

// SplitMix64 step: the state advances by a fixed increment, and only the returned copy is
// scrambled by xor-shifts and multiplies. Each call advances the state exactly once, so the n-th
// value depends only on the seed and n.
uint64_t Rng::next64() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each step is an xor-shift or a multiply by an odd constant, and both can be undone on 32 bits.
// Distinct inputs therefore always give distinct outputs.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Each coordinate is multiplied by its own constant and folded into a chain of hash32 calls. The
// order of the arguments matters: hash3(1, 2, 0, s) and hash3(2, 1, 0, s) differ in general.
uint32_t hash3(int x, int y, int z, uint32_t seed) {
    uint32_t h = hash32(static_cast<uint32_t>(x) * 0x8da6b343U ^ seed);
    h = hash32(h ^ static_cast<uint32_t>(y) * 0xd8163841U);
    return hash32(h ^ static_cast<uint32_t>(z) * 0xcb1ab31fU);
}

namespace {

// Quintic 6t^5 - 15t^4 + 10t^3. It maps 0 to 0 and 1 to 1, with zero first and second derivatives
// at both ends, so the interpolated noise stays smooth across cell borders.
inline float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// A period of 0 or less returns i unchanged, which is how a period of 0 means no repeat. Otherwise
// the result is a non-negative remainder, for example wrap(-1, 4) = 3.
inline int wrap(int i, int period) {
    if (period <= 0) return i;
    int r = i % period;
    return r < 0 ? r + period : r;
}

// Gradient at a lattice point: one of 16 evenly spaced unit directions.
inline float grad2(int ix, int iy, uint32_t seed, float dx, float dy) {
    // Sixteen unit vectors spaced 22.5 degrees apart.
    static const float table[16][2] = {
        {1.0f, 0.0f},  {0.9239f, 0.3827f},   {0.7071f, 0.7071f},   {0.3827f, 0.9239f},
        {0.0f, 1.0f},  {-0.3827f, 0.9239f},  {-0.7071f, 0.7071f},  {-0.9239f, 0.3827f},
        {-1.0f, 0.0f}, {-0.9239f, -0.3827f}, {-0.7071f, -0.7071f}, {-0.3827f, -0.9239f},
        {0.0f, -1.0f}, {0.3827f, -0.9239f},  {0.7071f, -0.7071f},  {0.9239f, -0.3827f}};
    // The low four bits of the lattice hash (z fixed at 0) pick the direction. The result is the
    // dot product of that direction with the offset from the corner.
    const float* g = table[hash3(ix, iy, 0, seed) & 15];
    return g[0] * dx + g[1] * dy;
}

inline float grad3(int ix, int iy, int iz, uint32_t seed, float dx, float dy, float dz) {
    // Hash mod 12 picks one of twelve gradients of the form (±1, ±1, 0), (±1, 0, ±1) or (0, ±1,
    // ±1), returned as a dot product with the offset.
    switch (hash3(ix, iy, iz, seed) % 12) {
        case 0:
            return dx + dy;
        case 1:
            return -dx + dy;
        case 2:
            return dx - dy;
        case 3:
            return -dx - dy;
        case 4:
            return dx + dz;
        case 5:
            return -dx + dz;
        case 6:
            return dx - dz;
        case 7:
            return -dx - dz;
        case 8:
            return dy + dz;
        case 9:
            return -dy + dz;
        case 10:
            return dy - dz;
        default:
            return -dy - dz;
    }
}

}  // namespace

// Only the corner indices are wrapped; the fractions dx and dy are not. With periodX = 4 and x =
// 3.5, the corners are 3 and 0, the same as at x = -0.5, so values repeat every 4. At any integer
// point every corner term is 0, so the result is 0 there. The factor 1.4142 widens the range.
float gradientNoise2(float x, float y, uint32_t seed, int periodX, int periodY) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    int x0 = wrap(ix, periodX), x1 = wrap(ix + 1, periodX);
    int y0 = wrap(iy, periodY), y1 = wrap(iy + 1, periodY);
    // Each corner contributes its gradient dotted with the offset from that corner.
    float n00 = grad2(x0, y0, seed, dx, dy);
    float n10 = grad2(x1, y0, seed, dx - 1, dy);
    float n01 = grad2(x0, y1, seed, dx, dy - 1);
    float n11 = grad2(x1, y1, seed, dx - 1, dy - 1);
    float u = fade(dx), v = fade(dy);
    return 1.4142f * mixf(mixf(n00, n10, u), mixf(n01, n11, u), v);
}

// No periods and no range factor here, unlike gradientNoise2. It is a trilinear blend of eight
// corner terms weighted by fade.
float gradientNoise3(float x, float y, float z, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    float dx = x - fx, dy = y - fy, dz = z - fz;
    float u = fade(dx), v = fade(dy), w = fade(dz);
    float a =
        mixf(grad3(ix, iy, iz, seed, dx, dy, dz), grad3(ix + 1, iy, iz, seed, dx - 1, dy, dz), u);
    float b = mixf(grad3(ix, iy + 1, iz, seed, dx, dy - 1, dz),
                   grad3(ix + 1, iy + 1, iz, seed, dx - 1, dy - 1, dz), u);
    float c = mixf(grad3(ix, iy, iz + 1, seed, dx, dy, dz - 1),
                   grad3(ix + 1, iy, iz + 1, seed, dx - 1, dy, dz - 1), u);
    float d = mixf(grad3(ix, iy + 1, iz + 1, seed, dx, dy - 1, dz - 1),
                   grad3(ix + 1, iy + 1, iz + 1, seed, dx - 1, dy - 1, dz - 1), u);
    return mixf(mixf(a, b, v), mixf(c, d, v), w);
}

// Octave o uses seed + 1013 o, so the octaves are uncorrelated. Dividing by the summed amplitudes
// keeps the range: with gain 0.5 and three octaves, norm = 1.75. A period of 0 stays 0 when
// doubled, so non-tiling input stays non-tiling. The caller must pass at least one octave, or norm
// stays 0.
float fbm2(float x, float y, uint32_t seed, int octaves, float gain, int periodX, int periodY) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * gradientNoise2(x, y, seed + 1013u * o, periodX, periodY);
        norm += amp;
        amp *= gain;
        x *= 2, y *= 2;
        periodX *= 2, periodY *= 2;
    }
    return sum / norm;
}

// Same as fbm2 in three dimensions, without periods.
float fbm3(float x, float y, float z, uint32_t seed, int octaves, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * gradientNoise3(x, y, z, seed + 1013u * o);
        norm += amp;
        amp *= gain;
        x *= 2, y *= 2, z *= 2;
    }
    return sum / norm;
}

// 1 - |n| peaks where the noise crosses zero, and squaring sharpens those crests. Each octave's
// value, times 1.5 and clamped, weights the next octave. Detail therefore stays at full strength
// where the previous value is at least 2/3 and fades in the valleys. The amplitude always halves,
// and the seeds step by 7919.
float ridged2(float x, float y, uint32_t seed, int octaves, int periodX, int periodY) {
    float sum = 0, amp = 1, norm = 0, weight = 1;
    for (int o = 0; o < octaves; ++o) {
        float n = 1.0f - std::fabs(gradientNoise2(x, y, seed + 7919u * o, periodX, periodY));
        n = n * n * weight;
        weight = clamp01(n * 1.5f);
        sum += amp * n;
        norm += amp;
        amp *= 0.5f;
        x *= 2, y *= 2;
        periodX *= 2, periodY *= 2;
    }
    return sum / norm;
}

// h is reduced to [0, 1). A tiny negative h can round to exactly 1, giving k = 6; the % 6 maps
// that to sector 0. Example: h = 0.25 gives k = 1.5, i = 1, f = 0.5, so the result is {q, v, p}.
Rgb hsv(float h, float s, float v) {
    h = h - std::floor(h);
    float k = h * 6.0f;
    int i = static_cast<int>(k) % 6;
    float f = k - std::floor(k);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

// t is scaled across the stops.size() - 1 segments, and i is capped so that t = 1 uses the last
// segment at fraction 1. Example: with three stops and t = 0.75, t becomes 1.5, so stops[1] and
// stops[2] are mixed at 0.5.
Rgb ramp(const std::vector<Rgb>& stops, float t) {
    if (stops.empty()) return {};
    if (stops.size() == 1) return stops[0];
    t = clamp01(t) * static_cast<float>(stops.size() - 1);
    size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
    return mix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

// Not clamped: the result leaves 0..1 wherever a + b exceeds 1 or a - b falls below 0.
Rgb cosinePalette(float t, const Rgb& a, const Rgb& b, const Rgb& c, const Rgb& d) {
    const float k = 6.2831853f;
    return {a.r + b.r * std::cos(k * (c.r * t + d.r)), a.g + b.g * std::cos(k * (c.g * t + d.g)),
            a.b + b.b * std::cos(k * (c.b * t + d.b))};
}

// Grey pictures store only the luminance, and alpha is written only when there are four channels.
void Picture::set(int x, int y, const Rgb& c, float a) {
    float* p = at(x, y);
    if (channels == 1) {
        p[0] = luminance(c);
        return;
    }
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
    if (channels == 4) p[3] = a;
}

// For grey pictures the single value fills all three channels.
Rgb Picture::rgb(int x, int y) const {
    const float* p = at(x, y);
    if (channels == 1) return {p[0], p[0], p[0]};
    return {p[0], p[1], p[2]};
}

Rgb Picture::sampleWrap(float x, float y) const {
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    auto wrapi = [](int i, int n) {
        int r = i % n;
        return r < 0 ? r + n : r;
    };
    int x0 = wrapi(static_cast<int>(fx), width), x1 = wrapi(x0 + 1, width);
    int y0 = wrapi(static_cast<int>(fy), height), y1 = wrapi(y0 + 1, height);
    return mix(mix(rgb(x0, y0), rgb(x1, y0), tx), mix(rgb(x0, y1), rgb(x1, y1), tx), ty);
}

// Each value is clamped, then rounded to the nearest byte: 0.5 gives lround(127.5) = 128.
std::vector<unsigned char> Picture::toBytes() const {
    std::vector<unsigned char> out(px.size());
    for (size_t i = 0; i < px.size(); ++i)
        out[i] = static_cast<unsigned char>(std::lround(clamp01(px[i]) * 255.0f));
    return out;
}

// Channels are clamped before averaging, so the mean matches what will be written. The sum is kept
// in a double to limit rounding over many pixels.
float Picture::meanLuminance() const {
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = rgb(x, y);
            sum += luminance({clamp01(c.r), clamp01(c.g), clamp01(c.b)});
        }
    return static_cast<float>(sum / (double(width) * height));
}

// Clamping removes brightness from pixels pushed above 1, so the scale is repeated up to four
// times. A near-black picture returns at once rather than dividing by almost zero. The alpha
// channel of RGBA pictures is never scaled.
void setMeanLuminance(Picture& p, float target) {
    for (int pass = 0; pass < 4; ++pass) {
        float mean = p.meanLuminance();
        if (mean <= 1e-4f) return;
        float k = target / mean;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                float* q = p.at(x, y);
                int n = p.channels == 4 ? 3 : p.channels;
                for (int c = 0; c < n; ++c) q[c] = clamp01(q[c] * k);
            }
    }
}

bool savePng(const std::string& dataDir, const std::string& name, const Picture& p) {
    std::vector<unsigned char> bytes = p.toBytes();
    return writePng(dataDir + "/" + name, p.width, p.height, p.channels, bytes.data());
}

// JPEG stores no alpha, so an RGBA picture is first copied into an RGB one (alpha dropped) and
// then encoded through the same function.
bool saveJpeg(const std::string& dataDir, const std::string& name, const Picture& p, int quality) {
    if (p.channels == 4) {
        Picture rgb(p.width, p.height, 3);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) rgb.set(x, y, p.rgb(x, y));
        return saveJpeg(dataDir, name, rgb, quality);
    }
    std::vector<unsigned char> bytes = p.toBytes();
    return writeJpeg(dataDir + "/" + name, p.width, p.height, p.channels, bytes.data(), quality);
}
