// The Deepness scene's numbers (see DeepnessLogic.h). Angles use 3.141592 for pi; conversions to
// integers truncate toward zero and "mod" is the remainder of truncating division. Pure.
#include "effects/DeepnessLogic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/ParamBlock.h"

namespace {

constexpr double kPi = 3.141592;
constexpr double kTwoPi = 6.283184;

// trunc toward zero, held inside the range of long long (a huge integral must not overflow).
long long truncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.0e18) return LLONG_MAX;
    if (v <= -9.0e18) return LLONG_MIN;
    return static_cast<long long>(v);
}

// Truncates first, then clamps to int, so 3e9 gives INT_MAX and -3e9 gives INT_MIN.
int truncateToInt(double v) {
    const long long t = truncate(v);
    return static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX));
}

double square(double v) {
    return v * v;
}

}  // namespace

// Reads the scene's numbers from fixed slots. For example, slot 13's double2 = 3000 gives m = 6
// and o = trunc(20) = 20, while m = 0.25 gives o = -3. With double1 = 0 and slider1 = 0 the field
// of view is 50.
DeepnessInputs readDeepnessInputs(const ParamBlock& block) {
    DeepnessInputs in;
    in.timer = truncateToInt(block.slots[10].double2);
    in.stage = block.slots[11].count;
    in.m = 0.002 * block.slots[13].double2;
    in.o = truncateToInt((in.m - 1) * 4);
    in.fov = static_cast<float>(50 - 0.01 * block.slots[19].double1 + 3 * block.slots[19].slider1);
    return in;
}

// A linear congruential generator whose draws take bits 16..30 of the state, so each draw is
// 0..32767. Each ring uses two draws in a fixed order, offset first, so the same seed always gives
// the same rings. Offset falls in [-1, 0.9998] and threshold in [0, 9.999].
void fillBoxSeeds(BoxSeed seeds[kDeepnessRings], unsigned seed) {
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    for (int i = 0; i < kDeepnessRings; ++i) {
        seeds[i].offset = static_cast<float>(next() % 10000) / 5000 - 1;
        seeds[i].threshold = static_cast<float>(next() % 10000) / 1000;
    }
}

// Only (2s) mod 16 is used, so s = 8 acts as s = 0, odd s falls to the default, and negative s
// gives a negative remainder and no stretch. With slider1 = 1, w = 100: p(0.003) = 1.9 and q =
// 0.8. With slider1 = 0 every axis is 1.
BoxStretch boxStretch(int s, double slider1) {
    const double w = 100 * slider1;
    const auto p = [w](double k) { return 1 + 10 * square(k * w); };
    const double q = 1 - 0.002 * w;
    switch ((2 * static_cast<long long>(s)) % 16) {
        case 0:
            return {q, q, p(0.003)};
        case 4:
            return {q, p(0.003), q};
        case 8:
            return {p(0.003), q, q};
        case 12:
            return {p(0.0015), p(0.0015), q};
        default:
            return {1, 1, 1};
    }
}

// With scope on, the radius follows the audio band alone. Otherwise r peaks at ring 15 (i = 0
// gives 0, i = 20 gives 10), and r = 15 gives r0 ≈ 782.8. Negative stages give a remainder of 0 or
// less and take the plain tunnel.
double ringRadius(int i, double timer, double stage, bool scope, double scopeGain, float band) {
    if (scope) return 150 + 20 * scopeGain * band;
    const int r = 15 - std::abs(15 - i);
    const double r0 = std::pow(r, 5) / 1200 + 150;
    const double tunnel = std::abs(1000 * std::tan(0.0001 * timer - 0.05 * i));
    switch (truncate(stage) % 4) {
        case 1:
            return 150 + (tunnel + 300 * std::sin(-2.1547 * i + 0.00003262 * timer)) *
                             (0.5 + 0.5 * std::sin(0.0002 * timer));
        case 2:
            return r0;
        case 3:
            return 2 * r0 + 1;
        default:
            return 150 + tunnel;  // 0 and negative stages
    }
}

// Ranges over 0..12, with a period of 64 in m.
float boxWave(double m) {
    return static_cast<float>(6 + 6 * std::sin(m * kPi / 32));
}

// u is 0 whenever the wave has reached the seed's threshold, so such rings do not twist. Between o
// = 128 and 448 the factor rises from about 0.1 to about 1 times u·offset. For example, m = 72
// gives (288 - 128) / 320 = 0.5, for a total of 0.55.
double ringTwist(const BoxSeed& seed, float wave, double m, int o) {
    const double u = std::min(0.0, static_cast<double>(wave - seed.threshold));
    if (o < 128) return 0.1 * u * seed.offset;
    if (o < 448) return 0.1 * u * seed.offset + ((4 * m - 128) / 320) * 0.9 * u * seed.offset;
    return u * seed.offset;
}

// Stage 0 gives g = 0: 45° about (0, 0, 0.32). Stage 1 gives g = 1: -67.5° about (1, 0, 0.32).
// Stage 5 gives g = 2: 90° about (0, 1, 0.32). Truncation maps stages -6..-3 to g = 0 as well, and
// only stages at or below -7 leave the rotation inactive. The 0.32 keeps the axis from ever being
// zero.
SceneRotation stageRotation(double stage) {
    const long long g = truncate((stage + 3) / 4) % 8;
    SceneRotation r;
    if (g < 0) return r;
    r.active = true;
    r.degrees = (22.5 * g + 45) * (g % 2 == 1 ? -1 : 1);
    r.x = static_cast<double>(g % 2);
    r.y = static_cast<double>((g / 2) % 3);
    r.z = static_cast<double>((g / 4) % 4) + 0.32;
    return r;
}

// Stages 0 and 1 (and -1, since -0.5 truncates to 0) spin at 22.5·m about -z. Stages 4 and 5 spin
// at 45·m about +z. Every other remainder, negatives included, tilts the axis at 11.25·m.
SceneRotation stageSpin(double stage, double m) {
    SceneRotation r;
    r.active = true;
    switch (truncate(stage / 2) % 4) {
        case 0:
            r.degrees = 22.5 * m;
            r.z = -1;
            break;
        case 2:
            r.degrees = 45 * m;
            r.z = 1;
            break;
        default:
            r.degrees = 11.25 * m;
            r.x = 1;
            r.y = 0.5;
            break;
    }
    return r;
}

// p = (m/32)² · 2000. At m = 16, p = 500, which puts cannon 1 at 1500 and cannon 2 at -3500. At m
// = 32, p = 2000, which puts them at 0 and -2000, the positions they hold once o passes 128.
CannonPlacement cannonPlacement(double m, int o) {
    const double p = square(4 * m / 128) * 2000;
    CannonPlacement c;
    c.cannon1Moved = o <= 128;
    c.cannon1Z = c.cannon1Moved ? 2000 - p : 0;
    c.cannon2Z = o <= 128 ? p - 4000 : -2000;
    return c;
}

// For example, integral 10500 gives 10 and a scale of 0.025. Negative integrals give negative
// remainders and a scale of 1.
float burnScale(double integral) {
    switch (truncate(0.001 * integral) % 16) {
        case 10:
            return 0.025f;
        case 12:
            return 2;
        case 13:
            return 4;
        default:
            return 1;  // 11 and every other value
    }
}

// Appends 120 additive tubes: each of the 3 × 20 tubes twice, once in a group below z = -2200 and
// once mirrored above z = 200. With f = 1, alpha reaches 0 or less once c ≥ 0.25, and the batched
// draw then drops the tube. A small f such as 0.025 drives alpha far below 0 for most c.
void burnRingTubes(double m, float f, std::vector<TubeSpec>& out) {
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 20; ++i) {
            const float c = static_cast<float>(0.5 + 0.5 * std::sin(kPi * (m + 0.066 * i)) *
                                                         std::cos(kPi * (m + 0.05 * i) / 2));
            TubeSpec t;
            t.n = 12;
            t.alpha = 1 - 4 * c / f;
            t.radius = static_cast<float>(
                f * (100 + 30 * j * std::sin(kTwoPi * (0.1625 * m + 0.25 * i * j)) +
                     100 * i * c * std::sin(kTwoPi * (m / 16 + i / 8.0))));
            t.angle0 = static_cast<float>((45 * i + 11.25 * j) / 180);
            t.uStart = 0;
            t.uEnd = 4;
            t.vStart = 0;
            t.vEnd = static_cast<float>(1 + i / 16.0 + j / 8.0);
            t.texture = TubeTexture::kGlowB;
            const double d = 200 * i + 100 * j;
            t.z0 = static_cast<float>(-(2400 + d));
            t.z1 = static_cast<float>(-(2200 + d));
            out.push_back(t);
            t.z0 = static_cast<float>(400 + d);
            t.z1 = static_cast<float>(200 + d);
            out.push_back(t);
        }
    }
}

// Negative choice or count gives negative remainders, and every such case ends at kNone.
LightPattern lightPattern(int choice, int count, float t) {
    const int g = choice % 4;
    const int l = count % 4;
    switch (g) {
        case 1:
            if (l == 0 || l == 1) return LightPattern::kPair;
            return l == 2 ? LightPattern::kFan : LightPattern::kNone;
        case 2:  // a quarter-beat strobe
            // A dark quarter of each unit of t. For example, t = 1.8 gives trunc(7.2) = 7, and 7
            // mod 4 is 3, so nothing is drawn.
            return truncate(4.0 * t) % 4 == 3 ? LightPattern::kNone : LightPattern::kPair;
        case 0:
        case 3:
            switch (l) {
                case 0:
                    return LightPattern::kSpread;
                case 1:
                    return LightPattern::kPair;
                case 2:
                    return LightPattern::kFan;
                case 3:
                    return g == 3 ? LightPattern::kColumn : LightPattern::kNone;
                default:
                    return LightPattern::kNone;
            }
        default:
            return LightPattern::kNone;
    }
}

namespace {

// Two additive tubes: an inner one of 5..15 sides around radius 700 ± 150, and an outer one of
// 3..21 sides around 1500 ± 450. Each alpha lies in [0, 1]. The swing moves z0 and z1 in opposite
// directions, so a tube's length is 200 - 2·swing, and the ends cross once the swing passes 100.
void pairTubes(double t, std::vector<TubeSpec>& out) {
    const float j = static_cast<float>(0.5 + 0.5 * std::sin(kPi * t) * std::cos(kPi * t / 2));
    const float k = static_cast<float>(0.5 + 0.5 * std::cos(kTwoPi * t) * std::cos(kPi * t / 8));
    const float v = static_cast<float>(500 * std::sin(kPi * t / 8));
    const float l2 = static_cast<float>(750 * square(std::cos(kPi * t / 8)));

    TubeSpec a;
    a.n = 10 + static_cast<int>(truncate(5 * std::cos(kPi * t / 4)));
    a.alpha = 1 - j;
    a.radius = static_cast<float>(700 + 150 * std::cos(kPi * t) * std::sin(kTwoPi * t));
    const double swingA = 990 * j * std::sin(16 * kPi * t);
    a.z0 = static_cast<float>(v - 1100 + swingA);
    a.z1 = static_cast<float>(v - 900 - swingA);
    a.uStart = 0;
    a.uEnd = 1;
    a.vStart = static_cast<float>(t / 50);
    a.vEnd = static_cast<float>(t / 50 + 3);
    out.push_back(a);

    TubeSpec b;
    b.n = 12 + static_cast<int>(truncate(9 * std::sin(kPi * t / 2)));
    b.alpha = 1 - k;
    b.radius = static_cast<float>(1500 - 450 * std::sin(kPi * t) * std::sin(kTwoPi * t));
    const double swingB = 990 * k * std::cos(4 * kPi * t);
    b.z0 = static_cast<float>(l2 - 1100 + swingB);
    b.z1 = static_cast<float>(l2 - 900 - swingB);
    b.uStart = 0;
    b.uEnd = 1;
    b.vStart = static_cast<float>(-t / 50);
    b.vEnd = static_cast<float>(1 - t / 50);
    out.push_back(b);
}

// All 20 tubes share one side count of 3..11 and spread along z by up to ±2500. The swing reaches
// 2475·ji.
void fanTubes(double t, std::vector<TubeSpec>& out) {
    const int n = 7 + static_cast<int>(truncate(4 * std::sin(kPi * t / 2) * std::cos(kPi * t / 4)));
    for (int i = 0; i < 20; ++i) {
        const float ji = static_cast<float>(0.5 + 0.5 * std::sin(kPi * (t + 0.66 * i)) *
                                                      std::cos(kPi * (t + 0.5 * i) / 2));
        const float wi = static_cast<float>(2500 * std::sin(kPi * (t + 0.75 * i) / 8));
        const double swing = 25 * std::sin(kPi * t / 4) * 99 * ji * std::sin(16 * kPi * t);
        TubeSpec s;
        s.n = n;
        s.alpha = 1 - ji;
        s.radius = static_cast<float>(150 + 100 * ji * std::sin(kTwoPi * t) * std::cos(kPi * t));
        s.z0 = static_cast<float>(wi - 1100 + swing);
        s.z1 = static_cast<float>(wi - 900 - swing);
        s.uStart = 0;
        s.uEnd = 4;
        s.vStart = 0;
        s.vEnd = static_cast<float>(i + 1);
        out.push_back(s);
    }
}

void spreadTubes(double t, int count, std::vector<TubeSpec>& out) {
    const int n = 7 + static_cast<int>(truncate(2 * std::sin(kPi * t / 8) * std::cos(kPi * t / 4)));
    const double x = count % 8 == 0 ? 0.05 : 1;
    for (int i = 0; i < 20; ++i) {
        const float ji = static_cast<float>(0.5 + 0.5 * x * std::sin(kPi * (t + 0.66 * i)) *
                                                      std::cos(kPi * (t + 0.5 * i) / 2));
        const float yi = static_cast<float>(25 * std::sin(kPi * (t + 0.75 * i) / 8));
        const double swing = 2.5 * std::sin(kPi * t / 4) * 99 * ji * std::sin(16 * kPi * t);
        TubeSpec s;
        s.n = n;
        s.angle0 = static_cast<float>(45.0 * i / 180);
        s.alpha = 1 - ji;
        s.radius = static_cast<float>(
            x * (100 * i + 1 +
                 100 * ji * std::cos(kPi * (t + i) / 8) * std::sin(kTwoPi * (t / 16 + i / 8.0))));
        s.z0 = static_cast<float>(yi - 1100 + swing);
        s.z1 = static_cast<float>(yi - 900 - swing);
        s.uStart = 0;
        s.uEnd = 4;
        s.vStart = 0;
        s.vEnd = static_cast<float>(1 + i / 16.0);
        out.push_back(s);
    }
}

// Forty tubes, i running -20..19, with radii from -100 to 400 and a shared side count of 3..11.
void columnTubes(double t, std::vector<TubeSpec>& out) {
    const int n =
        7 + static_cast<int>(truncate(4 * std::sin(kPi * t / 8) * std::cos(kPi * t / 16)));
    for (int i = -20; i < 20; ++i) {
        const float ji = static_cast<float>(0.5 + 0.5 * std::sin(kPi * (t + 0.66 * i)) *
                                                      std::cos(kPi * (t + 0.5 * i) / 8));
        const float zi = static_cast<float>(1000 * std::sin(kPi * (t + 0.75 * i) / 16));
        const double swing = (10 + 2.5 * std::sin(kPi * t / 16)) * 99 * ji * std::sin(kPi * t / 2);
        TubeSpec s;
        s.n = n;
        s.alpha = 1 - ji;
        s.radius = static_cast<float>(150 + 250 * std::sin(kPi * i / 10));
        s.z0 = static_cast<float>(zi - 1100 + swing);
        s.z1 = static_cast<float>(zi - 900 - swing);
        s.uStart = 0;
        s.uEnd = 4;
        s.vStart = 0;
        s.vEnd = static_cast<float>(1 + i / 8.0);
        out.push_back(s);
    }
}

}  // namespace

// Appends to `out` without clearing it, so the caller empties the list first. kNone appends
// nothing.
void lightTubes(int choice, int count, float t, std::vector<TubeSpec>& out) {
    switch (lightPattern(choice, count, t)) {
        case LightPattern::kPair:
            pairTubes(t, out);
            break;
        case LightPattern::kFan:
            fanTubes(t, out);
            break;
        case LightPattern::kSpread:
            spreadTubes(t, count, out);
            break;
        case LightPattern::kColumn:
            columnTubes(t, out);
            break;
        case LightPattern::kNone:
            break;
    }
}

// Appends four darkening shells (negative n) with 3, 4, 5 and 6 sides. Each spans 31000 units of
// z, and the noise scrolls along v at m/4.
void spaceShells(double m, std::vector<TubeSpec>& out) {
    for (int i = 0; i < 4; ++i) {
        TubeSpec s;
        s.n = -(3 + i);
        s.alpha = 1;
        s.radius = static_cast<float>(3000 + 100 * i);
        s.z0 = static_cast<float>(-16000 + 1000 * i);
        s.z1 = static_cast<float>(15000 + 1000 * i);
        s.uStart = 0;
        s.uEnd = 2;
        s.vStart = static_cast<float>(m / 4);
        s.vEnd = static_cast<float>(m / 4 + 4);
        s.texture = TubeTexture::kNoise;
        out.push_back(s);
    }
}

void warpShells(double m, int o, std::vector<TubeSpec>& out) {
    const float a = static_cast<float>(o < 1408 ? 0.03 * square((4 * m - 1164) / 244) : 0.075);
    for (int i = 0; i < 3; ++i) {
        TubeSpec s;
        s.n = 3 + i;
        s.alpha = a;
        s.radius = static_cast<float>(3000 + 100 * i);
        s.z0 = static_cast<float>(-16000 + 1000 * i);
        s.z1 = static_cast<float>(15000 + 1000 * i);
        s.uStart = 0;
        s.uEnd = static_cast<float>(12 + i * std::sin(0.025 * kPi * m));
        s.vStart = static_cast<float>(-m / 2);
        s.vEnd = static_cast<float>(4 - m / 2);
        s.texture = TubeTexture::kGlowA;
        out.push_back(s);
    }
}

// Compares squared lengths and takes one square root at the end. A trailing incomplete triple is
// skipped, and an empty list gives 0.
float meshRadius(const std::vector<float>& positions) {
    double farthest = 0;
    for (size_t k = 0; k + 2 < positions.size(); k += 3) {
        farthest = std::max(farthest, static_cast<double>(positions[k]) * positions[k] +
                                          static_cast<double>(positions[k + 1]) * positions[k + 1] +
                                          static_cast<double>(positions[k + 2]) * positions[k + 2]);
    }
    return static_cast<float>(std::sqrt(farthest));
}
