// Rendering of the fractal zoom sets (see Fractal.h). Four families of exactly self-similar
// patterns; in each, scaling the plane by 2 about the centre shifts a level number by one, and
// every property of a level depends on that number modulo the set's length N, so picture
// k + N equals picture k. Detail finer than a pixel is faded out relative to the pixel size,
// which is the same in every picture, so each picture is the next one's centre at half the
// resolution plus one level of detail.
#include "tools/gen/Fractal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

const FractalSet kFractalSets[kFractalSetCount] = {
    {"anim0", 1, 19}, {"b", 1, 19},   {"c", 5, 30},   {"d", 1, 14},   {"dd", 0, 46},
    {"j", 1, 32},     {"k", 1, 19},   {"L", 1, 50},   {"nig", 2, 50}, {"pp", 0, 37},
    {"r", 1, 50},     {"w2_", 1, 10}, {"voi", 1, 41}, {"x", 0, 12},   {"y", 1, 53}};

namespace {

constexpr float kPi = 3.14159265f;

enum class Family { Noise, Bits, Spiral, Rings };

struct Style {
    Family family;
    int variant;     // family-specific
    Rgb a, b, c, d;  // cosine palette
};

const Style kStyles[kFractalSetCount] = {
    {Family::Noise, 0, {0.5f, 0.3f, 0.2f}, {0.5f, 0.4f, 0.3f}, {1, 1, 1}, {0.0f, 0.1f, 0.2f}},
    {Family::Bits, 0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0.0f, 0.33f, 0.67f}},
    {Family::Spiral, 0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0.3f, 0.2f, 0.2f}},
    {Family::Noise, 0, {0.2f, 0.4f, 0.5f}, {0.3f, 0.4f, 0.4f}, {1, 1, 1}, {0.0f, 0.15f, 0.2f}},
    {Family::Bits, 1, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 0.7f, 0.4f}, {0.0f, 0.15f, 0.2f}},
    {Family::Spiral, 1, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {2, 1, 0}, {0.5f, 0.2f, 0.25f}},
    {Family::Noise, 2, {0.45f, 0.3f, 0.55f}, {0.4f, 0.3f, 0.45f}, {1, 1, 1}, {0.6f, 0.7f, 0.8f}},
    {Family::Rings, 6, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 0.5f}, {0.8f, 0.9f, 0.3f}},
    {Family::Spiral, 2, {0.55f, 0.45f, 0.55f}, {0.45f, 0.4f, 0.45f}, {1, 1, 1}, {0.7f, 0.5f, 0.3f}},
    {Family::Noise, 1, {0.7f, 0.6f, 0.7f}, {0.25f, 0.3f, 0.25f}, {1, 1, 1}, {0.0f, 0.3f, 0.6f}},
    {Family::Bits, 2, {0.4f, 0.5f, 0.6f}, {0.4f, 0.4f, 0.4f}, {1, 1, 1}, {0.3f, 0.2f, 0.2f}},
    {Family::Rings, 5, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0.0f, 0.1f, 0.2f}},
    {Family::Noise,
     2,
     {0.55f, 0.42f, 0.22f},
     {0.4f, 0.33f, 0.2f},
     {0.8f, 0.8f, 0.8f},
     {0.0f, 0.05f, 0.1f}},
    {Family::Rings, 8, {0.6f, 0.4f, 0.4f}, {0.4f, 0.3f, 0.4f}, {1, 1, 1}, {0.1f, 0.2f, 0.4f}},
    {Family::Spiral, 3, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0.0f, 0.33f, 0.67f}},
};

int wrap(int v, int n) {
    return ((v % n) + n) % n;
}

Rgb palette(const Style& s, float t) {
    Rgb c = cosinePalette(t, s.a, s.b, s.c, s.d);
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
}

// Everything about one picture that does not vary per pixel.
struct PictureContext {
    const Style* style;
    int set, n, level;
    float pixel;  // picture-relative pixel size
    // Noise family: per octave (finest last) its frequency, weight, seed, offset and value at
    // the offset.
    struct Octave {
        float freq, weight, ox, oy, v0;
        uint32_t seed;
    };
    std::vector<Octave> octaves;
    std::vector<Rgb> levelColours;     // per level number mod N
    std::vector<Rgb> oppositeColours;  // the palette half a turn on
    std::vector<Rgb> ramp;             // palette sampled over 0..1
};

constexpr int kRampSize = 1024;

const Rgb& rampAt(const PictureContext& ctx, float t) {
    return ctx.ramp[static_cast<int>((t - std::floor(t)) * kRampSize) & (kRampSize - 1)];
}

PictureContext makeContext(int set, int n, int level, int size) {
    PictureContext ctx;
    ctx.style = &kStyles[set];
    ctx.set = set, ctx.n = n, ctx.level = level;
    ctx.pixel = 2.0f / size;
    const Style& s = *ctx.style;
    for (int i = 0; i < kRampSize; ++i)
        ctx.ramp.push_back(palette(s, static_cast<float>(i) / kRampSize));
    for (int j = 0; j < n; ++j) {
        float t = static_cast<float>(j) / n;
        ctx.levelColours.push_back(palette(s, t));
        ctx.oppositeColours.push_back(palette(s, t + 0.5f));
    }
    if (s.family == Family::Noise) {
        // Octaves coarser than 2^-7 of the picture add less than a percent near the centre and
        // are left out; finer ones fade out over five octaves (and before the pixel size), so
        // each picture shows about a dozen octaves and the next one adds the following one.
        for (int rel = -7; rel < 6; ++rel) {
            float freq = 1.5f * std::ldexp(1.0f, rel);  // cycles per unit of u
            float taper = rel <= 1 ? 1.0f : 0.5f + 0.5f * std::cos(kPi * (rel - 1) / 5);
            float weight = std::min(taper, clamp01(0.35f / (freq * ctx.pixel) - 1.0f));
            if (weight <= 0) break;
            int j = wrap(level + rel, n);
            PictureContext::Octave o;
            o.seed = 5000u + 97u * set + 7919u * j;
            o.freq = freq, o.weight = weight;
            o.ox = (hash32(o.seed) & 0xffff) / 65536.0f * 50 + 0.37f;
            o.oy = (hash32(o.seed + 1) & 0xffff) / 65536.0f * 50 + 0.61f;
            o.v0 = gradientNoise2(o.ox, o.oy, o.seed);
            ctx.octaves.push_back(o);
        }
    }
    return ctx;
}

// Noise family: the sum over all octaves j of n_j(q 2^j + o_j) - n_j(o_j), where n_j and o_j
// depend on j mod N. Coarse octaves vanish like 2^j near the centre, so the sum converges.
Rgb noisePixel(const PictureContext& ctx, float ux, float uy) {
    const Style& s = *ctx.style;
    float sum = 0;
    for (const PictureContext::Octave& o : ctx.octaves) {
        sum += o.weight * (gradientNoise2(ux * o.freq + o.ox, uy * o.freq + o.oy, o.seed) - o.v0);
    }
    float t = sum * 0.4f;
    Rgb c = rampAt(ctx, std::clamp(0.5f + t, 0.0f, 0.999f));
    if (s.variant == 1) {  // contour lines
        float line = std::pow(std::fabs(std::cos(t * 9)), 24.0f);
        c = mix(c, {1, 1, 1}, line * 0.5f);
    } else if (s.variant == 2) {  // lit from the high ground
        c = scale(c, 0.55f + 0.6f * clamp01(0.5f + t));
    }
    return c;
}

// Bit family: binary expansions of the coordinates; a point belongs to level a when the highest
// bit that violates the carpet rule is at scale 2^-a. Level colours repeat every N.
Rgb bitsPixel(const PictureContext& ctx, float ux, float uy) {
    const Style& s = *ctx.style;
    const int shiftBits = 9;  // bit 0 is finer than a pixel
    float x = ux, y = uy;
    if (s.variant == 1) {
        float rx = (x + y) * 0.70710678f, ry = (x - y) * 0.70710678f;
        x = rx, y = ry;
    }
    auto X = static_cast<uint32_t>(std::fabs(x) * (1 << shiftBits));
    auto Y = static_cast<uint32_t>(std::fabs(y) * (1 << shiftBits));
    uint32_t f = s.variant == 2 ? (X & (Y ^ (Y >> 1))) : (X & Y);
    if (f == 0) return rampAt(ctx, 0.95f);  // inside down to pixel scale
    int c = 31 - __builtin_clz(f);
    int j = wrap(ctx.level + shiftBits - c, ctx.n);
    float t = static_cast<float>(j) / ctx.n;
    return scale(ctx.levelColours[j], 0.35f + 0.65f * (0.5f + 0.5f * std::cos(2 * kPi * t)));
}

// Spiral family: patterns in log-polar coordinates (angle, log2 radius) with whole-number
// windings, so they map onto themselves when the radius doubles.
Rgb spiralPixel(const PictureContext& ctx, float ux, float uy) {
    const Style& s = *ctx.style;
    float r = std::sqrt(ux * ux + uy * uy);
    if (r < 1e-6f) r = 1e-6f;
    float theta = std::atan2(uy, ux);
    float rho = std::log2(r) - ctx.level;  // log2 of the distance in world units
    const int arms[4] = {3, 5, 2, 4};
    const int twist[4] = {1, 2, 3, 1};
    int m = arms[s.variant], w = twist[s.variant];
    float phase = m * theta / (2 * kPi) + w * rho;
    float stripes = 0.5f + 0.5f * std::cos(2 * kPi * phase);
    float cross = 0.5f + 0.5f * std::cos(2 * kPi * (2 * m * theta / (2 * kPi) - 2 * w * rho));
    // Cycles per pixel of the stripes; fade their contrast where they get finer than that.
    float density = (static_cast<float>(w) / (r * 0.693f) + m / (2 * kPi * r)) * ctx.pixel;
    float contrast = smoothstepf(0.45f, 0.15f, density);
    float checker = (s.variant >= 2) ? cross : 1.0f;
    float v = mixf(0.5f, stripes * (0.6f + 0.4f * checker), contrast);
    return scale(rampAt(ctx, -rho / ctx.n), 0.25f + 0.85f * v);
}

// Ring family: level j holds `count` discs on a ring of radius 0.7 2^-j, turned by a step that
// repeats every N levels.
Rgb ringsPixel(const PictureContext& ctx, float ux, float uy) {
    const int count = ctx.style->variant;
    const float pixel = ctx.pixel;
    float r = std::sqrt(ux * ux + uy * uy);
    if (r < pixel) return rampAt(ctx, 0.5f);
    Rgb c = scale(rampAt(ctx, 0.0f), 0.15f);
    // Picture-relative level of this radius, then the neighbouring levels.
    int rel0 = static_cast<int>(std::floor(-std::log2(r / 0.7f)));
    const float angle = std::atan2(uy, ux);
    const float sector = 2 * kPi / count;
    for (int rel = rel0 - 1; rel <= rel0 + 1; ++rel) {
        int j = wrap(ctx.level + rel, ctx.n);
        float ringR = 0.7f * std::ldexp(1.0f, -rel), discR = 0.2f * std::ldexp(1.0f, -rel);
        float a = angle - 2 * kPi * j / (static_cast<float>(ctx.n) * count);
        float local = a - sector * std::round(a / sector);
        float d = std::hypot(r * std::cos(local) - ringR, r * std::sin(local));
        float sdf = d - discR;
        float outline = std::fabs(r - ringR * 1.38f) - 0.012f * std::ldexp(1.0f, -rel);
        float cover = smoothstepf(pixel, -pixel, sdf);
        if (cover > 0) {
            float shade = 0.55f + 0.45f * clamp01(-sdf / discR);
            c = mix(c, scale(ctx.levelColours[j], shade), cover);
        }
        float lineCover = smoothstepf(pixel, -pixel, outline);
        if (lineCover > 0) c = mix(c, ctx.oppositeColours[j], lineCover * 0.8f);
    }
    return c;
}

}  // namespace

Picture renderFractal(int set, int index, int size) {
    set = std::clamp(set, 0, kFractalSetCount - 1);
    const FractalSet& fs = kFractalSets[set];
    const PictureContext ctx = makeContext(set, fs.last - fs.first + 1, index, size);
    const Family family = ctx.style->family;
    Picture p(size, size, 3);
    const int samples = family == Family::Bits ? 3 : 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb sum;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    float ux = ((x + (sx + 0.5f) / samples) / size) * 2 - 1;
                    float uy = 1 - ((y + (sy + 0.5f) / samples) / size) * 2;
                    Rgb c;
                    switch (family) {
                        case Family::Noise:
                            c = noisePixel(ctx, ux, uy);
                            break;
                        case Family::Bits:
                            c = bitsPixel(ctx, ux, uy);
                            break;
                        case Family::Spiral:
                            c = spiralPixel(ctx, ux, uy);
                            break;
                        case Family::Rings:
                            c = ringsPixel(ctx, ux, uy);
                            break;
                    }
                    sum = add(sum, c);
                }
            p.set(x, y, scale(sum, 1.0f / (samples * samples)));
        }
    }
    return p;
}

std::string fractalFileName(int set, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "fractal/%s%02d.png", kFractalSets[set].prefix, number);
    return name;
}

bool generateFractalSet(const std::string& dataDir, int set) {
    const FractalSet& fs = kFractalSets[set];
    bool ok = true;
    for (int number = fs.first; number <= fs.last; ++number)
        ok = savePng(dataDir, fractalFileName(set, number),
                     renderFractal(set, number - fs.first, kFractalSize)) &&
             ok;
    return ok;
}
