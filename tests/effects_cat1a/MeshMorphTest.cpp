// The morph steps of Particles and Robot: frame pairs and blend factors from their clocks, the
// selector slots, and frame numbers kept inside a mesh's frames.
#include <gtest/gtest.h>

#include "effects/MeshMorphLogic.h"

TEST(MeshMorphSteps, ParticlesStepsThroughFramesOneToTenEveryFiveSeconds) {
    const struct {
        double clock;
        int a, b;
        double t;
    } cases[] = {
        {0, 1, 2, 0},      {2500, 1, 2, 0.5},     {5000, 2, 3, 0},
        {45000, 10, 1, 0}, {49999, 10, 1, 0.999}, {50000, 1, 2, 0},
        {-5000, 0, 1, 0},  {-2500, 1, 2, -0.5},  // remainders keep the sign of the clock
        {1e30, 0, 0, 0},                         // held inside range: any frames, no crash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock);
        const MorphStep s = particlesMorph(c.clock);
        if (c.clock > 1e20) {
            EXPECT_GE(s.frameA, -9);
            EXPECT_LE(s.frameA, 10);
            continue;
        }
        EXPECT_EQ(s.frameA, c.a);
        EXPECT_EQ(s.frameB, c.b);
        EXPECT_NEAR(s.t, c.t, 1e-9);
    }
    const int sprites[][2] = {{-7, 2}, {0, 0}, {5, 0}, {13, 3}, {-2147483647 - 1, 3}};
    for (const auto& s : sprites) EXPECT_EQ(particlesSprite(s[0]), s[1]) << "choice " << s[0];
}

TEST(MeshMorphSteps, RobotRangesStepEveryHalfSecond) {
    const struct {
        int range;
        double clock;
        int a, b;
        double t;
    } cases[] = {
        {0, 0, 1, 2, 0},        {0, 250, 1, 2, 0.5},         {0, 1500, 4, 1, 0},  // frames 1-4
        {1, 500, 6, 5, 0},      {1, 1000, 5, 6, 0},                               // frames 5-6
        {2, 3500, 14, 7, 0},    {2, 3750, 14, 7, 0.5},                            // frames 7-14
        {3, 7000, 14, 0, 0},    {3, 6999.75, 13, 14, 0.999},                      // frames 0-14
        {4, 1234, 0, 0, 0.468}, {4, 99999, 0, 0, 0.998},                          // frame 0 held
        {5, 2000, 4, 0, 0},     {5, 2250, 4, 0, 0.5},                             // frames 0-4
        {0, -500, 0, 1, 0},     {3, -500, -1, 0, 0},  // negative clocks: remainders keep the sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " clock " << c.clock);
        const MorphStep s = robotMorph(c.clock, c.range);
        EXPECT_EQ(s.frameA, c.a);
        EXPECT_EQ(s.frameB, c.b);
        EXPECT_NEAR(s.t, c.t, 1e-9);
    }
}

TEST(MeshMorphSteps, SelectorsAndFrameWrapping) {
    const int selectors[][4] = {
        // choice, count, n, result
        {-1, 0, 2, 1},  // the ball
        {-1, 0, 3, 1},  // the sphere map
        {2, 3, 3, 2},  {0, 0, 6, 0},          {4, 0, 6, 4},
        {-9, 2, 6, 1}, {2147483647, 1, 6, 2},  // the sum does not overflow: 2^31 mod 6
    };
    for (const auto& s : selectors) {
        EXPECT_EQ(robotSelector(s[0], s[1], s[2]), s[3])
            << s[0] << " + " << s[1] << " mod " << s[2];
    }
    const int frames[][3] = {{14, 16, 14},  {14, 10, 4}, {-1, 16, 15},
                             {-17, 16, 15}, {3, 0, 0},   {0, 1, 0}};
    for (const auto& f : frames) {
        EXPECT_EQ(wrapMorphFrame(f[0], f[1]), f[2]) << f[0] << " in " << f[1];
    }
}
