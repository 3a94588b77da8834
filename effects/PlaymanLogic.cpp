// Playman's background choice, camera flights and totem rings. Pure logic, main thread.
#include "effects/PlaymanLogic.h"

#include <cmath>

namespace {

// Every angle here uses this rounded value, so a full turn is 6.283184.
constexpr double kPi = 3.141592;

void set3(double (&v)[3], double a, double b, double c) {
    v[0] = a;
    v[1] = b;
    v[2] = c;
}

// The six rings of a totem from the bottom: segments, height above the base, phase of the swell.
struct RingShape {
    int segments;
    double height;
    double phase;
};
// Phases step by kPi / 5 from 0 to kPi, so neighbouring rings swell out of step; heights rise by
// 60 up to 240, then by 80 to the top ring.
constexpr RingShape kRingShapes[6] = {{10, 0, 0},           {12, 60, 0.6283184},
                                      {11, 120, 1.2566368}, {7, 180, 1.8849552},
                                      {10, 240, 2.5132736}, {10, 320, 3.141592}};

constexpr double kStackSpacing = 220;  // between totems across and in depth
constexpr double kLevelSpacing = 380;  // between the totem levels
constexpr double kRingRadius = 50;     // before the swell
constexpr double kSwell = 30;          // the radius swings by this much
constexpr double kHalfHeight = 15;     // of a ring

}  // namespace

// C++ keeps the sign of the remainder, so a negative odd sum gives -1, still nonzero: -3 is white
// too.
bool playmanWhite(int64_t invertSum) {
    return invertSum % 2 != 0;
}

PlaymanCamera playmanCamera(int64_t camSum, double t) {
    PlaymanCamera cam;
    // Truncating remainder: 5 gives flight 2, while -4 gives -1 and falls to the default.
    const int64_t c = camSum % 3;
    const double p = kPi * t;
    switch (c) {
        case 0:
            set3(cam.eye, 25 * std::sin(p), 50 * std::sin(0.95 * p) + 30, 25 * std::sin(1.25 * p));
            set3(cam.centre, 35 * std::sin(0.85 * p) - 50, 120 * std::sin(1.55 * p),
                 50 * std::sin(2.5 * p) - 200);
            set3(cam.up, std::cos(p), std::sin(p), std::sin(p / 4));
            break;
        case 1:
            // Flights 1 and 2 circle the origin, radius 125 at angle 2p and radius 500 at 4p,
            // bobbing in height while looking at the centre.
            set3(cam.eye, 125 * std::sin(2 * p), 100 * std::sin(p / 4), 125 * std::cos(2 * p));
            set3(cam.centre, 0, 0, 0);
            set3(cam.up, std::sin(p / 4), std::sin(p / 2), std::cos(p / 4));
            break;
        case 2:
            set3(cam.eye, 500 * std::sin(4 * p), 400 * std::sin(p / 2), 500 * std::cos(4 * p));
            set3(cam.centre, 0, 0, 0);
            set3(cam.up, 0, 1, 0);
            break;
        default:
            return cam;  // a negative remainder: no camera
    }
    cam.set = true;
    return cam;
}

std::vector<PlaymanRing> playmanRings(double t) {
    std::vector<PlaymanRing> rings;
    // 4 x 4 x 3 stacks of six rings is 288.
    rings.reserve(4 * 4 * 3 * 6);
    for (int i = -2; i <= 1; ++i) {
        for (int j = -2; j <= 1; ++j) {
            for (int k = 0; k <= 2; ++k) {
                for (const RingShape& shape : kRingShapes) {
                    PlaymanRing ring;
                    ring.segments = shape.segments;
                    // i from -2 to 1 puts stacks at x -440, -220, 0 and 220; k puts them at z 0,
                    // -220 and -440; j stacks levels 380 apart from -760.
                    ring.x = kStackSpacing * i;
                    ring.y = kLevelSpacing * j + shape.height;
                    ring.z = -kStackSpacing * k;
                    // The radius swings between 20 and 80; at t = 0, j = 0 and phase 0 the swell
                    // is 0 and the radius 50.
                    const double swell = kSwell * std::sin(4 * kPi * t + 0.25 * j + shape.phase);
                    ring.radius = swell + kRingRadius;
                    rings.push_back(ring);
                }
            }
        }
    }
    return rings;
}

void appendRingQuads(const PlaymanRing& ring, double startAngle, std::vector<PlaymanVertex>& out) {
    const int n = ring.segments;
    const double d = ring.radius;
    const double bottom = ring.y - kHalfHeight, top = ring.y + kHalfHeight;
    for (int s = 0; s < n; ++s) {
        // Segment s spans 2 kPi s / n to 2 kPi (s + 1) / n, turned by startAngle; ten segments are
        // 0.6283184 apart, and zero segments add nothing.
        const double a0 = startAngle + 2 * kPi * s / n;
        const double a1 = startAngle + 2 * kPi * (s + 1) / n;
        const double x0 = ring.x + d * std::sin(a0), z0 = ring.z + d * std::cos(a0);
        const double x1 = ring.x + d * std::sin(a1), z1 = ring.z + d * std::cos(a1);
        // Corners go bottom then top, so s runs 0 to 1 across the segment and t is 0 at the bottom
        // and 1 at the top.
        out.push_back({0, 0, x0, bottom, z0});
        out.push_back({1, 0, x1, bottom, z1});
        out.push_back({1, 1, x1, top, z1});
        out.push_back({0, 1, x0, top, z0});
    }
}
