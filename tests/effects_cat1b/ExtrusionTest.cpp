// The extrusion scenes: quad normals, the extrusion step and its limit, the tree's quad counts,
// the city's heights and steering as tables; and each variant's frames on the offscreen context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/ExtrusionScene.h"
#include "engine/EngineContext.h"
#include "tests/effects_cat1b/Cat1bTestSupport.h"
#include "tools/pictures/PictureCompare.h"

namespace {

ExtrudeQuad quadOf(const float (&c)[4][3]) {
    ExtrudeQuad q;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) q.c[i][k] = c[i][k];
    return q;
}

const float kSquare[4][3] = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};

}  // namespace

TEST(ExtrusionLogic, QuadNormal) {
    const struct {
        float c[4][3];
        float n[3];
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        {{{0, 0, 5}, {3, 0, 5}, {3, 0, 1}, {0, 0, 1}}, {0, 1, 0}},
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 1}},  // degenerate
        {{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {1, 0, 0}}, {0, 0, 1}},  // collinear
    };
    for (const auto& c : cases) {
        ExtrudeQuad q = quadOf(c.c);
        quadNormal(q);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(q.n[k], c.n[k], 1e-6) << k;
    }
}

TEST(ExtrusionLogic, ExtrudeMovesTheQuadAndAddsFourSides) {
    QuadStore store(100);
    store.tag = 0;
    const int q = store.add(kSquare);
    ASSERT_EQ(q, 0);
    store.tag = 2;
    const struct {
        double distance, scale;
        float c0[3];  // corner 0 afterwards
    } steps[] = {
        {300, -0.9, {-10, -10, 300}},  // shrunk to a tenth, moved along +z
        {-50, 1, {-20, -20, 250}},     // doubled, moved back
        {0, 0, {-20, -20, 250}},
    };
    for (const auto& s : steps) {
        const int before = store.count;
        const float oldC3z = store[q].c[3][2];
        const int first = store.extrude(q, s.distance, s.scale);
        ASSERT_EQ(first, before);
        EXPECT_EQ(store.count, before + 4);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(store[q].c[0][k], s.c0[k], 1e-3);
        EXPECT_EQ(store[q].tag, 2);
        EXPECT_GE(store.highestZ, oldC3z);
        // Side i joins old corners i, i+1 to the new ones: (old a, old b, new b, new a).
        for (int i = 0; i < 4; ++i) {
            const ExtrudeQuad& side = store[first + i];
            EXPECT_EQ(side.tag, 2);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(side.c[3][k], store[q].c[i][k], 1e-3);
                EXPECT_NEAR(side.c[2][k], store[q].c[(i + 1) % 4][k], 1e-3);
            }
        }
    }
    // The first side of the first step faces out of the square's lower edge (-y).
    EXPECT_LT(store[1].n[1], -0.5);
    EXPECT_EQ(store.extrude(-1, 10, 0), -1);
    EXPECT_EQ(store.extrude(store.count, 10, 0), -1);
}

TEST(ExtrusionLogic, BuildingStopsAtTheLimitAndTheCapacity) {
    // Extrusion refuses once count + 5 would pass 9999, changing nothing.
    QuadStore store(QuadStore::kExtrudeLimit + 10);
    while (store.count < 9994) store.add(kSquare);
    EXPECT_EQ(store.extrude(0, 10, 0), 9994);
    EXPECT_EQ(store.count, 9998);
    const ExtrudeQuad before = store[0];
    EXPECT_EQ(store.extrude(0, 10, 0), -1);
    EXPECT_EQ(store.count, 9998);
    EXPECT_EQ(store[0].c[0][2], before.c[0][2]);

    // Direct adds stop at the capacity.
    QuadStore small(3);
    for (int i = 0; i < 5; ++i) small.add(kSquare);
    EXPECT_EQ(small.count, 3);
    EXPECT_EQ(small.add(kSquare), -1);

    // Every builder stays inside the store, also at its heaviest.
    QuadStore& shared = sharedQuadStore();
    EXPECT_EQ(shared.capacity, QuadStore::kCapacity);
    buildTree(shared, {7, 0});
    EXPECT_EQ(shared.count, 21 + 8 * 1093);  // 1 + 3 + ... + 3^6 calls of two extrusions
    CityParams city;
    city.type = 2;
    buildCity(shared, city, CitySteering{});
    // Extrusion stops near 9999; the far tiles are still laid, flat.
    EXPECT_GT(shared.count, QuadStore::kExtrudeLimit - 40);
    EXPECT_LE(shared.count, QuadStore::kExtrudeLimit + kCityGrid * kCityGrid);
}

TEST(ExtrusionLogic, TreeGrowthAndQuadCounts) {
    EXPECT_DOUBLE_EQ(treeGrowth(0, 1, 0, 1), 1);
    EXPECT_DOUBLE_EQ(treeGrowth(1000, 2, 0, 1.5), 4.5);
    EXPECT_DOUBLE_EQ(treeGrowth(0, 3, 0, 5), 6);  // the tree factor is capped at 2
    const struct {
        double g;
        int quads;
    } cases[] = {
        {0, 21},        // plinth and trunk: 1 + 5 x 4
        {-3, 21},       // nothing grows for g <= 0
        {0.5, 29},      // one call, two extrusions
        {1, 29},        // the children get g - 1 = 0
        {2, 29 + 24},   // three children of two extrusions each
        {3, 29 + 24 + 72},
    };
    QuadStore store(20000);
    for (const auto& c : cases) {
        buildTree(store, {c.g, 0});
        EXPECT_EQ(store.count, c.quads) << "g " << c.g;
    }
}

TEST(ExtrusionLogic, TheTubeHasFifteenRingsOfEightQuads) {
    QuadStore store(20000);
    const SteeringInput in;
    buildTube(store, TubeSteering{}, in, 1);
    // 15 x 8 ring quads, then 120 extrusions of four sides each, every third one extruded again.
    EXPECT_EQ(store.count, 15 * 8 + 120 * 4 + 40 * 4);
}

TEST(ExtrusionLogic, CityHeightsAndSteering) {
    float bands[32] = {};
    for (int i = 0; i < 32; ++i) bands[i] = static_cast<float>(i);
    CityParams p;
    p.bands = bands;
    p.constantHeight = 33;
    p.bandGain = 0.5;
    p.t11 = 0;
    const struct {
        int type, row, column;
        double height;
    } cases[] = {
        {0, 4, 5, 33},
        {3, -4, 5, 33},  // type mod 3
        {1, -1, 2, 4.5},  // band (7 + 2) mod 32 = 9, x 0.5
        {1, 5, -3, 3},    // band 38 mod 32 = 6, x 0.5
        {2, 0, 0, 20},
        {-1, 0, 1, 20 + 20 * std::sin(4.65)},  // -1 acts as 2
    };
    for (const auto& c : cases) {
        p.type = c.type;
        EXPECT_NEAR(cityHeight(p, c.row, c.column), c.height, 1e-9) << c.type;
    }

    SteeringInput in;
    in.tabletTX = 100;
    in.tabletTY = 2000;
    in.speed = 1;
    CitySteering s;
    s.step(5000, in, 1);  // the first frame only takes the clock
    EXPECT_EQ(s.heading, 0);
    s.step(6000.7, in, 1);  // dt 1000
    EXPECT_NEAR(s.heading, 1.0, 1e-12);
    EXPECT_NEAR(s.x, std::sin(1.0) * 200, 1e-9);
    EXPECT_NEAR(s.z, -std::cos(1.0) * 200, 1e-9);
    // The start values of the tablet: nothing moves.
    CitySteering still;
    const SteeringInput rest = steeringInput(TabletState{}, JoystickState{});
    still.step(0, rest, 1);
    still.step(100000, rest, 1);
    EXPECT_EQ(still.x, 0);
    EXPECT_EQ(still.heading, 0);
}

TEST(ExtrusionScene, IdsNamesAndSlots) {
    const struct {
        int variant, id;
        const char* name;
    } cases[] = {{0, 2, "ExtrudeCity"},   {1, 13, "ExtrudeTube"},   {2, 5, "ExtrudeTree"},
                 {3, 11, "ExtrudeColumn"}, {4, 12, "ExtrudeTowers"}, {7, 3, "other"}};
    for (const auto& c : cases) {
        ExtrusionScene scene;
        scene.variant = c.variant;
        scene.instanceName = c.name;
        ParamBlock block;
        scene.describe(block);
        EXPECT_EQ(block.effectId, c.id);
        EXPECT_EQ(block.effectName, c.name);
        EXPECT_EQ(block.slots[19].name, "?");
    }
    ExtrusionScene city;
    ParamBlock block;
    city.describe(block);
    EXPECT_EQ(block.slots[16].name, "h/s");
    EXPECT_EQ(block.slots[15].choice, 10);
    ExtrusionScene towers;
    towers.variant = 4;
    towers.describe(block);
    EXPECT_EQ(block.slots[12].name, "mapping");
}

namespace {

// A block of `scene` at clock t: slot 10's and 11's integrals at t, plus the variant's own
// settings.
ParamBlock sceneBlock(ExtrusionScene& scene, double t) {
    ParamBlock block;
    scene.describe(block);
    block.slots[10].double2 = t;
    block.slots[11].double2 = t;
    block.slots[12].double2 = t;
    if (scene.variant == 0) block.slots[14].choice = 2;  // sine heights
    if (scene.variant == 1) block.slots[11].double2 = 2;  // reach 20
    if (scene.variant == 2) block.slots[11].slider1 = 4;  // a grown tree
    return block;
}

}  // namespace

TEST(ExtrusionScene, EachVariantDrawsAMovingStructure) {
    testWindow();
    const char* names[5] = {"ExtrudeCity", "ExtrudeTube", "ExtrudeTree", "ExtrudeColumn",
                            "ExtrudeTowers"};
    for (int v = 0; v < 5; ++v) {
        SCOPED_TRACE(names[v]);
        ExtrusionScene scene;
        scene.variant = v;
        scene.instanceName = names[v];
        // Before any frame the store is empty of this scene: the standard clear with both keep
        // switches on leaves the picture under it.
        ParamBlock keep = sceneBlock(scene, 1000);
        keep.slots[2].pool1 = keep.slots[3].pool1 = 1;
        clearScreen(0.2f, 0.2f, 0.2f);
        ScreenPixels under = readScreen();

        ParamBlock block = sceneBlock(scene, 3000);
        clearScreen(1, 0, 0);
        scene.render(block);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const ScreenPixels first = readScreen();
        snapshot(std::string("extrude_") + names[v] + "_a");
        EXPECT_GT(scene.store.count, 20);
        const int lit = litPixels(first.rgba);
        EXPECT_GT(lit, 20000);
        EXPECT_LT(first.at(400, 300).r - first.at(400, 300).g, 250);  // the red is cleared

        block = sceneBlock(scene, 9000);
        scene.render(block);
        snapshot(std::string("extrude_") + names[v] + "_b");
        EXPECT_GT(meanColourDifference(first, readScreen()), 2);

        // Drawing over a kept picture: what the structure does not cover stays.
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        scene.render(keep);
        glClearColor(0, 0, 0, 0);
        EXPECT_LT(meanColourDifference(under, readScreen()), 120);
    }
}

// The city's tags take the colour of the light alone, in GL's own material: red faces come out
// red and yellow ones yellow, not lifted towards grey by a white material. A scene drawn before
// it leaves its material behind neither.
TEST(ExtrusionScene, CityTagsInTheirLightColours) {
    testWindow();
    auto countTags = [](const ScreenPixels& s, int& red, int& yellow) {
        red = yellow = 0;
        for (size_t p = 0; p + 3 < s.rgba.size(); p += 4) {
            const int r = s.rgba[p], g = s.rgba[p + 1], b = s.rgba[p + 2];
            // Red faces lie flat to the light and come out dark red; lifted by a white
            // material they would be a pale grey-pink (182, 161, 161).
            if (r > 30 && 4 * g < 3 * r && 4 * b < 3 * r) ++red;
            if (r > 90 && g > 90 && b < std::min(r, g) / 3) ++yellow;
        }
    };
    ExtrusionScene tube;
    tube.variant = 1;
    tube.instanceName = "ExtrudeTube";
    ExtrusionScene city;
    city.instanceName = "ExtrudeCity";
    ParamBlock block;
    city.describe(block);
    block.slots[14].choice = 0;  // constant heights
    block.slots[15].double1 = 60;
    for (bool afterTube : {false, true}) {
        SCOPED_TRACE(afterTube ? "after the tube" : "alone");
        if (afterTube) {
            ParamBlock tubeBlock = sceneBlock(tube, 3000);
            tube.render(tubeBlock);
        }
        clearScreen(0, 0, 0);
        city.render(block);
        snapshot(std::string("extrude_city_tags") + (afterTube ? "_after_tube" : ""));
        int red = 0, yellow = 0;
        countTags(readScreen(), red, yellow);
        EXPECT_GT(red, 2000);
        EXPECT_GT(yellow, 2000);
    }
}

// Each edge a quad shares with another is outlined once: a quad extruded once is a box of five
// quads with twelve distinct edges, not twenty.
TEST(ExtrusionScene, SharedEdgesAreOutlinedOnce) {
    ExtrusionScene scene;
    scene.store.clear();
    const int q = scene.store.add(kSquare);
    scene.store.extrude(q, 50, -0.5);
    const struct {
        bool once;
        int lines;
    } cases[] = {{true, 12}, {false, 20}};
    for (const auto& c : cases) {
        scene.outlineEdgesOnce = c.once;
        scene.fillArrays(true);
        EXPECT_EQ(scene.outlineLines(), c.lines) << c.once;
        scene.fillArrays(false);
        EXPECT_EQ(scene.outlineLines(), 0);
    }
}

namespace {

Picture pictureOf(const ScreenPixels& s) {
    Picture p;
    p.width = kW;
    p.height = kH;
    p.rgb.reserve(static_cast<size_t>(kW) * kH * 3);
    for (size_t i = 0; i < s.rgba.size(); ++i) {
        if (i % 4 != 3) p.rgb.push_back(s.rgba[i]);
    }
    return p;
}

}  // namespace

// The faster forms against the straightforward one, frame by frame: leaving out the quads outside
// the view changes no pixel; outlining shared edges once moves only the ends of some lines, within
// the visual tolerance. The city is at its heaviest (sine heights up to the extrusion limit).
TEST(ExtrusionScene, FasterFormsMatchTheStraightforwardOne) {
    testWindow();
    const char* names[5] = {"ExtrudeCity", "ExtrudeTube", "ExtrudeTree", "ExtrudeColumn",
                            "ExtrudeTowers"};
    for (int v = 0; v < 5; ++v) {
        for (double t : {3000.0, 21000.0}) {
            SCOPED_TRACE(std::string(names[v]) + " at " + std::to_string(t));
            // cullHidden, outlineEdgesOnce
            const bool forms[3][2] = {{false, false}, {true, false}, {true, true}};
            ScreenPixels drawn[3];
            int kept = 0, all = 0;
            for (int f = 0; f < 3; ++f) {
                ExtrusionScene scene;
                scene.variant = v;
                scene.instanceName = names[v];
                scene.cullHidden = forms[f][0];
                scene.outlineEdgesOnce = forms[f][1];
                ParamBlock block = sceneBlock(scene, t);
                if (v == 2) block.slots[11].slider1 = 7;  // the tree fully grown
                clearScreen(0, 0, 0);
                scene.render(block);
                drawn[f] = readScreen();
                if (f == 1) {
                    kept = scene.quadsDrawable;
                    all = scene.store.count;
                }
            }
            EXPECT_EQ(maxColourDifference(drawn[0], drawn[1]), 0);
            const PictureDifference d =
                comparePictures(pictureOf(drawn[0]), pictureOf(drawn[2]));
            EXPECT_TRUE(withinTolerance(d, kVisualTolerance))
                << "mean " << d.meanAbsolute << ", " << d.farPixels << " pixels far off";
            if (v == 0) {
                EXPECT_LT(kept, all / 2);  // most of the city is behind or beside the eye
            }
        }
    }
}
// The lighting state comes back as it was found, also when every quad is left out of the view
// and the last material set is followed by no draw (GL keeps such a material pending and would
// lay it over the restored state at the next draw). The tube at its described block lies wholly
// outside the view.
TEST(ExtrusionScene, GivesBackTheMaterialWhenNothingIsDrawn) {
    testWindow();
    const float kFound[4] = {0.25f, 0.5f, 0.75f, 1};
    for (int v = 0; v < 5; ++v) {
        SCOPED_TRACE(v);
        ExtrusionScene scene;
        scene.variant = v;
        ParamBlock block;
        scene.describe(block);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kFound);
        for (int f = 0; f < 3; ++f) {
            block.evaluate(1000 + 40 * f);
            scene.render(block);
        }
        if (v == 1) {
            EXPECT_EQ(scene.quadsDrawable, 0);
        }
        float ambient[4];
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(ambient[k], kFound[k]) << k;
    }
    static const float kDefault[4] = {0.2f, 0.2f, 0.2f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kDefault);
}
