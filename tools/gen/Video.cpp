// The show's video (see Video.h): four scenes of 16 s, each fading into the next over one
// second. Per-pixel quantities that do not change over time (radius, angle) are kept in
// tables, and sines and colour ramps are looked up, so a frame costs a few milliseconds.
#include "tools/gen/Video.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/gen/GenCommon.h"
#include "tools/gen/VideoWriter.h"

namespace {

// Produces the show's video file. generateVideo opens a VideoWriter, asks VideoRenderer::render
// for a packed 8-bit RGB frame at time i / kVideoFps for each frame, passes it to addFrame, and
// ends with finish. render calls prepare, which rebuilds the per-pixel coordinate tables only when
// the frame size changes. It then calls renderScene, which fills frameA, and frameB during a fade,
// with float colours that are blended and rounded to bytes. renderScene reads the tables without
// checking them, so prepare must run first for the same size.
constexpr int kTex = 256;
constexpr float kPi = 3.14159265f;
constexpr double kSceneSeconds = 16.0;
constexpr double kFadeSeconds = 1.0;
constexpr int kSinSize = 4096;
constexpr int kRamp = 512;

struct SinTable {
    std::array<float, kSinSize> v;
    SinTable() {
        for (int i = 0; i < kSinSize; ++i) v[i] = std::sin(2 * kPi * i / kSinSize);
    }
    // Scales x from radians to a table index and takes the sample at or below it, so the step is
    // 2π/4096. Masking with kSinSize - 1 wraps negative and multi-turn indices because the size is
    // a power of two: x = -0.001 gives floor(-0.65) = -1, and -1 & 4095 = 4095, the last entry.
    float sin(float x) const {
        return v[static_cast<int>(std::floor(x * (kSinSize / (2 * kPi)))) & (kSinSize - 1)];
    }
    // A quarter-turn shift reuses the sine table.
    float cos(float x) const { return sin(x + kPi / 2); }
};

// Function-local static: the table is built on the first call and shared by every scene
// afterwards.
const SinTable& sines() {
    static const SinTable table;
    return table;
}

float fract(float x) {
    return x - std::floor(x);
}

// A colour ramp sampled for t in 0..1 (wrapping).
using Ramp = std::array<Rgb, kRamp>;
// The mask also catches fract returning exactly 1.0f after rounding, which would otherwise index
// one past the end; t = 1.25 gives 0.25 * 512 = index 128.
const Rgb& rampAt(const Ramp& ramp, float t) {
    return ramp[static_cast<int>(fract(t) * kRamp) & (kRamp - 1)];
}

}  // namespace

struct VideoRenderer::Tables {
    int width = 0, height = 0;
    std::vector<float> x, y, radius, angle;  // per pixel, angle in turns
};

// Builds a 256×256 noise tile with coordinates spanning 0..8 across it, mapped to 0.5 + 0.6·noise
// and clamped to 0..1.
VideoRenderer::VideoRenderer() : texture(kTex * kTex) {
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x)
            texture[y * kTex + x] =
                clamp01(0.5f + 0.6f * fbm2(x * 8.0f / kTex, y * 8.0f / kTex, 1234, 5, 0.55f, 8, 8));
}

VideoRenderer::~VideoRenderer() = default;

// Bilinear sample that repeats every unit in u and v. The neighbour index wraps, so tile edges
// join: u = 0.999 gives x = 255.74, x0 = 255, x1 = 0, tx = 0.74.
float VideoRenderer::tex(float u, float v) const {
    float x = u * kTex, y = v * kTex;
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx) & (kTex - 1), y0 = static_cast<int>(fy) & (kTex - 1);
    int x1 = (x0 + 1) & (kTex - 1), y1 = (y0 + 1) & (kTex - 1);
    float tx = x - fx, ty = y - fy;
    const float* t = texture.data();
    return mixf(mixf(t[y0 * kTex + x0], t[y0 * kTex + x1], tx),
                mixf(t[y1 * kTex + x0], t[y1 * kTex + x1], tx), ty);
}

// Pixel centres map to x in ±aspect and y from +1 at the top to −1 at the bottom. For 640×360, px
// = 0 gives (0.5/640·2 − 1)·1.778 ≈ −1.776. atan2 divided by 2π gives an angle in −0.5..0.5 turns.
void VideoRenderer::prepare(int width, int height) const {
    if (tables && tables->width == width && tables->height == height) return;
    tables = std::make_unique<Tables>();
    Tables& tb = *tables;
    tb.width = width, tb.height = height;
    const size_t n = size_t(width) * height;
    tb.x.resize(n), tb.y.resize(n), tb.radius.resize(n), tb.angle.resize(n);
    const float aspect = static_cast<float>(width) / height;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            size_t i = size_t(py) * width + px;
            float x = ((px + 0.5f) / width * 2 - 1) * aspect, y = 1 - (py + 0.5f) / height * 2;
            tb.x[i] = x, tb.y[i] = y;
            tb.radius[i] = std::sqrt(x * x + y * y);
            tb.angle[i] = std::atan2(y, x) / (2 * kPi);
        }
}

// index is taken modulo 4, so the scene after the fourth is the plasma again; out is resized to
// the table size.
void VideoRenderer::renderScene(int index, float t, std::vector<Rgb>& out) const {
    const Tables& tb = *tables;
    const SinTable& s = sines();
    const int w = tb.width, h = tb.height;
    out.resize(size_t(w) * h);
    switch (index % 4) {
        case 0: {  // plasma: sines over rows, columns, diagonals and a wandering centre
            // The ramp depends on t, so it is rebuilt for every frame.
            Ramp ramp;
            for (int i = 0; i < kRamp; ++i) {
                float v = 2.0f * i / kRamp - 1.0f;
                ramp[i] = {0.5f + 0.5f * std::sin(kPi * v * 2 + t * 0.2f),
                           0.5f + 0.5f * std::sin(kPi * v * 2 + 2.1f + t * 0.13f),
                           0.5f + 0.5f * std::sin(kPi * v * 2 + 4.2f)};
            }
            // The diagonal wave sin(6x + 0.7t + 6y) is split by the angle-addition identity into
            // column terms colS/colC and row terms rowS/rowC, so the inner loop needs no extra
            // lookup for it.
            std::vector<float> colA(w), colS(w), colC(w);
            for (int px = 0; px < w; ++px) {
                float x = tb.x[px];
                colA[px] = s.sin(x * 9 + t);
                colS[px] = s.sin(x * 6 + 0.7f * t);
                colC[px] = s.cos(x * 6 + 0.7f * t);
            }
            const float cx = 0.5f * std::sin(t * 0.31f), cy = 0.5f * std::cos(t * 0.43f);
            for (int py = 0; py < h; ++py) {
                // y is the same across a row, so it is read from the row's first pixel.
                float y = tb.y[size_t(py) * w];
                float rowA = s.sin(y * 7 - t * 1.3f), rowS = s.sin(y * 6), rowC = s.cos(y * 6);
                for (int px = 0; px < w; ++px) {
                    size_t i = size_t(py) * w + px;
                    float dx = tb.x[i] + cx, dy = y + cy;
                    float v = colA[px] + rowA + colS[px] * rowC + colC[px] * rowS +
                              s.sin(std::sqrt(dx * dx + dy * dy) * 12 - t * 2);
                    // v is a sum of five sines, so it lies in −5..5 and the index can fall outside
                    // the ramp; the clamp bounds it. v = 0 gives 256, and v = 4 gives 512, clamped
                    // to 511.
                    out[i] = ramp[std::clamp(static_cast<int>((v * 0.25f + 1) * 0.5f * kRamp), 0,
                                             kRamp - 1)];
                }
            }
            break;
        }
        case 1: {  // tunnel: texture mapped on a cylinder, flying forward and turning
            Ramp ramp;
            for (int i = 0; i < kRamp; ++i)
                ramp[i] = hsv(0.55f + 0.2f * i / kRamp + 0.03f * std::sin(t * 0.2f), 0.7f,
                              0.2f + 0.8f * i / kRamp);
            // cos⁸ gives eight narrow bright bands per turn, at most 0.6 bright.
            std::array<float, 1024> stripes;
            for (int i = 0; i < 1024; ++i)
                stripes[i] =
                    std::pow(0.5f + 0.5f * std::cos(2 * kPi * 8 * i / 1024.0f), 8.0f) * 0.6f;
            for (size_t i = 0; i < out.size(); ++i) {
                // The offset avoids dividing by zero at the centre pixel. depth grows towards the
                // centre and with t, so the walls stream towards the viewer.
                float r = tb.radius[i] + 1e-4f;
                float depth = 0.35f / r + t * 0.8f;
                float angle = tb.angle[i] + t * 0.05f + 0.1f * s.sin(depth * 0.5f + t * 0.3f);
                // angle · 2 wraps the texture twice around the cylinder.
                float n = tex(angle * 2, depth * 0.5f);
                float rings = 0.5f + 0.5f * s.cos(depth * 4 * kPi);
                float stripe = stripes[static_cast<int>(fract(angle) * 1024) & 1023] * rings;
                Rgb c = ramp[std::clamp(static_cast<int>(n * kRamp), 0, kRamp - 1)];
                // Full brightness from r = 0.625 outwards, so the far centre fades into darkness.
                float fog = clamp01(r * 1.6f) * (0.6f + 0.4f * rings);
                out[i] = {(c.r + stripe) * fog, (c.g + 0.8f * stripe) * fog,
                          (c.b + 0.5f * stripe) * fog};
            }
            break;
        }
        case 2: {  // glowing blobs drifting on Lissajous paths
            float bx[7], by[7];
            for (int k = 0; k < 7; ++k) {
                bx[k] = 0.9f * std::sin(t * (0.3f + 0.07f * k) + k * 1.7f);
                by[k] = 0.65f * std::cos(t * (0.25f + 0.05f * k) + k * 2.3f);
            }
            Ramp hues;
            for (int i = 0; i < kRamp; ++i) hues[i] = hsv(static_cast<float>(i) / kRamp, 0.75f, 1);
            for (size_t i = 0; i < out.size(); ++i) {
                float x = tb.x[i], y = tb.y[i];
                float field = 0, hueSum = 0;
                for (int k = 0; k < 7; ++k) {
                    // Inverse-square falloff, with an offset that keeps the value finite at a
                    // blob's centre. A distance of 0.2 from one blob gives 0.06 / 0.04 = 1.5.
                    float f =
                        0.06f / ((x - bx[k]) * (x - bx[k]) + (y - by[k]) * (y - by[k]) + 1e-4f);
                    field += f;
                    hueSum += f * (k / 7.0f);
                }
                // hueSum / field is the average of k/7 weighted by field strength, so the colour
                // follows the nearest blob.
                const Rgb& hue = rampAt(hues, hueSum / field + t * 0.02f);
                // For a lone blob the body edge lies between distances √(0.06/1.3) ≈ 0.21 and
                // √(0.06/0.9) ≈ 0.26.
                float body = smoothstepf(0.9f, 1.3f, field);
                float glow = clamp01(field * 0.5f) * 0.7f;
                float white = smoothstepf(3.0f, 8.0f, field);
                Rgb inner = mix(hue, {1, 1, 1}, white);
                // A dark blue ground that brightens towards the bottom, under the glow.
                Rgb ground = {0.02f, 0.03f + 0.04f * (1 - y), 0.12f + 0.1f * (1 - y)};
                Rgb outer = add(ground, scale(hue, glow));
                out[i] = {mixf(outer.r, inner.r, body), mixf(outer.g, inner.g, body),
                          mixf(outer.b, inner.b, body)};
            }
            break;
        }
        default: {  // kaleidoscope: flowing noise folded into eight mirrored sectors, turning
            Ramp ramp;
            for (int i = 0; i < kRamp; ++i) {
                float f = static_cast<float>(i) / kRamp;
                Rgb c = cosinePalette(f * 1.5f + t * 0.05f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                                      {1, 1, 1}, {0.0f, 0.33f, 0.67f});
                float edges = std::pow(std::fabs(std::sin(f * 18)), 20.0f) * 0.5f;
                ramp[i] = {c.r * 0.8f + edges, c.g * 0.8f + edges, c.b * 0.8f + edges};
            }
            const float sector = 1.0f / 8;
            for (size_t i = 0; i < out.size(); ++i) {
                float r = tb.radius[i];
                float a = tb.angle[i] + t * 0.024f;
                // Folds the angle into one mirrored half-sector and converts turns to radians,
                // 0..π/8. a = 0.2 turns gives a/sector = 1.6, fraction 0.6, |0.1| · 0.125 · 2π ≈
                // 0.079 rad.
                a = std::fabs((a / sector - std::floor(a / sector)) - 0.5f) * sector * 2 * kPi;
                float u = r * s.cos(a) * 0.6f + t * 0.05f, v = r * s.sin(a) * 0.6f - t * 0.03f;
                float f = tex(u, v) * 0.7f + tex(v * 2 + 0.3f, u * 2 + t * 0.02f) * 0.3f;
                const Rgb& c = ramp[std::clamp(static_cast<int>(f * kRamp), 0, kRamp - 1)];
                float vign = smoothstepf(1.5f, 0.9f, r) * 0.8f + 0.2f;
                out[i] = scale(c, vign);
            }
            break;
        }
    }
}

void VideoRenderer::render(double t, int width, int height, unsigned char* rgb) const {
    prepare(width, height);
    // At t = 15.25, local = 15.25 > 15, so fade = 0.25, smoothed to 0.25² · 2.5 ≈ 0.156.
    const int current = static_cast<int>(t / kSceneSeconds);
    const double local = t - current * kSceneSeconds;
    // The last second of a scene fades into the next one.
    float fade = local > kSceneSeconds - kFadeSeconds
                     ? static_cast<float>((local - (kSceneSeconds - kFadeSeconds)) / kFadeSeconds)
                     : 0.0f;
    // The smoothstep curve makes the crossfade ease in and out instead of changing at a constant
    // rate.
    fade = fade * fade * (3 - 2 * fade);
    const float ft = static_cast<float>(t);
    // Both scenes get the absolute time, so the incoming scene is already in motion when it
    // appears.
    renderScene(current, ft, frameA);
    // frameB is rendered only during the fade; otherwise it is not read below.
    if (fade > 0) renderScene(current + 1, ft, frameB);
    for (size_t i = 0; i < frameA.size(); ++i) {
        Rgb c = fade > 0 ? mix(frameA[i], frameB[i], fade) : frameA[i];
        // Clamping to 0..1 and adding 0.5 before truncation rounds each channel to the nearest
        // byte.
        rgb[3 * i] = static_cast<unsigned char>(clamp01(c.r) * 255 + 0.5f);
        rgb[3 * i + 1] = static_cast<unsigned char>(clamp01(c.g) * 255 + 0.5f);
        rgb[3 * i + 2] = static_cast<unsigned char>(clamp01(c.b) * 255 + 0.5f);
    }
}

// Returns false if the file cannot be opened or any frame fails to write; otherwise returns the
// result of finish.
bool generateVideo(const std::string& dataDir) {
    VideoRenderer renderer;
    VideoWriter writer;
    if (!writer.open(dataDir + "/video/video1.avi", kVideoWidth, kVideoHeight, kVideoFps))
        return false;
    std::vector<unsigned char> frame(size_t(kVideoWidth) * kVideoHeight * 3);
    for (int i = 0; i < kVideoSeconds * kVideoFps; ++i) {
        renderer.render(static_cast<double>(i) / kVideoFps, kVideoWidth, kVideoHeight,
                        frame.data());
        if (!writer.addFrame(frame.data())) return false;
    }
    return writer.finish();
}
