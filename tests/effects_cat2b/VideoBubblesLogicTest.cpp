// VideoBubbles' pure logic: the bubble records made from random numbers, the count, pattern and
// mask read from the slots, and where the four patterns place each bubble.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects/VideoBubblesLogic.h"

namespace {

// Random numbers from a list, repeated.
std::vector<int> sequence;
size_t position = 0;
int fromSequence() {
    const int v = sequence[position % sequence.size()];
    ++position;
    return v;
}
void useSequence(std::vector<int> values) {
    sequence = std::move(values);
    position = 0;
}

}  // namespace

TEST(VideoBubblesLogic, BubblesAreMadeFromRandomRemainders) {
    struct Case {
        std::vector<int> random;  // x, size, phase, spin, then y and speed at construction
        Bubble expect;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {-2, -2, 0.6f, 0, 0, 0.5f, 0}},
        {{999, 499, 9999, 9999, 999, 199}, {1.996f, 1.996f, 1.099f, 99.99f, 99.99f, 0.699f, 0}},
        {{1500, 1100, 12345, 20001, 2750, 450}, {0, 1, 0.7f, 23.45f, 0.01f, 0.55f, 0}},
    };
    for (const Case& c : cases) {
        useSequence(c.random);
        Bubble b;
        spawnBubble(b, fromSequence);
        EXPECT_FLOAT_EQ(b.x, c.expect.x);
        EXPECT_FLOAT_EQ(b.y, c.expect.y);
        EXPECT_FLOAT_EQ(b.size, c.expect.size);
        EXPECT_FLOAT_EQ(b.phase, c.expect.phase);
        EXPECT_FLOAT_EQ(b.spin, c.expect.spin);
        EXPECT_FLOAT_EQ(b.speed, c.expect.speed);
        EXPECT_EQ(position, 6u);
    }
    // A respawn takes four numbers and keeps the start height and the speed.
    useSequence({250, 100, 5000, 300});
    Bubble b;
    b.y = 1.5f;
    b.speed = 0.6f;
    respawnBubble(b, fromSequence);
    EXPECT_EQ(position, 4u);
    EXPECT_FLOAT_EQ(b.x, -1);
    EXPECT_FLOAT_EQ(b.size, 0.7f);
    EXPECT_FLOAT_EQ(b.phase, 50);
    EXPECT_FLOAT_EQ(b.spin, 3);
    EXPECT_FLOAT_EQ(b.y, 1.5f);
    EXPECT_FLOAT_EQ(b.speed, 0.6f);
}

TEST(VideoBubblesLogic, CountPatternAndMaskFromTheSlots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        int count;
    } counts[] = {{0.55, 5},     {1, 10},       {0.05, 0},     {0, 0},         {-3, 0},
                  {999.9, 9999}, {1000, 10000}, {5000, 10000}, {1e300, 10000}, {nan, 0}};
    for (const auto& c : counts) EXPECT_EQ(bubbleCountFor(c.value), c.count) << c.value;

    const struct {
        int choice, pattern;
    } patterns[] = {{0, 0}, {1, 1}, {-11, 1}, {5, 5}, {23, 3}, {-2147483647 - 1, 8}};
    for (const auto& c : patterns) EXPECT_EQ(bubblePattern(c.choice), c.pattern) << c.choice;

    const struct {
        int64_t sum;
        int mask;
    } masks[] = {{0, 0}, {-1, 1}, {4, 0}, {7, 3}, {-6, 2}};
    for (const auto& c : masks) EXPECT_EQ(bubbleMask(c.sum), c.mask) << c.sum;
}

TEST(VideoBubblesLogic, RingPlacesBubblesEvenlyAroundTheViewAxis) {
    BubbleSettings s;
    s.pattern = 0;
    s.xmove = 0;  // no swing: radius 4
    s.size = 2;
    Bubble b;
    b.size = 0.8f;
    const double outer[4] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        const BubblePlacement p = placeBubble(s, i, 4, b, fromSequence);
        ASSERT_TRUE(p.draw);
        EXPECT_DOUBLE_EQ(p.outerTurn, outer[i]) << i;
        EXPECT_DOUBLE_EQ(p.innerTurn, 180 - outer[i]) << i;
        EXPECT_DOUBLE_EQ(p.x, 0);
        EXPECT_DOUBLE_EQ(p.y, 4);
        EXPECT_DOUBLE_EQ(p.z, -8);
        EXPECT_NEAR(p.radius, 0.8, 1e-6);
    }
    // Integer steps truncate toward zero: 360 / 7 = 51, -360 / 7 = -51.
    const BubblePlacement p = placeBubble(s, 1, 7, b, fromSequence);
    EXPECT_DOUBLE_EQ(p.outerTurn, 51);
    EXPECT_DOUBLE_EQ(p.innerTurn, 129);
    // The radius swings with slot 12 and the clock.
    s.xmove = 2;
    s.clock = 1000 * 3.141592 / 2;
    EXPECT_NEAR(placeBubble(s, 0, 4, b, fromSequence).y, 6, 1e-9);
}

TEST(VideoBubblesLogic, DriftRisesSwaysAndRespawnsAtTheBottom) {
    BubbleSettings s;
    s.pattern = 1;
    s.xmove = 1.5;
    s.turnA = 0.5;
    s.turnB = 0.25;
    s.size = 1;
    Bubble b;
    b.x = 0.5f;
    b.y = 0.25f;
    b.size = 0.9f;
    b.phase = 1;
    b.spin = 2;
    b.speed = 0.6f;

    // T = 1000: risen by speed / 2.
    s.clock = 1000;
    BubblePlacement p = placeBubble(s, 3, 10, b, fromSequence);
    const double speed = 0.6f, size = 0.9f;
    EXPECT_NEAR(p.x, std::sin(speed + 1) * size / 3 * 1.5 + 0.5, 1e-6);
    EXPECT_NEAR(p.y, 0.25 + speed / 2 - 2, 1e-6);
    EXPECT_NEAR(p.z, -1.5, 1e-12);
    EXPECT_NEAR(p.outerTurn, std::sin(1000.0 / 50000 + 2) * 0.25 * 360, 1e-6);
    EXPECT_NEAR(p.innerTurn, std::sin(1000.0 / 9000 + 2) * 0.5 * 90, 1e-6);
    EXPECT_NEAR(p.radius, 0.45, 1e-6);

    // Wrapping past the top: y + rise = 4.55 comes out at 0.55 - 2.
    s.clock = 2000 * (4.3 / speed);
    p = placeBubble(s, 0, 10, b, fromSequence);
    EXPECT_NEAR(p.y, 0.55 - 2, 1e-5);

    // Start height 0.05 at T = 0: y = -1.95 is below -1.9, so the bubble is respawned in this
    // frame, drawn at that height with its new size.
    s.clock = 0;
    b.y = 0.05f;
    useSequence({750, 300, 100, 200});
    p = placeBubble(s, 0, 10, b, fromSequence);
    EXPECT_EQ(position, 4u);
    EXPECT_NEAR(p.y, -1.95, 1e-6);
    EXPECT_FLOAT_EQ(b.x, 1);
    EXPECT_FLOAT_EQ(b.size, 0.9f);
    EXPECT_NEAR(p.radius, 0.45, 1e-6);
    EXPECT_FLOAT_EQ(b.y, 0.05f);

    // At -1.85 it stays.
    b.y = 0.15f;
    useSequence({0});
    placeBubble(s, 0, 10, b, fromSequence);
    EXPECT_EQ(position, 0u);
}

TEST(VideoBubblesLogic, SpiralAndTunnel) {
    Bubble b;
    b.size = 1;
    BubbleSettings s;
    s.pattern = 2;
    s.xmove = 10;
    BubblePlacement p = placeBubble(s, 3, 50, b, fromSequence);
    EXPECT_DOUBLE_EQ(p.outerTurn, 30);
    EXPECT_DOUBLE_EQ(p.y, 10);
    EXPECT_DOUBLE_EQ(p.z, -3);
    EXPECT_DOUBLE_EQ(p.innerTurn, 150);
    EXPECT_DOUBLE_EQ(p.radius, 0.5);

    s.pattern = 3;
    s.rotA = 0.5;  // 45 degrees a bubble
    s.rotB = 2;    // 10 units from the axis
    s.depth = 0.25;
    s.clock = 1000;  // w = 10 degrees
    p = placeBubble(s, 2, 8, b, fromSequence);
    EXPECT_DOUBLE_EQ(p.outerTurn, 100);
    EXPECT_DOUBLE_EQ(p.y, 10);
    EXPECT_DOUBLE_EQ(p.z, (2 - 8) * 0.25 - 1);
    EXPECT_DOUBLE_EQ(p.innerTurn, -100 + 180);

    for (int pattern = 4; pattern < 10; ++pattern) {
        s.pattern = pattern;
        EXPECT_FALSE(placeBubble(s, 0, 8, b, fromSequence).draw) << pattern;
    }
}
