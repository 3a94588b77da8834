// Arrows: the index window and scene scale as pure geometry, the frame's factors from the slots,
// and a frame drawn on the offscreen context from a small mesh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "effects/Arrows.h"
#include "gfx/LoaderJob.h"
#include "tests/effects_3d_a/ThreeDTestSupport.h"

TEST(ArrowsGeometry, IndexWindowAndSceneScale) {
    const struct {
        double t13;
        int first, end;
        double scale;
    } cases[] = {
        {0, 0, 90, 1.0},                         // i0 clamps to 0
        {3000, 10, 110, 0.25},                   // z = 20
        {1425, 0, 99, 1 / std::pow(2.0, 0.95)},  // z = 9.5: z - 10 truncates toward zero to 0
        {-300, 0, 88, 1 / std::pow(2.0, -0.2)},  // z = -2: trunc(88) = 88
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t13 " << c.t13);
        int first = -1, end = -1;
        double scale = 0;
        arrowWindow(c.t13, first, end, scale);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
        EXPECT_NEAR(scale, c.scale, 1e-12);
    }
}

TEST(ArrowsGeometry, FactorsOfAFreshBlock) {
    ParamBlock block;
    block.slots[10].ctr = -1;  // every integral 0
    block.evaluate(0);
    const ArrowsFrame f = arrowsFrame(block);
    EXPECT_NEAR(f.sceneTilt, 9.375, 1e-9);
    EXPECT_NEAR(f.arrowTilt, 300 * std::pow(0.5, 25), 1e-15);
    EXPECT_NEAR(f.stretch, 501, 1e-9);
    EXPECT_NEAR(f.cameraDistance, 1100, 1e-9);  // far plane 2100
    EXPECT_EQ(f.firstArrow, 0);
    EXPECT_EQ(f.endArrow, 90);
    EXPECT_FLOAT_EQ(f.light[3], 0.09f);

    // Slot 19's modulation moves the camera: D = 100 slider1 + 1000 + slider2 x double1.
    block.slots[19].slider1 = 2;
    block.slots[19].slider2 = 3;
    block.slots[19].double1 = 50;
    EXPECT_NEAR(arrowsFrame(block).cameraDistance, 1350, 1e-9);
}

TEST(ArrowsRender, DrawsLitArrowsOnACleanFrame) {
    testWindow();
    ScratchWorkDir work;
    const std::string generated = std::string(TORK_RUNTIME_DIR) + "/data/arrowzoom/nuoli.ob3";
    work.copy(std::filesystem::exists(generated)
                  ? generated
                  : std::string(TORK_FIXTURES_DIR) + "/mesh/arrow.ob3",
              Arrows::kMeshPath);
    Arrows arrows;
    ASSERT_TRUE(arrows.arrow.allocated);
    ASSERT_EQ(testWindow().quitRequested, 0);

    Arrows& effect = arrows;
    ParamBlock block = describedBlock([&](ParamBlock& b) { effect.describe(b); }, 3000);
    EXPECT_EQ(block.effectId, 19);
    EXPECT_EQ(block.effectName, "Arrows");
    EXPECT_EQ(block.slots[13].name, "");

    clearScreen(1, 0, 0, 1, 1.0);
    arrows.render(block);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<unsigned char> frame = readScreen().rgba;
    saveBackBuffer(work.outputPath("arrows_default.png"));
    // The red picture was cleared, and some arrows are lit.
    int red = 0;
    for (size_t p = 0; p < frame.size(); p += 4) {
        if (frame[p] > 200 && frame[p + 1] < 30 && frame[p + 2] < 30) red += 1;
    }
    EXPECT_EQ(red, 0);
    EXPECT_GT(litPixels(frame), 500);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));

    // The light is placed before the camera transform, so GL keeps its position unchanged in
    // eye coordinates: X, Y, Z = 100000 sin(t10 x 0.025, 0.029, 0.041), w = 0.09.
    const double t10 = 7000;
    block.slots[10].double2 = t10;
    arrows.render(block);
    GLfloat light[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, light);
    EXPECT_NEAR(light[0], 100000 * std::sin(t10 * 0.025), 1);
    EXPECT_NEAR(light[1], 100000 * std::sin(t10 * 0.029), 1);
    EXPECT_NEAR(light[2], 100000 * std::sin(t10 * 0.041), 1);
    EXPECT_FLOAT_EQ(light[3], 0.09f);
}

namespace {

// 4 x 4 matrices, column-major as GL keeps them, for the expected transform chain.
struct Mat {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat operator*(const Mat& a, const Mat& b) {
    Mat r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

Mat scaled(double x, double y, double z) {
    Mat r;
    r.m[0] = x, r.m[5] = y, r.m[10] = z;
    return r;
}

Mat translated(double x, double y, double z) {
    Mat r;
    r.m[12] = x, r.m[13] = y, r.m[14] = z;
    return r;
}

// A rotation by `degrees` about one of the axes (0 x, 1 y, 2 z), counter-clockwise looking
// down the axis.
Mat rotated(double degrees, int axis) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Mat r;
    const int p = (axis + 1) % 3, q = (axis + 2) % 3;
    r.m[p * 4 + p] = c, r.m[q * 4 + q] = c;
    r.m[p * 4 + q] = s, r.m[q * 4 + p] = -s;
    return r;
}

}  // namespace

TEST(ArrowsRender, EachArrowIsPlacedByTheTransformChainInOrder) {
    // Each arrow's mesh is replaced by four points (its origin and a point on each axis), drawn
    // in feedback mode: their window positions must be those of the chain camera, scene tilt,
    // zoom scale, the arrow's scale and three turns, 0.06, its offset, its tilt, its stretch and
    // its spin, in this order.
    testWindow();
    ScratchWorkDir work;
    work.copy(std::string(TORK_FIXTURES_DIR) + "/mesh/arrow.ob3", Arrows::kMeshPath);
    Arrows arrows;
    ASSERT_TRUE(arrows.arrow.allocated);
    const GLuint ownList = arrows.arrow.displayList;
    const GLuint points = glGenLists(1);
    glNewList(points, GL_COMPILE);
    glBegin(GL_POINTS);
    glVertex3d(0, 0, 0);
    glVertex3d(40, 0, 0);
    glVertex3d(0, 40, 0);
    glVertex3d(0, 0, 40);
    glEnd();
    glEndList();
    arrows.arrow.displayList = points;

    ParamBlock block = describedBlock([&](ParamBlock& b) { arrows.describe(b); }, 0);
    block.slots[10].double2 = -5000;  // light and scene tilt (about 198 degrees)
    block.slots[11].double2 = 12000;  // arrow tilt (about 210 degrees)
    block.slots[12].double2 = 1000;   // stretch (about 237)
    block.slots[13].double2 = 1650;   // zoom 11: arrows 1 .. 100
    block.slots[14].double2 = 20000;  // spin
    const ArrowsFrame f = arrowsFrame(block);
    ASSERT_GT(f.sceneTilt, 1);
    ASSERT_GT(f.arrowTilt, 1e-3);
    ASSERT_GT(f.stretch, 1.001);

    std::vector<GLfloat> feedback(1 << 16);
    glViewport(0, 0, 800, 600);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    arrows.render(block);
    const GLint used = glRenderMode(GL_RENDER);
    arrows.arrow.displayList = ownList;
    glDeleteLists(points, 1);
    ASSERT_GT(used, 0);
    std::vector<std::array<double, 3>> got;
    for (GLint at = 0; at < used;) {
        const GLfloat token = feedback[at++];
        ASSERT_EQ(token, GLfloat(GL_POINT_TOKEN));
        got.push_back({feedback[at], feedback[at + 1], feedback[at + 2]});
        at += 3;
    }

    // The expected chain, from the numbers of the frame.
    const double d = f.cameraDistance, near = 5, far = d + 1000;
    const double fy = 1 / std::tan(30 * M_PI / 180);
    Mat projection;
    projection.m[0] = fy / (800.0 / 600.0);
    projection.m[5] = fy;
    projection.m[10] = (far + near) / (near - far);
    projection.m[11] = -1;
    projection.m[14] = 2 * far * near / (near - far);
    projection.m[15] = 0;
    const Mat camera = scaled(-1, 1, -1) * translated(0, 0, d);  // from (0, 0, -D) to the origin
    const Mat scene = projection * camera * rotated(f.sceneTilt, 0) *
                      rotated(0.825 * f.sceneTilt, 1) * scaled(f.sceneScale, f.sceneScale,
                                                                 f.sceneScale);
    std::vector<std::array<double, 3>> want;
    for (int i = f.firstArrow; i < f.endArrow; ++i) {
        const double own = std::pow(2.0, i / 10.0);
        const Mat m = scene * scaled(own, own, own) * rotated(121.6 * i, 0) * rotated(37.0 * i, 1) *
                      rotated(263.0 * i, 2) * scaled(0.06, 0.06, 0.06) *
                      translated(50 * std::sin(2.7 * i), 50 * std::sin(3.1 * i),
                                 550 * std::sin(1.3 * i)) *
                      rotated(f.arrowTilt, 0) * scaled(1, f.stretch, 1) *
                      rotated(-0.1 * f.spinIntegral * arrowSpinFactor(i), 2);
        const double corners[4][3] = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}, {0, 0, 40}};
        for (const auto& p : corners) {
            double clip[4];
            for (int row = 0; row < 4; ++row) {
                clip[row] = m.m[row] * p[0] + m.m[4 + row] * p[1] + m.m[8 + row] * p[2] +
                            m.m[12 + row];
            }
            const double w = clip[3];
            if (!(w > 0) || std::fabs(clip[0]) > w || std::fabs(clip[1]) > w ||
                std::fabs(clip[2]) > w)
                continue;  // outside the view: GL drops the point
            want.push_back({(clip[0] / w + 1) * 400, (clip[1] / w + 1) * 300, (clip[2] / w + 1) / 2});
        }
    }
    ASSERT_GT(want.size(), 40u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k][0], want[k][0], 0.5) << "point " << k;
        EXPECT_NEAR(got[k][1], want[k][1], 0.5) << "point " << k;
        EXPECT_NEAR(got[k][2], want[k][2], 1e-3) << "point " << k;
    }
}
