// The ribbon drawings (see Ribbons.h). The ribbon renderer skips the first two and last two
// segments of every stroke and needs bends to orient the ribbon, so closed outlines repeat
// their first points at the end, and every line has at least a slight curve.
#include "tools/gen/Ribbons.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Single-precision pi, shared by all the curve lambdas below.
constexpr float kPi = 3.14159265f;

// A closed outline of `points` samples of f(t), t in [0, 1), with the first three samples
// repeated so that the drawn part closes the loop.
RibbonStroke closedStroke(int points, const std::function<std::array<float, 2>(float)>& f) {
    // Samples t = i / points, so t never reaches 1 and the start point is not sampled twice; the
    // first three samples are then appended. A 40-point outline thus yields 43 points, and its
    // last three retrace the first three.
    RibbonStroke s;
    for (int i = 0; i < points; ++i) s.push_back(f(static_cast<float>(i) / points));
    for (int i = 0; i < 3; ++i) s.push_back(s[i]);
    return s;
}

// An open line of f(t), t in [0, 1], padded by two samples beyond each end (not drawn).
RibbonStroke openStroke(int points, const std::function<std::array<float, 2>(float)>& f) {
    // i runs from -2 to points + 1, so a 30-point line yields 34 points with t from -2/29 to
    // 31/29. The curve functions must therefore accept t slightly outside [0, 1]. Callers pass 20
    // points or more, which keeps points - 1 above zero.
    RibbonStroke s;
    const float step = 1.0f / (points - 1);
    for (int i = -2; i < points + 2; ++i) s.push_back(f(i * step));
    return s;
}

// Point at angle `a` (radians, counter-clockwise from +x) and radius `r` about (cx, cy).
std::array<float, 2> polar(float cx, float cy, float r, float a) {
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

// Ellipse with radii rx and ry as a closed stroke; the default 48 samples give 51 points.
RibbonStroke circle(float cx, float cy, float rx, float ry, int points = 48) {
    return closedStroke(points, [=](float t) {
        return std::array<float, 2>{cx + rx * std::cos(2 * kPi * t),
                                    cy + ry * std::sin(2 * kPi * t)};
    });
}

// Set 0 figures: files 0 to 3 pick a shape, and any other file value falls through to the wobbling
// rings.
RibbonDrawing geometric(int file) {
    RibbonDrawing d;
    switch (file) {
        case 0:  // rosette: six petals round a centre
            for (int k = 0; k < 6; ++k) {
                // Each petal is an ellipse centred 0.45 out on the x axis (x from 0.03 to 0.87, y
                // within ±0.16). It is turned by k * 60 degrees and squashed to 0.95 in y.
                float a0 = k * kPi / 3;
                d.push_back(closedStroke(40, [=](float t) {
                    float a = 2 * kPi * t;
                    float x = 0.45f + 0.42f * std::cos(a), y = 0.16f * std::sin(a);
                    return std::array<float, 2>{x * std::cos(a0) - y * std::sin(a0) * 1.0f,
                                                (x * std::sin(a0) + y * std::cos(a0)) * 0.95f};
                }));
            }
            d.push_back(circle(0, 0, 0.14f, 0.14f, 24));
            break;
        case 1:  // two spiral arms
            for (int k = 0; k < 2; ++k)
                d.push_back(openStroke(120, [=](float t) {
                    // Two full turns as t goes from 0 to 1, while the radius grows from 0.05 to
                    // 0.9; the second arm starts half a turn round. The padding sample at t =
                    // -2/119 still has a positive radius of about 0.036.
                    float a = t * 4 * kPi + k * kPi;
                    return polar(0, 0, 0.05f + 0.85f * t, a);
                }));
            break;
        case 2:  // rounded star and its halo
            d.push_back(closedStroke(100, [](float t) {
                float a = 2 * kPi * t;
                // The radius swings between 0.25 and 0.85 five times a turn; the quarter-turn
                // offset puts the lobe at a = 0 straight up.
                return polar(0, 0, 0.55f + 0.3f * std::cos(5 * a), a + kPi / 2);
            }));
            d.push_back(circle(0, 0, 0.95f, 0.92f, 64));
            break;
        case 3:  // heart
            d.push_back(closedStroke(90, [](float t) {
                float a = 2 * kPi * t;
                // The heart curve spans ±16 in x and reaches down to y = -17 at a = π. Dividing by
                // 18 and lifting by 0.1 puts the bottom tip near y = -0.84.
                float x = 16 * std::pow(std::sin(a), 3.0f);
                float y =
                    13 * std::cos(a) - 5 * std::cos(2 * a) - 2 * std::cos(3 * a) - std::cos(4 * a);
                return std::array<float, 2>{x / 18, y / 18 + 0.1f};
            }));
            break;
        default:  // wobbling rings
            // Radii are 0.22, 0.44, 0.66 and 0.88, each wobbling by 0.04 with 4 to 7 lobes. Larger
            // rings get more samples (56 to 104 before the three repeats).
            for (int k = 1; k <= 4; ++k)
                d.push_back(closedStroke(40 + 16 * k, [=](float t) {
                    float a = 2 * kPi * t;
                    return polar(0, 0, 0.22f * k + 0.04f * std::sin(a * (3 + k)), a);
                }));
            break;
    }
    return d;
}

// Set 1 drawings: files 0 to 2 pick a shape, and any other value draws the butterfly.
RibbonDrawing doodle(int file) {
    RibbonDrawing d;
    switch (file) {
        case 0:  // face
            d.push_back(circle(0, 0, 0.8f, 0.9f, 64));
            d.push_back(circle(-0.3f, 0.25f, 0.12f, 0.16f, 20));
            d.push_back(circle(0.3f, 0.25f, 0.12f, 0.16f, 20));
            d.push_back(openStroke(30, [](float t) {
                // The mouth arc runs from 1.15π to 1.85π, where sine is negative, so it bows
                // downwards into a smile whose lowest point is at y = -0.45.
                float a = kPi * (1.15f + 0.7f * t);
                return std::array<float, 2>{0.45f * std::cos(a), -0.05f + 0.4f * std::sin(a)};
            }));
            break;
        case 1:  // fish with an eye and bubbles
            d.push_back(closedStroke(90, [](float t) {
                float a = 2 * kPi * t;
                float x = 0.7f * std::cos(a) - 0.25f * std::pow(std::sin(a), 2.0f);
                float y = 0.4f * std::sin(a) * std::cos(a * 0.5f);
                return std::array<float, 2>{x, y};
            }));
            // Tail loop centred at x = -0.78, reaching from -1.0 to -0.56 in x and ±0.3 in y.
            d.push_back(closedStroke(40, [](float t) {
                float a = 2 * kPi * t;
                return std::array<float, 2>{-0.78f - 0.22f * std::cos(a), 0.3f * std::sin(a)};
            }));
            d.push_back(circle(0.4f, 0.1f, 0.06f, 0.06f, 16));
            // Three bubbles rise and grow to the right: centres (0.85, 0.3), (0.9, 0.52) and
            // (0.95, 0.74), with radii 0.04, 0.06 and 0.08.
            for (int k = 0; k < 3; ++k)
                d.push_back(circle(0.85f + 0.05f * k, 0.3f + 0.22f * k, 0.04f + 0.02f * k,
                                   0.04f + 0.02f * k, 16));
            break;
        case 2:  // sun with curling rays
            d.push_back(circle(0, 0, 0.3f, 0.3f, 40));
            // Ten rays 36 degrees apart, each running from radius 0.38 to 0.88 while its angle
            // swings up to 0.35 radians off the spoke.
            for (int k = 0; k < 10; ++k) {
                float a0 = 2 * kPi * k / 10;
                d.push_back(openStroke(24, [=](float t) {
                    float r = 0.38f + 0.5f * t;
                    return polar(0, 0, r, a0 + 0.35f * std::sin(t * kPi * 1.5f));
                }));
            }
            break;
        default:  // butterfly
            // The two wings mirror each other through `side`. fabs(cos) keeps each wing on its own
            // side of x = 0, and the 0.05 shift holds it clear of the centre line.
            for (int side = -1; side <= 1; side += 2)
                d.push_back(closedStroke(80, [=](float t) {
                    float a = 2 * kPi * t;
                    float r =
                        0.2f + 0.6f * std::fabs(std::sin(a)) * (0.8f + 0.2f * std::cos(2 * a));
                    return std::array<float, 2>{
                        side * r * std::fabs(std::cos(a)) * 1.1f + side * 0.05f,
                        r * std::sin(a) * 0.9f};
                }));
            // Body: a thin upright ellipse 0.05 wide and 0.5 high, centred at y = -0.05.
            d.push_back(closedStroke(30, [](float t) {
                float a = 2 * kPi * t;
                return std::array<float, 2>{0.05f * std::cos(a), 0.5f * std::sin(a) - 0.05f};
            }));
            // Antennae curve outwards and up from (±0.05, 0.45) to (±0.35, 0.7).
            for (int side = -1; side <= 1; side += 2)
                d.push_back(openStroke(20, [=](float t) {
                    return std::array<float, 2>{side * (0.05f + 0.3f * t),
                                                0.45f + 0.4f * t - 0.15f * t * t};
                }));
            break;
    }
    return d;
}

}  // namespace

// Five geometric figures in set 0 and four doodles in set 1. These counts bound ribbonDrawing and
// the files generateRibbons writes.
std::vector<int> ribbonSetSizes() {
    return {5, 4};
}

RibbonDrawing ribbonDrawing(int set, int file) {
    const std::vector<int> sizes = ribbonSetSizes();
    // An out-of-range set or file gives an empty drawing, which encodeRibbon refuses.
    if (set < 0 || set >= static_cast<int>(sizes.size()) || file < 0 || file >= sizes[set])
        return {};
    return set == 0 ? geometric(file) : doodle(file);
}

bool generateRibbons(const std::string& dataDir) {
    bool ok = true;
    const std::vector<int> sizes = ribbonSetSizes();
    for (int set = 0; set < static_cast<int>(sizes.size()); ++set)
        for (int file = 0; file < sizes[set]; ++file) {
            char name[96];
            std::snprintf(name, sizeof name, "/ribbonset%d/ribbon%d.dat", set + 1, file + 1);
            // Files are numbered from 1, so set 0 file 0 becomes ribbonset1/ribbon1.dat. The write
            // comes before `&& ok`, so every file is attempted after a failure while ok keeps the
            // failure.
            ok = writeRibbon(dataDir + name, ribbonDrawing(set, file)) && ok;
        }
    return ok;
}
