// Generaatio: the growth simulation (growing, spawning at the tip and near it, compaction, a
// segment born in the future stopping the walk), the camera, the colours, and on the offscreen
// context what the first frames draw.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/Generaatio.h"
#include "engine/ParamBlock.h"
#include "tests/support/TestFiles.h"

namespace {

// The value every random draw returns in a test (the simulation reads it through a plain
// function pointer).
int gRandomValue = 0;
int fixedRandom() {
    return gRandomValue;
}

std::unique_ptr<GeneraatioGrowth> newGrowth(int randomValue) {
    gRandomValue = randomValue;
    auto growth = std::make_unique<GeneraatioGrowth>();
    growth->random = fixedRandom;
    return growth;
}

double distance(const GrowthVec& a, const GrowthVec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// A grown, childless segment at `position`, born long ago.
GrowthSegment grownSegment(GrowthVec position) {
    GrowthSegment s;
    s.position = position;
    s.direction = {0, 1, 0};
    s.fullLength = 30;
    s.length = 30;
    s.birth = 0;
    return s;
}

}  // namespace

TEST(GeneraatioGrowthTest, RootAppearsAtOneThousandAndGrowsOverOneThousand) {
    auto growth = newGrowth(0);
    GeneraatioGrowth::Walk walk = growth->walk(500);
    EXPECT_FALSE(walk.complete) << "the root is born at 1000";
    EXPECT_EQ(walk.end, 0);
    walk = growth->walk(1000);  // clock 1500: half grown
    EXPECT_TRUE(walk.complete);
    EXPECT_EQ(walk.end, 1);
    EXPECT_DOUBLE_EQ(growth->segments[0].length, 25);
    EXPECT_EQ(growth->last, 0) << "a growing segment does not spawn";
}

TEST(GeneraatioGrowthTest, TheTipSpawnsWheneverSpacingAllows) {
    // 99 for every draw: the 5 percent chance never comes up, and the tip spawns anyway.
    auto growth = newGrowth(99);
    growth->walk(2500);  // root grown at clock 2000
    ASSERT_EQ(growth->last, 1);
    EXPECT_EQ(growth->tip, 1) << "the first child becomes the tip";
    const GrowthSegment& root = growth->segments[0];
    const GrowthSegment& child = growth->segments[1];
    EXPECT_EQ(root.children, 1);
    EXPECT_DOUBLE_EQ(root.lastSpawn, 2500);
    EXPECT_DOUBLE_EQ(child.birth, 2500);
    EXPECT_NEAR(child.position.y, 45, 1e-12) << "at 0.9 of the parent's length";
    // Direction: the parent's plus 0.5 x (99 / 500 - 1) on each axis, made unit length.
    const double spread = 0.5 * (99 / 500.0 - 1);
    const double l = std::sqrt(spread * spread * 2 + (1 + spread) * (1 + spread));
    EXPECT_NEAR(child.direction.x, spread / l, 1e-12);
    EXPECT_NEAR(child.direction.y, (1 + spread) / l, 1e-12);
    // Full length 10 + 50 r^4 with r = 99 / 10000 for a child of the tip.
    EXPECT_NEAR(child.fullLength, 10 + 50 * std::pow(0.0099, 4), 1e-12);

    // Spacing of the tip itself: fewer than three children, and more than 200 since the last.
    struct Case {
        const char* what;
        int children;
        double sinceLastSpawn;
        bool spawns;
    };
    const Case cases[] = {
        {"ready", 0, 201, true},
        {"third child", 2, 201, true},
        {"three children already", 3, 1000, false},
        {"exactly 200 since the last", 1, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = newGrowth(99);
        g->growthClock = 10000;
        g->segments[0] = grownSegment({0, 0, 0});
        g->segments[0].children = c.children;
        g->segments[0].lastSpawn = 10000 - c.sinceLastSpawn;
        g->walk(0);
        EXPECT_EQ(g->last, c.spawns ? 1 : 0);
    }
}

TEST(GeneraatioGrowthTest, OtherSegmentsSpawnOnlyNearTheTipByChance) {
    struct Case {
        double distanceToTip;
        int random;  // every draw
        bool spawns;
    };
    const Case cases[] = {
        {50, 0, true},   {50, 104, true},  // rand() mod 100 below 5
        {50, 5, false},  {50, 99, false},  // above
        {25, 0, false},  {25.001, 0, true}, {119.999, 0, true},
        {120, 0, false}, {10, 0, false},    {500, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distanceToTip) + ", random " +
                     std::to_string(c.random));
        auto g = newGrowth(c.random);
        g->growthClock = 10000;
        g->segments[0] = grownSegment({0, 0, 0});
        // The tip: young, so it does not spawn itself in this walk.
        g->segments[1] = grownSegment({c.distanceToTip, 0, 0});
        g->segments[1].birth = 10000;
        g->last = 1;
        g->tip = 1;
        g->walk(0);
        EXPECT_EQ(g->segments[0].children, c.spawns ? 1 : 0);
        EXPECT_EQ(g->last, c.spawns ? 2 : 1);
        EXPECT_EQ(g->tip, 1) << "only the tip's first child moves the tip";
        if (c.spawns) {
            // Away from the tip, r is scaled by 0.85 before it is raised to the fourth power.
            const double r = (c.random % 10000) / 10000.0 * 0.85;
            EXPECT_NEAR(g->segments[2].fullLength, 10 + 50 * std::pow(r, 4), 1e-12);
        }
    }
}

namespace {

// `count` grown segments 0..count-1 that cannot spawn (three children each), marked by their
// index in position.x; the tip at `tip`.
std::unique_ptr<GeneraatioGrowth> fullTable(int count, int tip) {
    auto g = newGrowth(0);
    g->growthClock = 100000;
    for (int k = 0; k < count; ++k) {
        g->segments[k] = grownSegment({static_cast<double>(k), 0, 0});
        g->segments[k].children = 3;
    }
    g->last = count - 1;
    g->tip = tip;
    return g;
}

}  // namespace

TEST(GeneraatioGrowthTest, CompleteWalksKeepAWindowAndCompactNearTheEnd) {
    struct Case {
        const char* what;
        int last;
        int tip;
        int first;  // expected after the walk
        int lastAfter;
        int tipAfter;
    };
    const Case cases[] = {
        {"few segments: window from 0", 1200, 1100, 0, 1200, 1100},
        {"window of 2500 behind the newest", 4000, 3900, 1500, 4000, 3900},
        {"the window reaches back to the tip", 4000, 700, 700, 4000, 700},
        {"near the end: compacted to the start", 4998, 4500, 0, 2500, 2002},
        {"compaction keeps the tip in the window", 4998, 1000, 0, 3998, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = fullTable(c.last + 1, c.tip);
        const GeneraatioGrowth::Walk walk = g->walk(0);
        ASSERT_TRUE(walk.complete);
        EXPECT_EQ(walk.end, c.last + 1);
        g->finishWalk(walk);
        EXPECT_EQ(g->first, c.first);
        EXPECT_EQ(g->last, c.lastAfter);
        EXPECT_EQ(g->tip, c.tipAfter);
        // Segments moved in order: the tip is still the same segment.
        EXPECT_DOUBLE_EQ(g->segments[g->tip].position.x, c.tip);
        EXPECT_DOUBLE_EQ(g->segments[g->last].position.x, c.last);
    }
}

TEST(GeneraatioGrowthTest, ASegmentBornInTheFutureStopsTheWalk) {
    auto g = fullTable(4999, 4000);  // last 4998: a complete walk would compact
    g->segments[10].birth = 200000;  // e.g. after the clock was moved backwards
    g->segments[11].length = 0;
    const GeneraatioGrowth::Walk walk = g->walk(-50);
    EXPECT_FALSE(walk.complete);
    EXPECT_EQ(walk.begin, 0);
    EXPECT_EQ(walk.end, 10) << "segments 0..9 are drawn";
    EXPECT_DOUBLE_EQ(g->segments[11].length, 0) << "later segments are not updated";
    g->finishWalk(walk);
    EXPECT_EQ(g->first, 0);
    EXPECT_EQ(g->last, 4998) << "no compaction";
    EXPECT_EQ(g->tip, 4000);
}

TEST(GeneraatioGrowthTest, TableNeverOverflows) {
    // Left to itself at full speed, the window keeps moving and the table keeps compacting.
    auto g = std::make_unique<GeneraatioGrowth>();
    for (int frame = 0; frame < 20000; ++frame) {
        const GeneraatioGrowth::Walk walk = g->walk(100);
        ASSERT_LE(g->last, GeneraatioGrowth::kCapacity - 1);
        g->finishWalk(walk);
        ASSERT_LE(g->first, g->tip);
        ASSERT_LE(g->tip, g->last);
        ASSERT_LE(g->last - g->first, GeneraatioGrowth::kLiveWindow + 500);
    }
}

TEST(GeneraatioCameraTest, RetargetsNearTheTipAndEasesTowardIt) {
    GeneraatioCamera camera;
    gRandomValue = 25;                               // rand() mod 40 - 20 = 5
    camera.update(3000, {10, 20, 30}, fixedRandom);  // 3000 > 2000 since target time 0
    EXPECT_DOUBLE_EQ(camera.targetTime, 3000);
    EXPECT_DOUBLE_EQ(camera.targetTo.x, 15);
    EXPECT_DOUBLE_EQ(camera.targetTo.z, 35);
    EXPECT_DOUBLE_EQ(camera.target.x, 0) << "the raw target starts at the old goal";

    // Half way to the new goal, the camera moves 1/16 of the way to the raw target.
    camera.update(4000, {10, 20, 30}, fixedRandom);
    EXPECT_DOUBLE_EQ(camera.targetTo.x, 15) << "no new target within 2000";
    EXPECT_DOUBLE_EQ(camera.target.x, 7.5 / 16);

    // A standing integral: the direction stays, the target keeps easing.
    const GrowthVec direction = camera.direction;
    const double before = camera.target.x;
    camera.update(4000, {10, 20, 30}, fixedRandom);
    EXPECT_EQ(camera.direction.x, direction.x);
    EXPECT_GT(camera.target.x, before);
    const GrowthVec eye = camera.eye();
    EXPECT_NEAR(distance(eye, camera.target), 100, 1e-9);
}

TEST(GeneraatioColours, EveryTenthSegmentIsRedAtTwiceTheBrightness) {
    float grey[3], red[3];
    segmentColour(4, 1000, grey);
    segmentColour(15, 1000, red);
    // 1000 x 137 = 137000, rem 47 = 42: c = (42 / 200 + 0.8) x 0.2.
    const float c = (42 / 200.0f + 0.8f) * 0.2f;
    EXPECT_FLOAT_EQ(grey[0], c);
    EXPECT_FLOAT_EQ(grey[2], c);
    EXPECT_FLOAT_EQ(red[0], 2 * c);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
}

TEST(GeneraatioRender, NothingUntilTheRootIsBornThenGreyFilamentsOnBlack) {
    useScreenTextures();
    auto effect = std::make_unique<Generaatio>();
    ParamBlock block;
    effect->describe(block);
    EXPECT_EQ(block.effectId, 7);
    EXPECT_EQ(block.effectName, "Generaatio");
    EXPECT_EQ(block.slots[10].name, "time");
    EXPECT_EQ(block.slots[14].name, "tekno");
    EXPECT_EQ(block.slots[18].name, "");
    EXPECT_EQ(block.slots[12].slider1, 0);
    EXPECT_EQ(block.slots[14].slider1, 10);

    // The default "time" slot at 10 ms a frame: a term of 100 and an integral that follows the
    // show time.
    auto frame = [&](int n) {
        block.slots[10].double1 = 100;
        block.slots[10].double2 = n * 10.0;
        effect->render(block);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    };
    auto litPixels = [] {
        const std::vector<unsigned char> pixels = readScreen().rgba;
        int lit = 0, coloured = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i] + pixels[i + 1] + pixels[i + 2] == 0) continue;
            ++lit;
            if (pixels[i] != pixels[i + 1] || pixels[i + 1] != pixels[i + 2]) ++coloured;
        }
        return std::pair{lit, coloured};
    };
    fillScreen(Rgba{90, 90, 90, 255});
    for (int n = 1; n <= 9; ++n) frame(n);  // growth clock 900: the root is not born yet
    EXPECT_EQ(litPixels().first, 0) << "cleared, nothing drawn";

    std::srand(11);
    for (int n = 10; n <= 25; ++n) frame(n);  // the root grows and the tip starts to branch
    const auto [lit, coloured] = litPixels();
    EXPECT_GT(lit, 500);
    EXPECT_EQ(coloured, 0) << "segments 0 to 4 are grey";

    for (int n = 26; n <= 400; ++n) frame(n);
    EXPECT_GT(effect->growth.last, 20);
    EXPECT_GT(litPixels().second, 0) << "every tenth segment is red";
    saveBackBuffer(testing::TempDir() + "effects_2d_generaatio.png");
}

// The vertex-array draws against the straightforward strip-by-strip drawing, on the same
// grown structure and camera: the feathers are the same triangles up to float rounding of their
// corners, so at most a pixel here and there along an edge may differ.
TEST(GeneraatioRender, VertexArraysDrawWhatTheStripsDraw) {
    useScreenTextures();
    auto fast = std::make_unique<Generaatio>();
    auto basic = std::make_unique<Generaatio>();
    basic->straightforward = true;
    ParamBlock block;
    fast->describe(block);
    std::srand(5);
    // Grown and followed as the show's default block does at 10 ms a frame, without drawing.
    for (int n = 0; n < 1500; ++n) {
        fast->camera.update(n * 10.0, fast->growth.tipEnd(), fast->growth.random);
        fast->growth.finishWalk(fast->growth.walk(100));
    }
    ASSERT_GT(fast->growth.last - fast->growth.first, 300) << "a large structure in view";
    basic->growth = fast->growth;
    basic->camera = fast->camera;

    for (int n = 1500; n < 1503; ++n) {
        block.slots[10].double1 = 100;
        block.slots[10].double2 = n * 10.0;
        std::srand(n);
        fast->render(block);
        const ScreenPixels got = readScreen();
        std::srand(n);
        basic->render(block);
        const ScreenPixels want = readScreen();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        int apart = 0, lit = 0;
        for (size_t i = 0; i < want.rgba.size(); i += 4) {
            if (want.rgba[i] + want.rgba[i + 1] + want.rgba[i + 2] > 0) ++lit;
            for (int c = 0; c < 3; ++c) {
                if (want.rgba[i + c] != got.rgba[i + c]) {
                    ++apart;
                    break;
                }
            }
        }
        EXPECT_GT(lit, kW * kH / 20) << "frame " << n;
        EXPECT_LE(apart, kW * kH / 2000) << "frame " << n;
        EXPECT_LT(meanColourDifference(want, got), 0.05) << "frame " << n;
        if (n == 1500) saveBackBuffer(testing::TempDir() + "effects_2d_generaatio_grown.png");
    }
}
