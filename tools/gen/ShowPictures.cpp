// Pictures of the effects the show creates: the slideshow's photographs, the video layer's
// transparent image sets, the mosaic's photographs and tiles, the lattice star, the tube
// textures with their normal maps and the tunnel scene's textures (see Pictures.h).
#include "tools/gen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr float kPi = 3.14159265f;

using PixelFn = std::function<void(int x, int y, float u, float v, float* out)>;

// Fills every pixel; u, v in 0..1 (v downwards).
void paint(Picture& p, const PixelFn& fn) {
    // u and v are taken at pixel centres: for a 512-wide picture they run from 0.5/512 to
    // 511.5/512 and never reach 0 or 1. The callback writes through at(x, y), filling as many
    // channels as the picture was made with.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            fn(x, y, (x + 0.5f) / p.width, (y + 0.5f) / p.height, p.at(x, y));
}

Rgb rgb8(int r, int g, int b) {
    // Converts 0..255 channels to the 0..1 range the painters use; 255 gives 1.0.
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

std::string number(const char* pattern, int n) {
    char name[128];
    // Formats one integer into a file name pattern such as "slideset1/image%d.jpg"; snprintf cuts
    // names longer than 127 characters.
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// --- landscapes ----------------------------------------------------------------------------

struct Landscape {
    // Colours of the sky gradient (top and horizon), the sun and its glow, the farthest and
    // nearest ridge, and the lake.
    Rgb skyTop, skyHorizon, sun, far, near, water;
    // sunX, sunY and horizon are in picture coordinates (v downwards, 0 at the top), and sunSize
    // is the disc radius in units of picture height. A higher cloudiness lowers the noise level at
    // which cloud begins.
    float sunX, sunY, sunSize, horizon, cloudiness;
    // stars sprinkles single-pixel stars into the sky. lake replaces the ground below horizon +
    // 0.08 with a reflection; without it, dunes are drawn there instead.
    bool stars, lake;
    uint32_t seed;
};

// Precomputes four ridge lines, then paints each pixel through two helpers. sky(u, v) gives the
// sky colour, and land(u, v, base) returns base when no ridge covers the point. The lake
// reflection calls both at a mirrored v, so they take coordinates rather than the pixel's own
// position.
Picture renderLandscape(const Landscape& s, int w, int h) {
    Picture p(w, h, 3);
    // Ridge heights per layer and column, farthest first.
    const int layers = 4;
    std::vector<float> ridge(size_t(layers) * w);
    for (int l = 0; l < layers; ++l)
        for (int x = 0; x < w; ++x) {
            float u = float(x) / w;
            // Layer l sits at horizon - 0.09 + 0.045 l with amplitude 0.17 - 0.03 l; with horizon
            // 0.58 the bases are 0.49, 0.535, 0.58 and 0.625. Since v points down, subtracting amp
            // * r lifts the crest, so far layers sit higher and have taller peaks.
            float base = s.horizon - 0.09f + 0.045f * l;
            float amp = 0.17f - 0.03f * l;
            // Each layer samples ridged2 at its own frequency (2.5 to 5.5 across) and seed.
            float r = ridged2(u * (2.5f + l), 0.37f * l, s.seed + 31 * l, 5);
            ridge[size_t(l) * w + x] =
                base - amp * r + 0.02f * fbm2(u * 12, l * 3.0f, s.seed + 7, 3);
        }
    paint(p, [&](int x, int y, float u, float v, float* out) {
        auto sky = [&](float su, float sv) {
            // t is 0 at the top and 1 from the horizon down. The power of 1.6 keeps the top colour
            // dominant further down before the horizon colour takes over.
            float t = clamp01(sv / s.horizon);
            Rgb c = mix(s.skyTop, s.skyHorizon, std::pow(t, 1.6f));
            // dx is scaled by w / h so distances, and with them the sun disc, stay round on a
            // non-square picture.
            float dx = (su - s.sunX) * w / h, dy = sv - s.sunY;
            float d = std::sqrt(dx * dx + dy * dy);
            // Two falloffs: a tight bright halo and a wide faint one.
            float glow = std::exp(-d * 6.0f) * 0.6f + std::exp(-d * 1.8f) * 0.25f;
            c = add(c, scale(s.sun, glow));
            // Inside the disc, the colour blends toward the sun colour plus 0.3 white through a
            // smoothstep over the outer 15 percent of the radius.
            if (d < s.sunSize)
                c = mix(c, add(s.sun, {0.3f, 0.3f, 0.3f}),
                        smoothstepf(s.sunSize, s.sunSize * 0.85f, d));
            float cloud = fbm2(su * 4, sv * 14, s.seed + 99, 6) * 0.5f + 0.5f;
            // Clouds thin toward the horizon, keeping half their strength there.
            cloud = smoothstepf(1.0f - s.cloudiness, 1.05f - s.cloudiness * 0.6f, cloud) *
                    (1 - t * 0.5f);
            // Cloud colour goes from a lightened horizon tint to a lightened sun tint as the point
            // nears the sun.
            Rgb lit = mix(add(s.skyHorizon, {0.1f, 0.1f, 0.1f}), add(s.sun, {0.2f, 0.2f, 0.2f}),
                          std::exp(-d * 3));
            c = mix(c, lit, cloud * 0.8f);
            if (s.stars) {
                // The hash takes integer pixel positions, and only values whose low ten bits are
                // below 3 make a star. Its brightness is 0.4 to about 1.04, since (hsh >> 24) is
                // 0..255. Because sky() is also called for the lake, stars show in the reflection
                // too.
                uint32_t hsh = hash3(int(su * w), int(sv * h), 0, s.seed);
                if ((hsh & 1023) < 3) c = add(c, scale({1, 1, 1}, 0.4f + (hsh >> 24) / 400.0f));
            }
            return c;
        };
        auto land = [&](float su, float sv, Rgb base) {
            // The column is clamped because the rippled reflection can shift u outside 0..1.
            int column = std::min(w - 1, std::max(0, int(su * w)));
            // Tests the nearest layer first. The first ridge the point lies below decides the
            // colour, so nearer hills hide farther ones.
            for (int l = layers - 1; l >= 0; --l) {
                if (sv >= ridge[size_t(l) * w + column]) {
                    // depth runs from 0 for the farthest layer to 1 for the nearest; far layers
                    // blend up to 55 percent into the horizon colour.
                    float depth = float(l) / (layers - 1);
                    Rgb c = mix(s.far, s.near, depth);
                    c = mix(c, s.skyHorizon, (1 - depth) * 0.55f);
                    float tex = fbm2(su * 30, sv * 30, s.seed + 5 + l, 3);
                    float below = sv - ridge[size_t(l) * w + column];
                    // Shading darkens by up to 0.3 over the first 0.2 below the crest and adds a
                    // thin bright rim just under it.
                    float shade = 0.95f + 0.06f * tex - 0.3f * clamp01(below * 5) +
                                  0.15f * std::exp(-below * 120);
                    return scale(c, shade);
                }
            }
            return base;
        };
        Rgb c;
        // The water starts 0.08 below the horizon.
        float waterline = s.horizon + 0.08f;
        if (s.lake && v > waterline) {
            // Mirror of the scene above the waterline, broken by ripples.
            float depth = (v - waterline) / (1 - waterline);
            // depth is 0 at the waterline and 1 at the bottom edge; the ripple strength grows with
            // it from 0.3 to 1.3 times the base amount.
            float ripple = fbm2(u * 6, v * 60, s.seed + 3, 4) * 0.012f * (0.3f + depth);
            // Mirrors v about the waterline. With waterline 0.66, a pixel at v = 0.8 reflects the
            // scene at v = 0.52, before the ripple offset is added.
            float mv = 2 * waterline - v + ripple * 3;
            Rgb mirrored = land(u + ripple, mv, sky(u + ripple, mv));
            // The reflection is dimmed to 75 percent and mixed with 25 to 60 percent water colour,
            // going from the waterline to the bottom.
            c = mix(scale(mirrored, 0.75f), s.water, 0.25f + 0.35f * depth);
        } else {
            c = land(u, v, sky(u, v));
            // Without a lake, the ground from horizon + 0.05 down gets wavy bands in the near
            // colour, blending in up to 60 percent by horizon + 0.2.
            if (!s.lake && v > s.horizon + 0.05f) {
                // Foreground dunes or snow fields.
                float dune =
                    0.5f +
                    0.5f * std::sin(u * 30 + 8 * fbm2(u * 3, v * 5, s.seed + 11, 4) + v * 60);
                c = mix(c, scale(s.near, 0.7f + 0.3f * dune),
                        smoothstepf(s.horizon + 0.05f, s.horizon + 0.2f, v) * 0.6f);
            }
        }
        (void)x, (void)y;
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    return p;
}

// --- space ---------------------------------------------------------------------------------

struct SpaceScene {
    // Three nebula colours: a for the main cloud, b for the denser knots and c for the brightest
    // cores.
    Rgb a, b, c;  // nebula colours
    // density scales the cloud noise before clamping, so values above 1 fill more of the sky.
    float density;
    bool planet;
    // planetX and planetY are in picture coordinates, and planetR is a fraction of the picture
    // height. None of these are read when planet is false.
    float planetX, planetY, planetR;
    Rgb planetColour;
    uint32_t seed;
};

// Layers per pixel: a domain-warped nebula, dark dust lanes, single-pixel stars, two grids of
// larger stars, then an optional shaded planet.
Picture renderSpace(const SpaceScene& s, int w, int h) {
    Picture p(w, h, 3);
    paint(p, [&](int x, int y, float u, float v, float* out) {
        // Domain-warped clouds.
        float wx = fbm2(u * 3, v * 3, s.seed, 4), wy = fbm2(u * 3 + 5.2f, v * 3 + 1.3f, s.seed, 4);
        // n and m read noise at positions displaced by wx and wy, which bends the cloud shapes.
        float n = fbm2(u * 4 + 1.5f * wx, v * 4 + 1.5f * wy, s.seed + 17, 6) * 0.5f + 0.5f;
        float m = fbm2(u * 7 - wy, v * 7 + wx, s.seed + 29, 5) * 0.5f + 0.5f;
        float cloud = std::pow(clamp01(n * s.density), 2.2f);
        Rgb c = add(scale(s.a, cloud), scale(s.b, std::pow(m, 3.0f) * cloud * 1.5f));
        // Through the sixth power, the core colour appears only where both n and m are high.
        c = add(c, scale(s.c, std::pow(clamp01(n * m * 1.6f), 6.0f)));
        float dust = smoothstepf(0.55f, 0.75f, fbm2(u * 9, v * 9, s.seed + 41, 5) * 0.5f + 0.5f);
        // Dust lanes cut brightness by up to 70 percent.
        c = scale(c, 1 - 0.7f * dust);
        // Stars of three sizes.
        uint32_t hsh = hash3(x, y, 1, s.seed);
        // Small stars come from 5 of the 2048 values of the hash's low eleven bits, with
        // brightness 0.5 to 1.135.
        if ((hsh & 2047) < 5) c = add(c, scale({0.9f, 0.95f, 1}, 0.5f + (hsh >> 25) / 200.0f));
        for (int k = 0; k < 2; ++k) {
            // Cells are 32 and 64 pixels. A cell holds a star when its hash has the low three bits
            // zero, and two further hash bytes place the star inside the cell.
            int cell = 32 << k;
            int cx = x / cell, cy = y / cell;
            uint32_t hc = hash3(cx, cy, 7 + k, s.seed);
            if ((hc & 7) != 0) continue;
            float sx = (cx + ((hc >> 8) & 255) / 255.0f) * cell,
                  sy = (cy + ((hc >> 16) & 255) / 255.0f) * cell;
            float d = std::hypot(x - sx, y - sy);
            // Cross-shaped spikes are sharp across each axis line and long along it. They show
            // only on the 64-pixel stars, because the spike term is multiplied by k.
            float spike =
                std::exp(-std::fabs(x - sx) * 0.6f) * std::exp(-std::fabs(y - sy) * 0.08f) +
                std::exp(-std::fabs(y - sy) * 0.6f) * std::exp(-std::fabs(x - sx) * 0.08f);
            float glow = std::exp(-d * (1.2f - 0.4f * k)) * 1.2f + spike * 0.25f * k;
            // Two hash bits set the hue to 0.55 to 0.85 in steps of 0.1, at low saturation.
            Rgb tint = hsv(0.55f + 0.1f * ((hc >> 4) & 3), 0.3f, 1);
            c = add(c, scale(tint, glow));
        }
        if (s.planet) {
            float dx = (u - s.planetX) * w / h, dy = v - s.planetY;
            // d is 1 at the planet's rim. Inside, nz completes a unit sphere normal from nx and
            // ny.
            float d = std::sqrt(dx * dx + dy * dy) / s.planetR;
            if (d < 1) {
                float nz = std::sqrt(1 - d * d);
                float nx = dx / s.planetR, ny = dy / s.planetR;
                // Light comes from (-0.6, -0.5, 0.62); with v downwards, this lights the upper
                // left of the planet.
                float light = clamp01(-0.6f * nx - 0.5f * ny + 0.62f * nz);
                // Bands follow ny, warped a little by noise, so they run horizontally across the
                // planet.
                float band = fbm2(ny * 2, ny * 14 + 0.4f * fbm2(nx * 4, ny * 4, s.seed + 3, 3),
                                  s.seed + 61, 4);
                Rgb surface = scale(s.planetColour, 0.75f + 0.35f * band);
                Rgb lit = scale(surface, 0.08f + 0.95f * light);
                // The disc edge is blended over d from 0.985 to 1.
                c = mix(c, lit, smoothstepf(1.0f, 0.985f, d));
            } else {
                // Outside the disc, a thin atmosphere glow decays quickly: at d = 1.04 it is 0.35
                // * e^-1, about 0.13 of the planet colour.
                c = add(c, scale(s.planetColour, 0.35f * std::exp(-(d - 1) * 25)));
            }
        }
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    return p;
}

// --- flowing ink (abstract) ----------------------------------------------------------------

Picture renderInk(uint32_t seed, const Rgb& a, const Rgb& b, const Rgb& c, const Rgb& d, int w,
                  int h) {
    Picture p(w, h, 3);
    // Two stages of domain warping: q displaces the lookup of r, and r displaces the lookup of f.
    paint(p, [&](int, int, float u, float v, float* out) {
        float qx = fbm2(u * 2.5f, v * 2.5f, seed, 5),
              qy = fbm2(u * 2.5f + 3.1f, v * 2.5f + 7.7f, seed, 5);
        float rx = fbm2(u * 2.5f + 2 * qx + 1.7f, v * 2.5f + 2 * qy + 9.2f, seed + 5, 5);
        float ry = fbm2(u * 2.5f + 2 * qx + 8.3f, v * 2.5f + 2 * qy + 2.8f, seed + 5, 5);
        float f = fbm2(u * 2.5f + 2.5f * rx, v * 2.5f + 2.5f * ry, seed + 9, 6);
        // t feeds cosinePalette with the four vectors a, b, c and d; its value depends on f and on
        // the length of r.
        float t = 0.5f + 0.6f * f + 0.25f * std::sqrt(rx * rx + ry * ry);
        Rgb col = cosinePalette(t, a, b, c, d);
        // Veins are bright where sin(12 f + 6 qx) crosses zero; the 18th power keeps them thin.
        float vein = std::pow(1 - std::fabs(std::sin(12 * f + 6 * qx)), 18.0f);
        col = add(scale(col, 0.85f + 0.3f * qx), scale({1, 1, 1}, vein * 0.35f));
        out[0] = col.r, out[1] = col.g, out[2] = col.b;
    });
    return p;
}

// --- transparent image sets ----------------------------------------------------------------

// A radially symmetric rosette, alpha from its brightness.
Picture renderMandala(int folds, uint32_t seed, float hue, int size) {
    Picture p(size, size, 4);
    paint(p, [&](int, int, float u, float v, float* out) {
        // x and y run from -1 to 1 around the centre.
        float x = 2 * u - 1, y = 2 * v - 1;
        float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
        // Adding 8π makes the fmod argument positive, since atan2 gives -π..π. Taking the distance
        // from half a sector then mirrors each fold; with 6 folds, am runs from 0 to π/6.
        float sector = 2 * kPi / folds;
        float am =
            std::fabs(std::fmod(a + 8 * kPi, sector) - sector / 2);  // mirrored within a fold
        float petals = std::pow(std::fabs(std::cos(am * folds * 0.5f + r * 6)), 3.0f);
        float rings = 0.5f + 0.5f * std::cos(r * 34 + 3 * fbm2(am * 3, r * 4, seed, 3));
        float lace = std::pow(0.5f + 0.5f * std::cos(am * folds * 2 + r * 60), 8.0f);
        // The body fades out between r = 0.8 and 0.98. The lace term counts only beyond r = 0.3,
        // as the comparison multiplies in as 0 or 1.
        float body = smoothstepf(0.98f, 0.8f, r) *
                     (0.45f * petals + 0.3f * rings * petals + 0.6f * lace * (r > 0.3f));
        // A bright core at the centre, also whitened and desaturated, keeps the middle opaque.
        float core = std::exp(-r * 9) * 1.2f;
        float intensity = clamp01(body + core);
        Rgb c = hsv(hue + 0.35f * r + 0.1f * petals, 0.75f - 0.4f * core, 1);
        c = mix(c, {1, 1, 1}, clamp01(core + lace * 0.3f));
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        // Alpha is the clamped brightness, so dark parts of the pattern are see-through.
        out[3] = intensity;
    });
    return p;
}

// Bold op-art graphics with fully transparent gaps.
Picture renderOpArt(int kind, uint32_t seed, float hue, int size) {
    Picture p(size, size, 4);
    paint(p, [&](int, int, float u, float v, float* out) {
        float x = 2 * u - 1, y = 2 * v - 1;
        float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
        // warp displaces several of the patterns by a small noise offset.
        float warp = 0.15f * fbm2(u * 3, v * 3, seed, 3);
        float s = 0;
        // kind % 6 picks the pattern. s is a signed wave whose sign separates coloured bands from
        // gaps.
        switch (kind % 6) {
            case 0:
                s = std::sin(r * 40 + warp * 20);
                break;  // rings
            case 1:
                s = std::sin((x + warp) * 30) * std::sin((y - warp) * 30);
                break;  // checker
            case 2:
                s = std::sin(a * 12 + r * 18);
                break;  // spiral arms
            case 3:
                s = std::sin((x * std::cos(r * 3) + y * std::sin(r * 3)) * 36);
                break;  // twisted stripes
            case 4:
                s = std::sin(std::max(std::fabs(x), std::fabs(y)) * 44 - warp * 10);
                break;  // squares
            default:
                s = std::sin(a * 8) * std::sin(r * 30 - 4 * a);
                break;  // petals
        }
        // edge turns s into alpha over a narrow band around zero, giving hard-edged shapes with a
        // little softening.
        float edge = smoothstepf(-0.15f, 0.15f, s);
        // Odd kinds fade out in a square (the larger of |x| and |y|), even kinds in a circle (r),
        // between 0.85 and 1.
        float fade = smoothstepf(1.0f, 0.85f,
                                 std::max(std::fabs(x), std::fabs(y)) * (kind % 2 ? 1.0f : 0.0f) +
                                     r * (kind % 2 ? 0.0f : 1.0f));
        // Hue drifts across the picture, and the centre is lightened toward white by up to 15
        // percent.
        Rgb c = hsv(hue + 0.15f * x + 0.1f * y, 0.85f, 1);
        c = mix(c, {1, 1, 1}, 0.15f * (1 - r));
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        out[3] = edge * fade;
    });
    return p;
}

// A picture with a soft round window of alpha.
Picture vignette(const Picture& src, float softness) {
    // Copies the colour and makes alpha fall from 1 to 0 between radius 0.98 - softness and 0.98.
    // Softness 0.25 gives a ramp from 0.73 to 0.98, and the corners (r up to about 1.41) are
    // clear.
    Picture p(src.width, src.height, 4);
    paint(p, [&](int x, int y, float u, float v, float* out) {
        Rgb c = src.rgb(x, y);
        float r = std::hypot(2 * u - 1, 2 * v - 1);
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        out[3] = smoothstepf(0.98f, 0.98f - softness, r);
    });
    return p;
}

// --- tileable material helpers -------------------------------------------------------------

// Height field of the gut's folds: rings around the tube with wandering, branching crests.
Picture foldHeight(int size, uint32_t seed) {
    // Single-channel heights: six warped crests across u, sharpened by the power of 1.6, plus
    // bumps and fine villi. Each fbm2 call passes its frequency again as its last two arguments,
    // like the other tileable textures in this file.
    Picture h(size, size, 1);
    paint(h, [&](int, int, float u, float v, float* out) {
        float warp = fbm2(u * 4, v * 4, seed, 4, 0.5f, 4, 4);
        float folds = 0.5f + 0.5f * std::cos(2 * kPi * (u * 6 + 0.6f * warp));
        folds = std::pow(folds, 1.6f);
        float bumps = fbm2(u * 16, v * 16, seed + 3, 4, 0.5f, 16, 16);
        float villi = fbm2(u * 64, v * 64, seed + 9, 2, 0.5f, 64, 64);
        out[0] = 0.7f * folds + 0.2f * bumps + 0.06f * villi;
    });
    return h;
}

// Height for four tileable patterns over u and v in 0..1; kind 3 and any other value take the
// panel pattern. The normal maps read these heights with wrap-around.
float tileHeight(int kind, float u, float v, uint32_t seed) {
    switch (kind) {
        case 0: {  // rounded bumps on a cell grid
            float best = 10;
            // An 8 x 8 grid with one feature point per cell, kept within the inner 0.2..0.8 of the
            // cell. The height is a rounded dome around the nearest point.
            int cells = 8;
            float px = u * cells, py = v * cells;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int cx = int(std::floor(px)) + dx, cy = int(std::floor(py)) + dy;
                    // Neighbour indices wrap modulo the grid, with + cells for negatives, so cx =
                    // -1 becomes 7. Cells past an edge therefore hash like those on the other
                    // side, and the pattern repeats.
                    uint32_t hc =
                        hash3((cx % cells + cells) % cells, (cy % cells + cells) % cells, 0, seed);
                    float fx = cx + 0.2f + 0.6f * ((hc & 255) / 255.0f),
                          fy = cy + 0.2f + 0.6f * (((hc >> 8) & 255) / 255.0f);
                    best = std::min(best, std::hypot(px - fx, py - fy));
                }
            // The height is zero from distance 0.625 outwards, where 1 - 1.6 d reaches 0.
            return std::sqrt(clamp01(1 - best * 1.6f));
        }
        case 1:  // ripples
            // Ten ripples down v, warped by noise.
            return 0.5f +
                   0.5f * std::sin(2 * kPi *
                                   (v * 10 + 0.8f * fbm2(u * 3, v * 3, seed, 4, 0.5f, 3, 3)));
        case 2: {  // hexagonal tiles: 8 across and 4 row pairs down (a row pair is sqrt(3) high)
            // Two lattices of 1 x sqrt(3) cells, the second offset by half a cell both ways; the
            // nearer of the two centres gives the tile. Over v in 0..1, py covers four whole
            // periods, so the pattern tiles.
            const float rx = 1.0f, ry = 1.7320508f;
            float px = u * 8, py = v * 4 * ry;
            float ax = px - rx * std::floor(px / rx) - 0.5f * rx,
                  ay = py - ry * std::floor(py / ry) - 0.5f * ry;
            float qx = px - 0.5f * rx, qy = py - 0.5f * ry;
            float bx = qx - rx * std::floor(qx / rx) - 0.5f * rx,
                  by = qy - ry * std::floor(qy / ry) - 0.5f * ry;
            bool useA = ax * ax + ay * ay < bx * bx + by * by;
            float gx = std::fabs(useA ? ax : bx), gy = std::fabs(useA ? ay : by);
            // Hexagonal distance from the tile centre; the height falls from 1 to 0 between 0.4
            // and 0.5.
            float d = std::max(gx * 0.5f + gy * 0.8660254f, gx);
            return smoothstepf(0.5f, 0.4f, d);
        }
        default: {  // panels and rivets
            // Panels are 4 across and 8 down, with every odd row shifted half a panel.
            float x = u * 4, y = v * 8;
            float row = std::floor(y);
            x += std::fmod(row, 2.0f) * 0.5f;
            float fx = x - std::floor(x), fy = y - row;
            // fy is halved because a panel is twice as wide as it is tall in u, v, which makes the
            // bevel equally wide on all sides. Multiplied by 12, the plate becomes flat beyond
            // 1/12 of the panel width from an edge.
            float bevel = std::min({fx, 1 - fx, fy * 0.5f, (1 - fy) * 0.5f}) * 12;
            float plate = clamp01(bevel);
            float rivet = 0;
            // Two rivets per panel at 8 and 92 percent of its width, half-way down, each with a
            // radius of 1/30 of the panel width.
            for (float rx : {0.08f, 0.92f})
                rivet = std::max(rivet, clamp01(1 - std::hypot(fx - rx, (fy - 0.5f) * 0.5f) * 30));
            return 0.8f * plate + 0.3f * rivet +
                   0.05f * fbm2(u * 32, v * 32, seed, 3, 0.5f, 32, 32);
        }
    }
}

}  // namespace

Picture normalMapFromHeight(const Picture& height, float strength) {
    const int w = height.width, h = height.height;
    Picture n(w, h, 3);
    // Reads channel 0 with wrap-around, so x = -1 samples column w - 1 and the map tiles along
    // with the height field.
    auto at = [&](int x, int y) { return height.at((x + w) % w, (y + h) % h)[0]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Central differences over two pixels, halved and scaled by strength. A flat area
            // gives (0.5, 0.5, 1), and a height rising to the right gives nx < 0 and red below
            // 0.5.
            float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * strength;
            float dy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * strength;
            // Picture rows run downwards; the map's green axis points up the picture.
            float nx = -dx, ny = dy, nz = 1;
            // len is at least 1 because nz is 1, so the division never fails.
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            float* o = n.at(x, y);
            o[0] = 0.5f + 0.5f * nx / len;
            o[1] = 0.5f + 0.5f * ny / len;
            o[2] = 0.5f + 0.5f * nz / len;
        }
    return n;
}

bool generateSlideSets(const std::string& dataDir) {
    // Three sets of six 512 x 512 JPEGs: landscapes, space scenes and flowing ink. Each save comes
    // before `&& ok`, so every file is written even after a failure.
    const int size = 512;
    bool ok = true;
    // Fields follow declaration order: skyTop, skyHorizon, sun, far, near, water, sunX, sunY,
    // sunSize, horizon, cloudiness, stars, lake, seed. The fifth scene has no lake, so its water
    // colour is never read.
    const Landscape lands[6] = {
        {rgb8(40, 60, 140), rgb8(250, 150, 110), rgb8(255, 200, 120), rgb8(120, 90, 140),
         rgb8(40, 30, 60), rgb8(60, 60, 110), 0.7f, 0.38f, 0.05f, 0.58f, 0.45f, false, true, 11},
        {rgb8(30, 100, 210), rgb8(170, 210, 240), rgb8(255, 250, 220), rgb8(110, 140, 170),
         rgb8(40, 80, 50), rgb8(40, 90, 130), 0.25f, 0.18f, 0.04f, 0.6f, 0.6f, false, true, 23},
        {rgb8(60, 20, 80), rgb8(240, 90, 50), rgb8(255, 140, 60), rgb8(110, 50, 80),
         rgb8(30, 10, 30), rgb8(80, 30, 60), 0.45f, 0.42f, 0.07f, 0.6f, 0.5f, false, false, 37},
        {rgb8(5, 8, 30), rgb8(30, 50, 100), rgb8(220, 230, 255), rgb8(40, 50, 90), rgb8(10, 14, 30),
         rgb8(20, 30, 70), 0.75f, 0.22f, 0.035f, 0.62f, 0.25f, true, true, 41},
        {rgb8(90, 150, 220), rgb8(250, 210, 150), rgb8(255, 240, 200), rgb8(200, 140, 90),
         rgb8(170, 100, 50), rgb8(0, 0, 0), 0.3f, 0.3f, 0.05f, 0.55f, 0.2f, false, false, 53},
        {rgb8(120, 170, 220), rgb8(225, 240, 250), rgb8(255, 255, 240), rgb8(170, 200, 225),
         rgb8(235, 245, 255), rgb8(120, 170, 200), 0.6f, 0.25f, 0.04f, 0.57f, 0.7f, false, true,
         67}};
    for (int k = 0; k < 6; ++k)
        ok = saveJpeg(dataDir, number("slideset1/image%d.jpg", k + 1),
                      renderLandscape(lands[k], size, size)) &&
             ok;
    // Scenes without a planet leave its position, radius and colour at zero; renderSpace reads
    // them only when planet is true.
    const SpaceScene scenes[6] = {{rgb8(200, 60, 120),
                                   rgb8(60, 120, 255),
                                   rgb8(255, 230, 200),
                                   1.3f,
                                   false,
                                   0,
                                   0,
                                   0,
                                   {},
                                   101},
                                  {rgb8(40, 150, 200), rgb8(220, 120, 40), rgb8(255, 255, 220),
                                   1.2f, true, 0.7f, 0.72f, 0.22f, rgb8(210, 150, 90), 102},
                                  {rgb8(120, 40, 200),
                                   rgb8(255, 80, 120),
                                   rgb8(220, 220, 255),
                                   1.4f,
                                   false,
                                   0,
                                   0,
                                   0,
                                   {},
                                   103},
                                  {rgb8(30, 200, 120), rgb8(40, 80, 220), rgb8(230, 255, 240), 1.1f,
                                   true, 0.25f, 0.3f, 0.15f, rgb8(120, 170, 230), 104},
                                  {rgb8(230, 120, 40),
                                   rgb8(200, 30, 60),
                                   rgb8(255, 240, 180),
                                   1.35f,
                                   false,
                                   0,
                                   0,
                                   0,
                                   {},
                                   105},
                                  {rgb8(80, 90, 220), rgb8(200, 80, 220), rgb8(240, 240, 255),
                                   1.25f, true, 0.5f, 0.85f, 0.45f, rgb8(90, 110, 160), 106}};
    for (int k = 0; k < 6; ++k)
        ok = saveJpeg(dataDir, number("slideset2/image%d.jpg", k + 1),
                      renderSpace(scenes[k], size, size)) &&
             ok;
    // Each row gives the a, b, c and d vectors of cosinePalette for one picture; the seeds are 200
    // to 205.
    const Rgb pal[6][4] = {
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0.0f, 0.33f, 0.67f}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 0.5f}, {0.8f, 0.9f, 0.3f}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 0.7f, 0.4f}, {0.0f, 0.15f, 0.2f}},
        {{0.6f, 0.4f, 0.4f}, {0.4f, 0.3f, 0.4f}, {1, 1, 1}, {0.1f, 0.2f, 0.4f}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {2, 1, 0}, {0.5f, 0.2f, 0.25f}},
        {{0.4f, 0.5f, 0.6f}, {0.4f, 0.4f, 0.4f}, {1, 1, 1}, {0.3f, 0.2f, 0.2f}}};
    for (int k = 0; k < 6; ++k)
        ok = saveJpeg(dataDir, number("slideset3/image%d.jpg", k + 1),
                      renderInk(200 + k, pal[k][0], pal[k][1], pal[k][2], pal[k][3], size, size)) &&
             ok;
    return ok;
}

bool generateImageSets(const std::string& dataDir) {
    const int size = 512;
    bool ok = true;
    // Mandalas with these fold counts, with the hue stepping 0.13 per picture (0 to 0.65).
    const int folds[6] = {6, 8, 12, 5, 10, 16};
    for (int k = 0; k < 6; ++k)
        ok = savePng(dataDir, number("imageset1/image%d.png", k + 1),
                     renderMandala(folds[k], 300 + k, 0.13f * k, size)) &&
             ok;
    // Op-art kinds 0 to 5, one of each pattern, with the hue starting at 0.55 and stepping by
    // 0.17.
    for (int k = 0; k < 6; ++k)
        ok = savePng(dataDir, number("imageset2/image%d.png", k + 1),
                     renderOpArt(k, 400 + k, 0.55f + 0.17f * k, size)) &&
             ok;
    // The third set reuses the landscape, space and ink painters with their own parameters, and
    // cuts each picture to a round alpha window.
    const Landscape dusk{rgb8(60, 20, 80),
                         rgb8(240, 90, 50),
                         rgb8(255, 140, 60),
                         rgb8(110, 50, 80),
                         rgb8(30, 10, 30),
                         rgb8(80, 30, 60),
                         0.5f,
                         0.45f,
                         0.08f,
                         0.6f,
                         0.5f,
                         false,
                         true,
                         501};
    const SpaceScene nebula{rgb8(40, 150, 200),
                            rgb8(220, 120, 40),
                            rgb8(255, 255, 220),
                            1.3f,
                            true,
                            0.5f,
                            0.5f,
                            0.25f,
                            rgb8(200, 160, 120),
                            502};
    ok = savePng(dataDir, "imageset3/image1.png",
                 vignette(renderLandscape(dusk, size, size), 0.25f)) &&
         ok;
    ok =
        savePng(dataDir, "imageset3/image2.png", vignette(renderSpace(nebula, size, size), 0.4f)) &&
        ok;
    ok = savePng(dataDir, "imageset3/image3.png",
                 vignette(renderInk(503, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1},
                                    {0, 0.1f, 0.2f}, size, size),
                          0.15f)) &&
         ok;
    ok = savePng(dataDir, "imageset3/image4.png",
                 vignette(renderInk(504, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 0.7f, 0.4f},
                                    {0.7f, 0.1f, 0.2f}, size, size),
                          0.5f)) &&
         ok;
    return ok;
}

// Eight 512 x 256 scenes chosen by index. Each is then brought to its own mean luminance, so the
// photographs rise in brightness from 0.05 to 0.88. index must be 0..7, because it also indexes
// targets.
Picture renderMosaikPhoto(int index) {
    const int w = 512, h = 256;
    const uint32_t seed = 700 + index;
    Picture p(w, h, 3);
    paint(p, [&](int x, int y, float u, float v, float* out) {
        // ax = 2u makes a unit step cover the same distance in x and y on the 2:1 picture.
        float ax = u * 2, ay = v;  // aspect-corrected coordinates
        Rgb c;
        switch (index) {
            case 0: {  // night sky over a dark city skyline
                // Forty building columns, each roof height quantised in steps of 0.05 in v below
                // 0.7.
                float skyline =
                    0.7f -
                    0.25f *
                        std::floor(1 + 4 * (0.5f + 0.5f * gradientNoise2(std::floor(u * 40) * 0.37f,
                                                                         0, seed))) /
                        5;
                c = mix({0.01f, 0.01f, 0.05f}, {0.06f, 0.04f, 0.12f}, v);
                uint32_t hs = hash3(x, y, 0, seed);
                // 2 of the 512 values of the low nine hash bits light a star pixel.
                if ((hs & 511) < 2) c = add(c, {0.7f, 0.7f, 0.8f});
                if (v > skyline) {
                    c = {0.015f, 0.015f, 0.02f};
                    // Window grid: 2 of every 4 cells are lit in each direction, and only in
                    // coarse cells whose hash has its low three bits zero.
                    bool window = (int(u * 320) % 4 < 2) && (int(v * 160) % 4 < 2) &&
                                  (hash3(int(u * 80), int(v * 40), 1, seed) & 7) == 0;
                    if (window) c = {0.8f, 0.6f, 0.2f};
                }
                break;
            }
            case 1: {  // deep water
                float n = fbm2(ax * 6, ay * 14, seed, 5);
                float crest = std::pow(0.5f + 0.5f * std::sin(ay * 80 + n * 8), 6.0f);
                c = add(mix({0.0f, 0.05f, 0.15f}, {0.02f, 0.2f, 0.35f}, 0.5f + 0.5f * n),
                        scale({0.3f, 0.5f, 0.6f}, crest * 0.4f));
                break;
            }
            case 2: {  // forest canopy
                float n = fbm2(ax * 10, ay * 10, seed, 6);
                float leaf = ridged2(ax * 18, ay * 18, seed + 1, 4);
                c = mix({0.02f, 0.12f, 0.03f}, {0.25f, 0.5f, 0.12f},
                        clamp01(0.5f + 0.6f * n + 0.3f * (leaf - 0.5f)));
                break;
            }
            case 3: {  // rusted iron
                float n = fbm2(ax * 8, ay * 8, seed, 6) * 0.5f + 0.5f;
                float spots =
                    smoothstepf(0.45f, 0.7f, fbm2(ax * 4, ay * 4, seed + 2, 5) * 0.5f + 0.5f);
                c = mix(mix({0.25f, 0.25f, 0.27f}, {0.45f, 0.45f, 0.48f}, n),
                        mix({0.35f, 0.15f, 0.05f}, {0.7f, 0.35f, 0.1f}, n), spots);
                break;
            }
            case 4: {  // stone wall
                // Eight courses of stones; odd rows shift by half a stone plus a per-row noise
                // jitter.
                float row = std::floor(ay * 8);
                float bx =
                    ax * 4 + 0.5f * std::fmod(row, 2.0f) + 0.3f * gradientNoise2(row, 1, seed);
                float fx = bx - std::floor(bx), fy = ay * 8 - row;
                float mortar = std::min({fx, 1 - fx, fy, 1 - fy});
                float stone = fbm2(ax * 12, ay * 12, seed, 5) * 0.5f + 0.5f;
                // Dividing the 32-bit hash by 4294967295 gives a per-stone tint in 0..1.
                float tint = hash3(int(std::floor(bx)), int(row), 0, seed) / 4294967295.0f;
                c = mix({0.35f, 0.33f, 0.3f}, {0.7f, 0.66f, 0.58f}, 0.6f * stone + 0.4f * tint);
                // Mortar darkens the colour to 35 percent where the nearest stone edge is closer
                // than about 0.02 to 0.06 of a stone.
                c = mix(scale(c, 0.35f), c, smoothstepf(0.02f, 0.06f, mortar));
                break;
            }
            case 5: {  // sand dunes
                float n = fbm2(ax * 3, ay * 3, seed, 5);
                float ripple = 0.5f + 0.5f * std::sin((ax + 0.4f * n) * 60 + ay * 20);
                c = mix({0.75f, 0.55f, 0.3f}, {0.95f, 0.78f, 0.5f}, clamp01(0.5f + 0.6f * n));
                c = scale(c, 0.85f + 0.15f * ripple);
                break;
            }
            case 6: {  // daylight clouds
                float n = fbm2(ax * 3, ay * 5, seed, 6) * 0.5f + 0.5f;
                c = mix({0.45f, 0.65f, 0.95f}, {1, 1, 1}, smoothstepf(0.4f, 0.75f, n));
                break;
            }
            // Index 7.
            default: {  // snow field under a white sky
                float n = fbm2(ax * 6, ay * 6, seed, 6) * 0.5f + 0.5f;
                float sparkle = (hash3(x, y, 2, seed) & 255) < 3 ? 0.2f : 0;
                c = add(mix({0.82f, 0.87f, 0.95f}, {1, 1, 1}, n), {sparkle, sparkle, sparkle});
                break;
            }
        }
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    const float targets[8] = {0.05f, 0.16f, 0.28f, 0.4f, 0.52f, 0.64f, 0.76f, 0.88f};
    setMeanLuminance(p, targets[index]);
    return p;
}

Picture renderMosaikTile(int index) {
    const int size = 64;
    // level runs from 0 to 1 over indices 0 to 15. The disc grows from radius 0.15 to 0.95, the
    // ground from 0.04 to 0.59, and the tint shifts in hue and loses saturation.
    const float level = index / 15.0f;
    Picture p(size, size, 3);
    paint(p, [&](int, int, float u, float v, float* out) {
        float x = 2 * u - 1, y = 2 * v - 1;
        float r = std::sqrt(x * x + y * y);
        Rgb tint = hsv(0.62f - 0.55f * level, 0.55f - 0.35f * level, 1);
        // A disc that grows with the level, on a ground that lightens with it; a rim for shape.
        float radius = 0.15f + 0.8f * level;
        float disc = smoothstepf(radius + 0.06f, radius - 0.06f, r);
        float ground = 0.04f + 0.55f * level * level;
        // Disc shading is brighter toward the upper left, where x and y are negative.
        float shade = 0.75f + 0.25f * (-0.5f * x - 0.5f * y);
        Rgb c = mix(scale(tint, ground), scale(mix(tint, {1, 1, 1}, level), shade), disc);
        float border = std::max(std::fabs(x), std::fabs(y));
        // A square border darkens the outer band from 0.88 to 1 by up to 25 percent.
        c = scale(c, 1 - 0.25f * smoothstepf(0.88f, 1.0f, border));
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    return p;
}

bool generateMosaik(const std::string& dataDir) {
    bool ok = true;
    for (int k = 0; k < 8; ++k)
        ok =
            saveJpeg(dataDir, number("imagemosaik/l%d.jpg", k + 1), renderMosaikPhoto(k), 92) && ok;
    for (int k = 0; k < 16; ++k)
        ok = savePng(dataDir, number("imagemosaik/m%d.png", k), renderMosaikTile(k)) && ok;
    return ok;
}

bool generateGrid3d(const std::string& dataDir) {
    const int size = 256;
    // A 256 x 256 RGBA star made of a core, a glow, four long spikes along the axes, four short
    // ones on the diagonals and a faint ring at r = 0.55. Alpha is the summed intensity, faded out
    // by r = 1.
    Picture p(size, size, 4);
    paint(p, [&](int, int, float u, float v, float* out) {
        float x = 2 * u - 1, y = 2 * v - 1;
        float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
        float core = std::exp(-r * r * 60);
        float glow = std::exp(-r * 5) * 0.7f;
        // |cos 2a| peaks at 0, 90, 180 and 270 degrees, and the 60th power keeps the spikes
        // narrow. The minor term uses sin 2a, so it peaks on the diagonals.
        float spikes = std::pow(std::fabs(std::cos(2 * a)), 60.0f) * std::exp(-r * 3.5f);
        float minor = std::pow(std::fabs(std::sin(2 * a)), 80.0f) * std::exp(-r * 7) * 0.6f;
        float ring = std::exp(-std::pow((r - 0.55f) * 18, 2.0f)) * 0.25f;
        float edge = smoothstepf(1.0f, 0.85f, r);
        float i = clamp01((core + glow + spikes + minor + ring) * edge);
        Rgb c = mix({0.45f, 0.7f, 1.0f}, {1, 1, 1}, clamp01(core * 1.5f + spikes * 0.5f));
        // The ring tints toward pink, with the mix weight reaching 0.5 at its peak.
        c = mix(c, {1.0f, 0.6f, 0.9f}, ring * 2);
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        out[3] = i;
    });
    return savePng(dataDir, "grid3d/grid1.png", p);
}

bool generateSuoli(const std::string& dataDir) {
    const int size = 512;
    bool ok = true;
    // The gut wall: pink folds with darker valleys, veins and moist highlights.
    Picture folds = foldHeight(size, 900);
    // The wall colour reads the same fold heights that become suolin2.png, so colour and relief
    // line up.
    Picture wall(size, size, 3);
    paint(wall, [&](int x, int y, float u, float v, float* out) {
        float hgt = folds.at(x, y)[0];
        float vein = std::pow(ridged2(u * 6, v * 6, 901, 5, 6, 6), 6.0f);
        float mottle = fbm2(u * 24, v * 24, 902, 4, 0.5f, 24, 24);
        Rgb c =
            mix({0.45f, 0.06f, 0.1f}, {0.95f, 0.55f, 0.55f}, clamp01(hgt * 1.1f + 0.1f * mottle));
        c = mix(c, {0.35f, 0.02f, 0.12f}, vein * 0.7f);
        // Through the eighth power, only the highest folds get the wet highlight.
        float wet = std::pow(clamp01(hgt), 8.0f) * 0.4f;
        c = add(c, {wet, wet * 0.9f, wet * 0.9f});
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    ok = savePng(dataDir, "suoli/suolib2.png", wall) && ok;
    ok = savePng(dataDir, "suoli/suolin2.png", normalMapFromHeight(folds, 18)) && ok;

    // Second colour texture: glowing panels of a machine.
    Picture panels(size, size, 3);
    paint(panels, [&](int, int, float u, float v, float* out) {
        // Recomputes the panel grid of tileHeight kind 3 (4 across, 8 rows, odd rows shifted) to
        // give each panel its own hash.
        float hgt = tileHeight(3, u, v, 910);
        float x = u * 4, y = v * 8;
        float row = std::floor(y);
        float fx = x + std::fmod(row, 2.0f) * 0.5f;
        // The & 3 and & 7 masks keep panel indices inside the 4 x 8 grid. A shifted panel cut by u
        // = 1 thus gets the same hash on both sides.
        uint32_t id = hash3(int(std::floor(fx)) & 3, int(row) & 7, 0, 911);
        // Hash bits pick the hue (bits 0-1) and the brightness (bits 4-5). Bit 8 decides whether a
        // glowing line runs along the middle of the panel.
        Rgb base =
            hsv(0.52f + 0.08f * ((id & 3) / 3.0f), 0.5f, 0.35f + 0.25f * ((id >> 4 & 3) / 3.0f));
        float line =
            std::exp(-std::pow((y - row - 0.5f) * 30, 2.0f)) * ((id >> 8 & 1) ? 1.0f : 0.0f);
        Rgb c = scale(base, 0.4f + 0.6f * hgt);
        c = add(c, scale({0.3f, 0.9f, 1.0f}, line));
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    ok = savePng(dataDir, "suoli/tex1.png", panels) && ok;

    // normal1..normal4 come from tileHeight kinds 0 to 3 with seeds 920 to 923. The hexagon map (k
    // == 2) uses strength 6, the others 10.
    for (int k = 0; k < 4; ++k) {
        Picture h(size, size, 1);
        paint(h, [&](int, int, float u, float v, float* out) {
            out[0] = tileHeight(k, u, v, 920 + k);
        });
        ok = savePng(dataDir, number("suoli/normal%d.png", k + 1),
                     normalMapFromHeight(h, k == 2 ? 6.0f : 10.0f)) &&
             ok;
    }
    return ok;
}

bool generateDeepness(const std::string& dataDir) {
    bool ok = true;
    // Highlight sphere map: the environment seen in a mirror ball, neutral grey (0.5) with a
    // bright light above left and a darker floor, as the box material adds it signed.
    {
        const int size = 256;
        Picture p(size, size, 3);
        // Each pixel inside the unit disc is a point on a mirror ball, with y pointing up.
        paint(p, [&](int, int, float u, float v, float* out) {
            float x = 2 * u - 1, y = 1 - 2 * v;
            float d2 = x * x + y * y;
            float nz = std::sqrt(std::max(0.0f, 1 - d2));
            // Reflection of a view along -z about the normal (x, y, nz).
            float rx = 2 * nz * x, ry = 2 * nz * y, rz = 2 * nz * nz - 1;
            // The light points up, to the left and toward the viewer. The 60th power gives a small
            // hard highlight, and the soft term a broad glow.
            float lx = -0.45f, ly = 0.6f, lz = 0.66f;
            float specular = std::pow(std::max(0.0f, rx * lx + ry * ly + rz * lz), 60.0f);
            float soft = std::pow(std::max(0.0f, rx * 0.5f + ry * 0.3f + rz * 0.81f), 6.0f);
            float sky = 0.5f + 0.12f * ry - 0.05f * (1 - rz);
            float g = sky + 0.55f * specular + 0.12f * soft;
            // Pixels outside the ball get a flat 0.42.
            if (d2 > 1) g = 0.42f;
            // A slight blue cast: red is scaled by 0.98 and blue by 1.04.
            Rgb c = {g * 0.98f, g, g * 1.04f};
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
        });
        ok = saveJpeg(dataDir, "deepness/phong3.jpg", p, 92) && ok;
    }
    // Brushed metal panels with seams and rivets, tileable.
    {
        const int size = 256;
        Picture p(size, size, 3);
        paint(p, [&](int, int, float u, float v, float* out) {
            // Brush noise varies 32 times faster in v than in u, giving long horizontal streaks.
            float brush = fbm2(u * 2, v * 64, 930, 4, 0.6f, 2, 64);
            float grain = fbm2(u * 32, v * 32, 931, 3, 0.5f, 32, 32);
            float x = u * 2, y = v * 2;
            // 2 x 2 panels per tile; seam is the distance to the nearest panel edge.
            float fx = x - std::floor(x), fy = y - std::floor(y);
            float seam = std::min({fx, 1 - fx, fy, 1 - fy});
            float g = 0.52f + 0.08f * brush + 0.04f * grain;
            // Seams darken to 60 percent within 0.004 to 0.02 of an edge, and the next line adds a
            // raised lip brightening the band from about 0.02 to 0.045.
            g *= 0.6f + 0.4f * smoothstepf(0.004f, 0.02f, seam);
            g += 0.08f * smoothstepf(0.02f, 0.03f, seam) * smoothstepf(0.045f, 0.03f, seam);
            for (float rx : {0.06f, 0.94f})
                for (float ry : {0.06f, 0.94f}) {
                    float d = std::hypot(fx - rx, fy - ry);
                    // Rivets sit near each panel corner with radius 0.025, lit on their left half
                    // (factor 1 against 0.6).
                    if (d < 0.025f)
                        g = 0.35f + 0.5f * (0.025f - d) / 0.025f * (fx < rx ? 1.0f : 0.6f);
                }
            out[0] = g * 0.95f, out[1] = g * 0.98f, out[2] = g * 1.05f;
        });
        ok = saveJpeg(dataDir, "deepness/metalli3.jpg", p, 92) && ok;
    }
    // Glow for the additive tubes: streaks of light running along the tube, pulsing along it.
    {
        const int size = 256;
        Picture p(size, size, 3);
        paint(p, [&](int, int, float u, float v, float* out) {
            Rgb c;
            // Five streaks, streak k centred within its own fifth of u, between (k + 0.3) / 5 and
            // (k + 0.7) / 5.
            const int streaks = 5;
            for (int k = 0; k < streaks; ++k) {
                uint32_t h = hash32(950 + k);
                float centre = (k + 0.3f + 0.4f * (h & 255) / 255.0f) / streaks;
                float du = std::fabs(u - centre);
                // The distance wraps across u = 0 and 1, so a streak near one edge continues on
                // the other and the texture tiles around the tube.
                du = std::min(du, 1 - du);
                // Width is 0.006 to 0.016, and the second exponential adds a halo four times as
                // wide.
                float width = 0.006f + 0.01f * ((h >> 8) & 255) / 255.0f;
                // along modulates each streak's brightness down v, with its own noise row per
                // streak.
                float along = 0.55f + 0.45f * fbm2(k * 3.7f, v * 4, 951, 3, 0.5f, 0, 4);
                float line = std::exp(-du * du / (width * width)) +
                             0.35f * std::exp(-du * du / (16 * width * width));
                // Streaks 1 and 4 are orange, the rest blue.
                Rgb tint = (k % 3 == 1) ? Rgb{1.0f, 0.55f, 0.2f} : Rgb{0.35f, 0.75f, 1.0f};
                // The centre of each streak is whitened.
                c = add(c, scale(mix(tint, {1, 1, 1}, std::exp(-du * du / (width * width * 0.3f))),
                                 line * along));
            }
            // A dim blue ground fills the space between the streaks.
            c = add(c, scale({0.05f, 0.1f, 0.2f},
                             0.5f + 0.5f * fbm2(u * 4, v * 4, 952, 3, 0.5f, 4, 4)));
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
        });
        ok = saveJpeg(dataDir, "deepness/valo2.jpg", p, 92) && ok;
    }
    // Blocky noise, shown with nearest filtering.
    {
        const int size = 128;
        Picture p(size, size, 3);
        paint(p, [&](int x, int y, float u, float v, float* out) {
            // The hash grain changes from pixel to pixel, and the cloud term varies it on a larger
            // scale.
            float grain = (hash3(x, y, 0, 960) & 255) / 255.0f;
            float cloud = 0.5f + 0.5f * fbm2(u * 8, v * 8, 961, 4, 0.5f, 8, 8);
            float g = clamp01(0.15f + 0.45f * grain * cloud + 0.2f * cloud);
            out[0] = out[1] = out[2] = g;
        });
        ok = saveJpeg(dataDir, "deepness/noise.jpg", p, 95) && ok;
    }
    return ok;
}
