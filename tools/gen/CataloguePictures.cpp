// Pictures of the catalogue effects: equalizer bars and backdrop, bubble masks, particle
// sprites, the intro logo and copper gradients, and the scan slices through one head volume
// (see Pictures.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/gen/Pictures.h"

namespace {

constexpr float kPi = 3.14159265f;

// Calls fn once per pixel, row by row, with the integer position, the pixel centre scaled into
// 0..1 (x 0 of a 64-wide picture gives u = 0.5 / 64 ≈ 0.0078, so u never reaches 0 or 1) and the
// pointer p.at gives for writing that pixel.
template <typename Fn>
void paintAll(Picture& p, Fn fn) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            fn(x, y, (x + 0.5f) / p.width, (y + 0.5f) / p.height, p.at(x, y));
}

// Formats one int into a 128-byte buffer, so a longer result is cut short by snprintf.
std::string number(const char* pattern, int n) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// Signed distance to a five-pointed star of outer radius 1 (inner 0.45), negative inside.
float starDistance(float x, float y, int points, float inner) {
    float a = std::atan2(y, x), r = std::sqrt(x * x + y * y);
    float sector = 2 * kPi / points;
    // Adding 10π keeps the fmod argument positive for any atan2 angle. m is 0 in the middle of
    // each sector and 1 at its borders; straight up in the picture (x 0, y negative) lands on a
    // border, so an inner corner points up.
    float m = std::fabs(std::fmod(a + 10 * kPi + kPi / 2, sector) - sector / 2) / (sector / 2);
    // The result is r minus this outline radius along the same ray, not a perpendicular distance;
    // m 0 gives radius 1 (a tip), m 1 gives inner.
    float edge = inner + (1 - inner) * (1 - m);  // radius of the outline in this direction
    return r - edge;
}

// --- logo letters --------------------------------------------------------------------------

using Polyline = std::vector<std::array<float, 2>>;

float segmentDistance(float px, float py, const std::array<float, 2>& a,
                      const std::array<float, 2>& b) {
    float vx = b[0] - a[0], vy = b[1] - a[1];
    float wx = px - a[0], wy = py - a[1];
    float len2 = vx * vx + vy * vy;
    // t is the clamped projection of the point onto the segment, so points beyond an end measure
    // to that end; a zero-length segment measures to a. Example: a (0,0), b (10,0), point (15,3)
    // gives t 1 and distance hypot(5,3) ≈ 5.83.
    float t = len2 > 0 ? std::clamp((wx * vx + wy * vy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(wx - t * vx, wy - t * vy);
}

// Produces steps + 1 points with both ends included, so a sweep of 2π repeats its first point and
// closes the ring.
Polyline arc(float cx, float cy, float rx, float ry, float a0, float a1, int steps) {
    Polyline p;
    for (int i = 0; i <= steps; ++i) {
        float a = a0 + (a1 - a0) * i / steps;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

// Strokes of the letters Q, V, S and T in a box 0..1 wide and 0..1 high (y downwards).
std::vector<Polyline> letterStrokes(char letter) {
    switch (letter) {
        case 'Q':
            return {arc(0.5f, 0.5f, 0.42f, 0.45f, 0, 2 * kPi, 48),
                    {{0.55f, 0.68f}, {0.95f, 1.02f}}};
        case 'V':
            return {{{0.05f, 0.02f}, {0.5f, 0.98f}, {0.95f, 0.02f}}};
        // The upper arc runs with falling angle and ends at (0.5, 0.51); the lower one starts at
        // (0.5, 0.49). Joining them in one polyline adds that short middle segment to the stroke.
        case 'S': {
            Polyline s = arc(0.5f, 0.27f, 0.38f, 0.24f, -0.15f * kPi, -1.5f * kPi, 30);
            Polyline lower = arc(0.5f, 0.73f, 0.4f, 0.24f, -0.5f * kPi, 0.85f * kPi, 30);
            s.insert(s.end(), lower.begin(), lower.end());
            return {s};
        }
        // Draws a T for 'T' and for any other character.
        default:
            return {{{0.02f, 0.04f}, {0.98f, 0.04f}}, {{0.5f, 0.04f}, {0.5f, 0.98f}}};
    }
}

}  // namespace

bool generateEqualizer(const std::string& dataDir) {
    // Each save goes before the && so a failed file does not stop the remaining ones; the result
    // is false if any save failed.
    bool ok = true;
    // Six bar styles: colour at the middle of the bar and at its ends (the bar grows both ways).
    const Rgb mid[6] = {{0.1f, 0.9f, 0.2f}, {0.1f, 0.8f, 1.0f},  {1.0f, 0.8f, 0.1f},
                        {0.9f, 0.3f, 1.0f}, {0.85f, 0.9f, 1.0f}, {1.0f, 0.2f, 0.3f}};
    const Rgb end[6] = {{1.0f, 0.1f, 0.05f}, {0.2f, 0.1f, 0.9f}, {1.0f, 0.15f, 0.0f},
                        {1.0f, 0.3f, 0.5f},  {0.4f, 0.5f, 0.7f}, {0.3f, 0.1f, 1.0f}};
    for (int k = 0; k < 6; ++k) {
        Picture p(64, 256, 4);
        paintAll(p, [&](int, int y, float u, float v, float* out) {
            float d = std::fabs(v - 0.5f) * 2;  // 0 at the middle, 1 at the ends
            // Style 6 (k 5) takes its colour from a hue that moves with d and u instead of the mid
            // and end tables; the others weight the end colour by d squared, so the middle stays
            // close to mid.
            Rgb c = k == 5 ? hsv(0.33f - 0.33f * d + 0.5f * u * 0.2f, 0.8f, 1)
                           : mix(mid[k], end[k], d * d);
            // Rows 6 and 7 of every 8 drop to a quarter of the alpha, giving 32 segments down the
            // 256-pixel bar.
            bool gap = (y % 8) >= 6;  // LED segments
            // Alpha rises from 0 at the left and right edges to full 12% of the width in.
            float side = smoothstepf(0.0f, 0.12f, std::min(u, 1 - u));
            // Brightest (1.0) at u 0.35 where the cosine is 1; at u 1 it falls to about 0.54.
            float sheen = 0.75f + 0.25f * std::cos((u - 0.35f) * 4);
            c = scale(c, sheen);
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
            out[3] = (gap ? 0.25f : 1.0f) * side;
        });
        ok = savePng(dataDir, number("eq%d.png", k + 1), p) && ok;
    }
    // Backdrop: a sunset sky over a glowing perspective grid.
    Picture bg(512, 512, 4);
    paintAll(bg, [&](int x, int y, float u, float v, float* out) {
        const float horizon = 0.58f;
        Rgb c;
        if (v < horizon) {
            float t = v / horizon;
            c = mix({0.05f, 0.0f, 0.15f}, {0.75f, 0.1f, 0.45f}, t * t);
            float dx = u - 0.5f, dy = v - 0.42f;
            float d = std::sqrt(dx * dx + dy * dy);
            // Below v 0.36 the sun is cut by bands repeating every 2/60 of the height; the cut
            // threshold rises with v, so the cuts get thinner towards the horizon.
            bool stripe = v > 0.36f && std::fmod((v - 0.36f) * 60, 2.0f) > 1.3f + (v - 0.36f) * 3;
            if (d < 0.17f && !stripe)
                c = mix({1.0f, 0.85f, 0.2f}, {1.0f, 0.2f, 0.5f}, clamp01((v - 0.25f) / 0.2f));
            c = add(c, scale({1.0f, 0.3f, 0.6f}, 0.3f * std::exp(-d * 6)));
            // Stars are pixels whose hash has its low nine bits 0 or 1, only above v 0.35.
            if ((hash3(x, y, 0, 970) & 511) < 2 && v < 0.35f) c = add(c, {0.6f, 0.6f, 0.7f});
        } else {
            float depth = (v - horizon) / (1 - horizon);  // 0 at the horizon, 1 at the bottom
            // Perspective depth: z is 50 at the horizon and about 0.98 at the bottom, so grid
            // lines crowd together near the horizon.
            float z = 1 / (depth + 0.02f);
            float gx = (u - 0.5f) * z * 1.5f, gz = z * 2;
            float lx = std::fabs(gx - std::round(gx)), lz = std::fabs(gz - std::round(gz));
            // Line width grows with z (about 0.47 at the horizon against 0.029 at the bottom);
            // since lx and lz are at most 0.5, far lines merge into a glow.
            float width = 0.03f * z * 0.3f + 0.02f;
            float line = std::max(smoothstepf(width, 0, lx), smoothstepf(width * 2, 0, lz));
            c = mix({0.04f, 0.0f, 0.1f}, {0.15f, 0.0f, 0.25f}, depth);
            c = add(c, scale({0.2f, 0.9f, 1.0f}, line * (0.4f + 0.6f * depth)));
            c = add(c, scale({1.0f, 0.2f, 0.6f}, 0.5f * std::exp(-depth * 12)));
        }
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        out[3] = 1;
    });
    ok = savePng(dataDir, "eqbg.png", bg) && ok;
    return ok;
}

bool generateBubbles(const std::string& dataDir) {
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
        Picture p(128, 128, 4);
        paintAll(p, [&](int, int, float u, float v, float* out) {
            float x = 2 * u - 1, y = 2 * v - 1;
            float r = std::sqrt(x * x + y * y);
            float a = 0;
            Rgb c{1, 1, 1};
            switch (k) {
                case 0: {  // soap bubble: clear middle, bright rim, a window highlight
                    // The smoothstep edges run high to low here, so the value is 1 inside r 0.9
                    // and 0 beyond 0.95; the bubble masks and sprites use this falling form
                    // throughout.
                    float inside = smoothstepf(0.95f, 0.9f, r);
                    float rim = std::pow(clamp01(r / 0.92f), 6.0f);
                    float spot = std::exp(
                        -(std::pow((x + 0.35f) * 5, 2.0f) + std::pow((y + 0.4f) * 7, 2.0f)));
                    a = inside * clamp01(0.35f + 0.65f * rim + spot);
                    c = mix({1, 1, 1}, hsv(0.5f + r * 0.8f, 0.25f, 1), rim * 0.6f);
                    break;
                }
                case 1:
                    a = std::pow(smoothstepf(0.95f, 0.0f, r), 0.8f);
                    break;  // soft round
                case 2:
                    a = smoothstepf(0.03f, -0.03f, starDistance(x / 0.95f, y / 0.95f, 5, 0.45f));
                    break;
                default:
                    a = smoothstepf(0.05f, 0.0f, std::fabs(r - 0.75f) - 0.16f);
                    break;  // ring
            }
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
            out[3] = clamp01(a);
        });
        // The first mask has no number in its name; the others are bubblemask2 to bubblemask4.
        const std::string name =
            k == 0 ? std::string("bubblemask.png") : number("bubblemask%d.png", k + 1);
        ok = savePng(dataDir, name, p) && ok;
    }
    return ok;
}

bool generateParticles(const std::string& dataDir) {
    bool ok = true;
    for (int k = 0; k < 5; ++k) {
        Picture p(64, 64, 4);
        paintAll(p, [&](int, int, float u, float v, float* out) {
            float x = 2 * u - 1, y = 2 * v - 1;
            float r = std::sqrt(x * x + y * y), ang = std::atan2(y, x);
            Rgb c;
            float a;
            switch (k) {
                case 0:
                    c = {1, 1, 1};
                    a = std::exp(-r * r * 6);
                    break;
                case 1: {
                    float rays =
                        std::pow(std::fabs(std::cos(2 * ang)), 30.0f) * std::exp(-r * 2.5f);
                    a = std::exp(-r * r * 14) + rays;
                    c = mix({1.0f, 0.45f, 0.05f}, {1.0f, 0.95f, 0.7f}, std::exp(-r * r * 20));
                    break;
                }
                case 2:
                    a = std::exp(-std::pow((r - 0.6f) * 9, 2.0f)) + 0.3f * std::exp(-r * r * 30);
                    c = {0.3f, 0.6f, 1.0f};
                    break;
                case 3: {
                    float d = starDistance(x / 0.9f, y / 0.9f, 5, 0.4f);
                    a = smoothstepf(0.05f, -0.1f, d) * 0.8f + std::exp(-r * 4) * 0.4f;
                    c = mix({0.2f, 1.0f, 0.4f}, {0.9f, 1.0f, 0.8f}, std::exp(-r * 5));
                    break;
                }
                default: {
                    float n = 0.5f + 0.5f * fbm2(u * 5, v * 5, 980, 4);
                    a = smoothstepf(0.95f, 0.2f, r + 0.3f * (n - 0.5f)) * (0.5f + 0.5f * n);
                    c = mix({1.0f, 0.4f, 0.7f}, {1.0f, 0.85f, 0.95f}, n);
                    break;
                }
            }
            // Every sprite is faded to zero over the outer tenth of the square so nothing is cut
            // off at its border; the sprites are numbered from 0, unlike the equalizer bars.
            a *= smoothstepf(1.0f, 0.9f, std::max(std::fabs(x), std::fabs(y)));
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
            out[3] = clamp01(a);
        });
        ok = savePng(dataDir, number("particles/%d.png", k), p) && ok;
    }
    return ok;
}

bool generateQvst(const std::string& dataDir) {
    bool ok = true;
    // Logo: four chrome letters with a dark outline and a soft shadow on a transparent ground.
    const int w = 512, h = 256;
    const char* text = "QVST";
    std::vector<std::vector<Polyline>> strokes;
    for (int i = 0; i < 4; ++i) {
        std::vector<Polyline> letter = letterStrokes(text[i]);
        for (Polyline& line : letter)
            for (auto& pt : line) pt = {40 + i * 112 + pt[0] * 92, 50 + pt[1] * 150};
        strokes.push_back(letter);
    }
    // Brute-force nearest distance over every segment of every letter, run twice for each of the
    // 131072 pixels.
    auto distance = [&](float px, float py) {
        float d = 1e9f;
        for (const auto& letter : strokes)
            for (const Polyline& line : letter)
                for (size_t k = 0; k + 1 < line.size(); ++k)
                    d = std::min(d, segmentDistance(px, py, line[k], line[k + 1]));
        return d;
    };
    const float stroke = 15;
    Picture logo(w, h, 4);
    paintAll(logo, [&](int x, int y, float, float v, float* out) {
        float d = distance(x + 0.5f, y + 0.5f);
        // Sampling 8 pixels up and left of the pixel moves the shadow 8 pixels down and right of
        // the letters.
        float shadowD = distance(x + 0.5f - 8, y + 0.5f - 8);
        // The strokes are drawn 15 pixels either side of each centre line; the outline reaches to
        // about 20.5 and the shadow to 29.
        float fill = smoothstepf(stroke + 0.8f, stroke - 0.8f, d);
        float outline = smoothstepf(stroke + 5.5f, stroke + 4.0f, d);
        float shadow = smoothstepf(stroke + 14, stroke, shadowD) * 0.55f;
        // Chrome: sky above the middle line, a dark horizon, warm ground below.
        float t = (y - 50) / 150.0f;
        // t is 0 at the top of the letters and 1 at the bottom, switching from the sky blend to
        // the ground blend at the middle.
        Rgb chrome = t < 0.5f ? mix({0.35f, 0.55f, 0.95f}, {0.95f, 0.97f, 1.0f}, t * 2)
                              : mix({0.25f, 0.12f, 0.3f}, {1.0f, 0.7f, 0.3f}, (t - 0.5f) * 2);
        float bevel = clamp01(1 - d / stroke);
        chrome = add(chrome, scale({1, 1, 1}, 0.3f * std::pow(bevel, 4.0f)));
        Rgb c = mix({0.03f, 0.02f, 0.08f}, chrome, fill);
        // Where only outline or shadow covers a pixel, fill is 0 and the colour is the dark one,
        // so both show in that colour at their own alpha.
        float a = std::max({fill, outline, shadow});
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        out[3] = a;
        (void)v;
    });
    ok = savePng(dataDir, "qvst/qvst_logo.png", logo) && ok;

    // Copper 1 textures the letters: rainbow bands. Coppers 2..4 are the bars' gradients.
    Picture copper(256, 256, 3);
    paintAll(copper, [&](int, int, float u, float v, float* out) {
        Rgb c = hsv(v * 2 + 0.1f * std::sin(u * 6.28f), 0.7f, 0.7f + 0.3f * std::cos(v * 25));
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    });
    ok = saveJpeg(dataDir, "qvst/copper1.jpg", copper, 92) && ok;
    const Rgb hues[3] = {{1.0f, 0.25f, 0.1f}, {0.2f, 1.0f, 0.35f}, {0.35f, 0.4f, 1.0f}};
    for (int k = 0; k < 3; ++k) {
        Picture bar(16, 256, 3);
        paintAll(bar, [&](int, int, float, float v, float* out) {
            float s = std::sin(v * kPi);  // dark at both edges, bright in the middle
            Rgb c = scale(hues[k], std::pow(s, 1.5f));
            c = mix(c, {1, 1, 1}, std::pow(s, 12.0f));
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
        });
        // The three bar gradients are written as copper2 to copper4, after copper1 above.
        ok = saveJpeg(dataDir, number("qvst/copper%d.jpg", k + 2), bar, 95) && ok;
    }
    return ok;
}

Picture renderAivoSlice(int slice, int size) {
    // Coordinates: x across, y up (slice 0 at the top of the head), z front (+) to back (-).
    const float y = 0.69f - 1.38f * (slice + 0.5f) / 110.0f;
    Picture p(size, size, 1);
    const uint32_t seed = 990;
    paintAll(p, [&](int, int, float u, float v, float* out) {
        float x = (2 * u - 1) * 0.85f, z = (1 - 2 * v) * 0.95f;
        // Head: an ellipsoid; e < 1 inside.
        float e = std::sqrt(x * x / 0.56f + y * y / 0.5f + z * z / 0.8f);
        float value = 0;
        // Pixels with e at or above 1.06 stay 0 (background); the shells then go outward to
        // inward: skin from 0.985, skull from 0.92, brain below.
        if (e < 1.06f) {
            if (e > 0.985f) {
                value = 0.55f;  // skin
            } else if (e > 0.92f) {
                // The product of a rising and a falling smoothstep darkens a band inside the skull
                // by up to 0.5 between e 0.94 and 0.985.
                value = 0.9f - 0.5f * smoothstepf(0.94f, 0.97f, e) *
                                   smoothstepf(0.985f, 0.96f, e);  // skull
            } else {
                // Brain, split by the midline fissure, folded near its surface.
                float warp = 0.04f * fbm3(x * 3, y * 3, z * 3, seed, 3);
                // Dividing by 0.9 sets the brain's edge near e 0.9, with warp making the boundary
                // uneven; depth below 0 means outside it.
                float brainE = e / 0.9f + warp;
                float depth = 1 - brainE;  // 0 at the brain surface
                float fissure =
                    std::fabs(x - 0.02f * std::sin(z * 6)) < 0.012f + 0.02f * clamp01(0.4f - depth)
                        ? 1.0f
                        : 0.0f;
                float folds = fbm3(x * 9, y * 9, z * 9, seed + 1, 4);
                float sulcus =
                    smoothstepf(0.09f, 0.0f, std::fabs(folds)) * smoothstepf(0.4f, 0.05f, depth);
                float greyDepth = 0.13f + 0.07f * folds;
                float white = 0.8f + 0.08f * fbm3(x * 4, y * 4, z * 4, seed + 2, 3);
                // Grey tissue lies within 0.13 ± 0.07 of the brain's surface, white deeper; sulci
                // and the fissure then darken it toward 0.1.
                float tissue =
                    depth < 0 ? 0.15f : (depth < greyDepth ? 0.5f + 0.05f * folds : white);
                value = mixf(tissue, 0.1f, std::max(sulcus, fissure));
                // Ventricles: two curved, dark chambers either side of the middle.
                for (float side : {-1.0f, 1.0f}) {
                    float vx = (x - side * (0.12f + 0.05f * z)) / 0.07f;
                    float vy = (y - 0.05f + 0.15f * z * z) / 0.12f;
                    float vz = z / 0.45f;
                    // Each chamber is a unit sphere in coordinates stretched per axis and bent
                    // with z, placed either side of x 0.
                    if (vx * vx + vy * vy + vz * vz < 1) value = 0.1f;
                }
                // Cerebellum at the back and below: finely striped.
                float cx = x / 0.55f, cy = (y + 0.42f) / 0.22f, cz = (z + 0.45f) / 0.35f;
                float ce = cx * cx + cy * cy + cz * cz;
                // The cerebellum comes after the ventricles, so it overwrites them where they
                // overlap.
                if (ce < 1 && depth > -0.2f) {
                    float folia =
                        0.5f + 0.5f * std::sin(std::sqrt(cy * cy + cz * cz) * 40 + 3 * folds);
                    value = 0.5f + 0.3f * folia;
                }
                // This runs last, so everything outside the warped brain surface, cerebellum
                // included, becomes fluid.
                if (brainE > 1) value = 0.15f;  // fluid between brain and skull
            }
            // The grain applies to skin, skull and brain alike, with its own seed so it differs
            // from the fold fields.
            value *=
                0.92f + 0.08f * gradientNoise3(x * 40, y * 40, z * 40, seed + 7);  // scan grain
        }
        out[0] = clamp01(value);
    });
    return p;
}

bool generateAivo(const std::string& dataDir) {
    bool ok = true;
    // Files are numbered from 1 while slices are from 0; %02d pads to two digits, so the last file
    // is aivo_110.
    for (int n = 1; n <= 110; ++n)
        ok = saveJpeg(dataDir, number("aivo/aivo_%02d.jpg", n), renderAivoSlice(n - 1, 256), 90) &&
             ok;
    return ok;
}
