// Playman's pure logic: the background parity, the camera flights and the totem lattice with the
// quads of its rings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/PlaymanLogic.h"

namespace {

constexpr double kPi = 3.141592;

void expectVec(const double (&got)[3], double x, double y, double z, const char* what) {
    EXPECT_NEAR(got[0], x, 1e-6) << what;
    EXPECT_NEAR(got[1], y, 1e-6) << what;
    EXPECT_NEAR(got[2], z, 1e-6) << what;
}

}  // namespace

TEST(PlaymanLogic, AnOddInvertCountTurnsTheBackgroundWhite) {
    const struct {
        int64_t sum;
        bool white;
    } cases[] = {{0, false}, {1, true}, {2, false}, {-1, true}, {-3, true}, {-4, false}};
    for (const auto& c : cases) EXPECT_EQ(playmanWhite(c.sum), c.white) << c.sum;
}

TEST(PlaymanLogic, CameraFlights) {
    // Flight 0 at its start, and the same flight chosen by 3 and 6.
    for (int64_t sum : {0, 3, 6}) {
        const PlaymanCamera cam = playmanCamera(sum, 0);
        ASSERT_TRUE(cam.set) << sum;
        expectVec(cam.eye, 0, 30, 0, "eye 0");
        expectVec(cam.centre, -50, 0, -200, "centre 0");
        expectVec(cam.up, 1, 0, 0, "up 0");
    }
    // Flight 0 half way through its turn (t = 0.5).
    PlaymanCamera cam = playmanCamera(0, 0.5);
    expectVec(cam.eye, 25, 50 * std::sin(0.95 * kPi * 0.5) + 30, 25 * std::sin(1.25 * kPi * 0.5),
              "eye 0.5");
    expectVec(cam.centre, 35 * std::sin(0.85 * kPi * 0.5) - 50, 120 * std::sin(1.55 * kPi * 0.5),
              50 * std::sin(2.5 * kPi * 0.5) - 200, "centre 0.5");
    // Flight 1 circles the origin at 125 units.
    cam = playmanCamera(4, 0);
    ASSERT_TRUE(cam.set);
    expectVec(cam.eye, 0, 0, 125, "eye 1");
    expectVec(cam.centre, 0, 0, 0, "centre 1");
    expectVec(cam.up, 0, 0, 1, "up 1");
    cam = playmanCamera(1, 0.125);
    expectVec(cam.eye, 125 * std::sin(kPi / 4), 100 * std::sin(kPi / 32), 125 * std::cos(kPi / 4),
              "eye 1 later");
    // Flight 2 circles at 500 units, twice as fast, upright.
    cam = playmanCamera(2, 0.25);
    ASSERT_TRUE(cam.set);
    expectVec(cam.eye, 500 * std::sin(kPi), 400 * std::sin(kPi / 8), 500 * std::cos(kPi), "eye 2");
    expectVec(cam.up, 0, 1, 0, "up 2");
    // Negative sums: -3 has remainder 0 (flight 0); -1, -2, -4 have negative remainders and set
    // no camera.
    EXPECT_TRUE(playmanCamera(-3, 0).set);
    for (int64_t sum : {-1, -2, -4, -5}) EXPECT_FALSE(playmanCamera(sum, 0).set) << sum;
}

TEST(PlaymanLogic, FortyEightTotemsOfSixRings) {
    const double t = 0.3;
    const std::vector<PlaymanRing> rings = playmanRings(t);
    ASSERT_EQ(rings.size(), 48u * 6u);
    int segments = 0;
    for (const PlaymanRing& r : rings) segments += r.segments;
    EXPECT_EQ(segments, 48 * 60);

    // Stacks from (i, j, k) = (-2, -2, 0) on, k innermost: the first stack's rings, bottom up.
    const int expectSegments[6] = {10, 12, 11, 7, 10, 10};
    const double expectHeight[6] = {0, 60, 120, 180, 240, 320};
    for (int r = 0; r < 6; ++r) {
        const PlaymanRing& ring = rings[r];
        EXPECT_EQ(ring.segments, expectSegments[r]) << r;
        EXPECT_DOUBLE_EQ(ring.x, -440) << r;
        EXPECT_DOUBLE_EQ(ring.y, -760 + expectHeight[r]) << r;
        EXPECT_DOUBLE_EQ(ring.z, 0) << r;
        const double swell = 30 * std::sin(4 * kPi * t + 0.25 * -2 + 0.6283184 * r);
        EXPECT_NEAR(ring.radius, swell + 50, 1e-6) << r;
    }
    // The second stack is one step deeper; the last is (1, 1, 2).
    EXPECT_DOUBLE_EQ(rings[6].z, -220);
    const PlaymanRing& last = rings.back();
    EXPECT_DOUBLE_EQ(last.x, 220);
    EXPECT_DOUBLE_EQ(last.y, 380 + 320);
    EXPECT_DOUBLE_EQ(last.z, -440);
    EXPECT_NEAR(last.radius, 30 * std::sin(4 * kPi * t + 0.25 + 3.141592) + 50, 1e-6);
}

TEST(PlaymanLogic, RingQuadsGoOnceAroundFromTheStartAngle) {
    PlaymanRing ring;
    ring.segments = 4;
    ring.x = 10;
    ring.y = 100;
    ring.z = -20;
    ring.radius = 50;
    std::vector<PlaymanVertex> v;
    appendRingQuads(ring, 0, v);
    ASSERT_EQ(v.size(), 16u);
    // The first quad from angle 0 (+z) to a quarter turn (+x), 30 units high, the video upright.
    const PlaymanVertex expect[4] = {
        {0, 0, 10, 85, 30}, {1, 0, 60, 85, -20}, {1, 1, 60, 115, -20}, {0, 1, 10, 115, 30}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].s, expect[k].s) << k;
        EXPECT_EQ(v[k].t, expect[k].t) << k;
        EXPECT_NEAR(v[k].x, expect[k].x, 1e-4) << k;
        EXPECT_NEAR(v[k].y, expect[k].y, 1e-9) << k;
        EXPECT_NEAR(v[k].z, expect[k].z, 1e-4) << k;
    }
    // Each quad starts where the one before ended; the last closes the ring.
    for (int q = 1; q < 4; ++q) {
        EXPECT_NEAR(v[4 * q].x, v[4 * q - 3].x, 1e-9);
        EXPECT_NEAR(v[4 * q].z, v[4 * q - 3].z, 1e-9);
    }
    EXPECT_NEAR(v[13].x, v[0].x, 1e-4);
    EXPECT_NEAR(v[13].z, v[0].z, 1e-4);

    // Turned by a quarter: the first quad starts at +x.
    v.clear();
    appendRingQuads(ring, kPi / 2, v);
    EXPECT_NEAR(v[0].x, 60, 1e-4);
    EXPECT_NEAR(v[0].z, -20, 1e-4);
}
