// Displacement: heights from the height map's brightness (flattened and terraced), the landscape
// as a viewer sees it, and the vertex arrays against the corner-by-corner drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/Displacement.h"
#include "engine/ParamBlock.h"
#include "tests/effects_3d_b/Effects3dTestSupport.h"

namespace {

// Every texel is opaque; the size is kHeightMapSize squared, at four bytes each.
std::vector<unsigned char> uniformTexels(unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgba(kHeightMapSize * kHeightMapSize * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return rgba;
}

// The block is described but not evaluated; callers evaluate it when they need a show time.
ParamBlock describedBlock(Displacement& effect) {
    ParamBlock block;
    effect.describe(block);
    return block;
}

// Largest distance of the sampled depths from the plane that fits them best (least squares in
// screen x and y); also reports whether every sample hit the landscape.
double depthPlaneResidual(const std::vector<float>& depth, bool& allCovered) {
    // The sums are taken over a sparse grid from (10, 10), every 31 pixels across and 29 down, and
    // serve as the least-squares normal equations.
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, n = 0, sz = 0, sxz = 0, syz = 0;
    allCovered = true;
    for (int y = 10; y < kH; y += 29) {
        for (int x = 10; x < kW; x += 31) {
            const double z = depth[static_cast<size_t>(y) * kW + x];
            // A sample counts as covered only below depth 1.0, so a pixel left at the far value
            // marks a gap in the landscape.
            allCovered &= z < 1.0;
            sxx += x * x, sxy += x * y, syy += y * y, sx += x, sy += y, n += 1;
            sz += z, sxz += x * z, syz += y * z;
        }
    }
    // Normal equations of z = a x + b y + c, solved by Cramer's rule.
    const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
    const double v[3] = {sxz, syz, sz};
    // Determinant by cofactor expansion along the first row; det(m) is non-zero because the
    // samples spread in both x and y.
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double coef[3];
    // Cramer's rule: column c of m is swapped for v, so coef holds a, b and c of z = a x + b y +
    // c.
    for (int c = 0; c < 3; ++c) {
        double mc[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) mc[r][k] = k == c ? v[r] : m[r][k];
        coef[c] = det(mc) / det(m);
    }
    // The worst absolute residual is taken over the same sample grid as the fit.
    double worst = 0;
    for (int y = 10; y < kH; y += 29)
        for (int x = 10; x < kW; x += 31)
            worst = std::max(worst, std::abs(depth[static_cast<size_t>(y) * kW + x] -
                                             (coef[0] * x + coef[1] * y + coef[2])));
    return worst;
}

// The effects world is set up once for the whole suite, not once per render test.
class DisplacementRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setUpEffectsWorld(); }
};

}  // namespace

// The brightness is the channel sum, so white gives 255 x 3 = 765 at every texel.
TEST(DisplacementLogic, WhitePictureLiftsEveryCornerBySevenPointSixFiveTimesHeight) {
    HeightGrid grid;
    const std::vector<unsigned char> white = uniformTexels(255, 255, 255);
    buildHeightGrid(white.data(), grid);
    EXPECT_EQ(grid.h[0][0], 765);
    EXPECT_EQ(grid.h[63][63], 765);

    for (double height : {1.0, 2.0, 0.5}) {
        ParamBlock block;
        block.slots[11].slider1 = height;
        const ReliefSettings settings = reliefSettings(block);
        // The height slider scales by 0.01: height 2 gives 0.02 x 765 = 15.3.
        const float want = static_cast<float>(0.01 * height) * 765;
        EXPECT_NEAR(want, 7.65 * height, 1e-4);
        // Cells past 63 check that the tiling map repeats; on a uniform map they must match cell
        // (0, 0).
        for (auto [j, k] : {std::pair{0, 0}, {63, 63}, {64, 127}, {190, 190}}) {
            const CellHeights c = cellHeights(grid, j, k, settings);
            EXPECT_FLOAT_EQ(c.a, want);
            EXPECT_FLOAT_EQ(c.b, want);
            EXPECT_FLOAT_EQ(c.c, want);
            EXPECT_FLOAT_EQ(c.d, want);
        }
        ReliefMesh mesh;
        mesh.setHeights(grid, settings);
        // The stride of 3 x 997 keeps v on a vertex start, so v + 1 is always a y coordinate.
        for (size_t v = 0; v < mesh.positions.size(); v += 3 * 997)
            ASSERT_FLOAT_EQ(mesh.positions[v + 1], want);
    }
}

TEST(DisplacementLogic, CornersReadTheTilingMapFlattenedAndTerraced) {
    // Brightness that tells rows and columns apart: row * 10 + column.
    HeightGrid grid;
    // Each height encodes its place: 26 is row 2, column 6.
    for (int r = 0; r < kHeightMapSize; ++r)
        for (int c = 0; c < kHeightMapSize; ++c) grid.h[r][c] = r * 10 + c;

    ReliefSettings plain;
    plain.scale = 1;
    // Cell (j, k): a = H[g][hn], b = H[g][h], c = H[gn][h], d = H[gn][hn], tiling every 64.
    CellHeights c = cellHeights(grid, 2, 5, plain);
    EXPECT_FLOAT_EQ(c.a, 26);
    EXPECT_FLOAT_EQ(c.b, 25);
    EXPECT_FLOAT_EQ(c.c, 35);
    EXPECT_FLOAT_EQ(c.d, 36);
    // Cell 127 gives g = h = 63 and gn = hn = 0: a = H[63][0] = 630, b = 693, c = H[0][63] = 63, d
    // = H[0][0] = 0.
    c = cellHeights(grid, 63 + 64, 63 + 64, plain);  // the last row and column wrap to 0
    EXPECT_FLOAT_EQ(c.a, 630);
    EXPECT_FLOAT_EQ(c.b, 693);
    EXPECT_FLOAT_EQ(c.c, 63);
    EXPECT_FLOAT_EQ(c.d, 0);

    ReliefSettings flat = plain;
    flat.flatten = true;
    // Flattening gives all four corners their mean: (26 + 25 + 35 + 36) / 4 = 30.5.
    c = cellHeights(grid, 2, 5, flat);
    for (float h : {c.a, c.b, c.c, c.d}) EXPECT_FLOAT_EQ(h, 30.5f);

    ReliefSettings steps = flat;
    steps.terrace = true;
    steps.step = 4;
    c = cellHeights(grid, 2, 5, steps);  // the shared height 30.5 down to a multiple of 4
    for (float h : {c.a, c.b, c.c, c.d}) EXPECT_FLOAT_EQ(h, 28);
    steps.flatten = false;
    // Without flattening each corner is floored on its own: 26 and 25 go to 24, 35 to 32, and 36
    // stays.
    c = cellHeights(grid, 2, 5, steps);
    EXPECT_FLOAT_EQ(c.a, 24);
    EXPECT_FLOAT_EQ(c.b, 24);
    EXPECT_FLOAT_EQ(c.c, 32);
    EXPECT_FLOAT_EQ(c.d, 36);
}

// The step is trshld x height; when it is 1 or less, terracing turns off and the slider is written
// back as 1.
TEST(DisplacementLogic, TerraceStepOfOneOrLessSnapsTheSliderToOne) {
    struct Case {
        bool on;
        double trshld, height;
        bool terrace;
        double sliderAfter;
    };
    const Case cases[] = {
        {true, 3, 2, true, 3},        // step 6
        {true, 0.5, 2, false, 1},     // step 1: snapped
        {true, 0.2, 1, false, 1},     // step 0.2: snapped
        {true, 1, 1.5, true, 1},      // step 1.5
        {false, 0.2, 1, false, 0.2},  // terracing off: nothing changes
    };
    // A fresh block per case keeps one case's written-back slider out of the next.
    for (const Case& c : cases) {
        ParamBlock block;
        block.slots[12].pool1 = c.on;
        block.slots[12].slider1 = c.trshld;
        block.slots[11].slider1 = c.height;
        const ReliefSettings s = reliefSettings(block);
        EXPECT_EQ(s.terrace, c.terrace) << c.trshld << " x " << c.height;
        // reliefSettings writes to the block it reads, so the slider is checked after the call.
        EXPECT_DOUBLE_EQ(block.slots[12].slider1, c.sliderAfter);
        if (s.terrace) {
            EXPECT_FLOAT_EQ(s.step, static_cast<float>(c.trshld * c.height));
        }
    }
}

TEST(DisplacementLogic, MeshCornersAndTextureSteps) {
    // A mesh without setHeights has only its flat layout, which is what the checks read.
    ReliefMesh mesh;
    // Cell (0, 0): (95, -96), (96, -96), (96, -95), (95, -95); the last cell (190, 190) lies at
    // x -95 .. -94, z 94 .. 95.
    const float first[4][2] = {{95, -96}, {96, -96}, {96, -95}, {95, -95}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(mesh.positions[v * 3], first[v][0]);
        EXPECT_FLOAT_EQ(mesh.positions[v * 3 + 2], first[v][1]);
    }
    // kReliefVertices - 4 is the last cell's first corner, at three floats per vertex.
    const size_t last = (kReliefVertices - 4) * 3;
    EXPECT_FLOAT_EQ(mesh.positions[last], -95);
    EXPECT_FLOAT_EQ(mesh.positions[last + 2], 94);
    // Texture (du (h + 1), dv g) at the first corner; 64 cells span the screen's 800 x 600.
    EXPECT_FLOAT_EQ(mesh.screenCoords[0], 0.01220703125f);
    EXPECT_FLOAT_EQ(mesh.screenCoords[1], 0);
    // Each cell holds four corners of two floats. Corner 3 of cell 63 reaches 64 x 12.5 = 800
    // across and 64 x 9.375 = 600 down.
    const size_t cell63 = (63 * kReliefCells + 63) * 4 * 2;  // row 63, column 63, corner 3
    EXPECT_FLOAT_EQ(mesh.screenCoords[cell63 + 6], 800.0f / 1024);
    EXPECT_FLOAT_EQ(mesh.screenCoords[cell63 + 7], 600.0f / 1024);
    EXPECT_FLOAT_EQ(mesh.videoCoords[cell63 + 6], 1);
    EXPECT_FLOAT_EQ(mesh.videoCoords[cell63 + 7], 1);
    // Column 64 begins a new tile, so the video coordinate starts again from 0.
    const size_t cell64 = 64 * 4 * 2;  // row 0, column 64 starts the next tile
    EXPECT_FLOAT_EQ(mesh.videoCoords[cell64 + 2], 0);
}

// A black clear gives zero heights everywhere, so the depth buffer must lie on one plane with
// nothing uncovered.
TEST_F(DisplacementRender, BlackSourceDrawsAPlaneThatFillsTheView) {
    Displacement effect;
    ParamBlock block = describedBlock(effect);
    EXPECT_EQ(block.effectId, 22);
    EXPECT_EQ(block.slots[13].name, "camera");
    block.evaluate(1000);

    clearScreen(0, 0, 0);
    effect.render(block);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Every 7th row and 5th column is sampled, enough to catch any non-zero height.
    for (int r = 0; r < kHeightMapSize; r += 7)
        for (int c = 0; c < kHeightMapSize; c += 5) ASSERT_EQ(effect.heights.h[r][c], 0);
    bool covered = false;
    const double flat = depthPlaneResidual(readDepth(), covered);
    EXPECT_TRUE(covered);
    EXPECT_LT(flat, 1e-6);

    // Half white, half black: a step in the landscape, no longer one plane.
    fillScreen([](int x, int) {
        return x < kW / 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    });
    effect.render(block);
    snapshot("displacement-step");
    const double stepped = depthPlaneResidual(readDepth(), covered);
    // Both bounds are needed: flat can be near 0, so 100 x flat alone would prove little.
    EXPECT_GT(stepped, 100 * flat);
    EXPECT_GT(stepped, 1e-6);
}

TEST_F(DisplacementRender, ArraysDrawTheSamePixelsAsCornerByCorner) {
    Displacement effect;
    ParamBlock block = describedBlock(effect);
    block.evaluate(1000);
    // A picture with relief and texture everywhere.
    auto picture = [](int x, int y) {
        return Rgba{(x * 7 + y * 3) % 256,
                    static_cast<int>(127 + 127 * std::sin(x * 0.05) * std::cos(y * 0.07)),
                    (x ^ y) % 256, 255};
    };
    struct Case {
        bool flatten, terrace, video;
    };
    // The cases cover plain heights, flattened with terraces, and terraces on the video surface.
    for (const Case c :
         {Case{false, false, false}, Case{true, true, false}, Case{false, true, true}}) {
        block.slots[11].pool1 = c.flatten;
        block.slots[12].pool1 = c.terrace;
        // With trshld 12 the step is 12 x height, well above 1, so terracing stays on.
        block.slots[12].slider1 = 12;
        block.slots[15].pool1 = c.video;  // no live video here: a black surface
        effect.immediateMode = false;
        // The screen is refilled before each drawing because the effect reads it as its source and
        // draws over it.
        fillScreen(picture);
        effect.render(block);
        const ScreenPixels arrays = readScreen();
        snapshot("displacement-arrays");
        effect.immediateMode = true;
        fillScreen(picture);
        effect.render(block);
        const ScreenPixels immediate = readScreen();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        int differing = 0;
        // All four channels are compared byte by byte, so even an alpha mismatch fails.
        for (size_t i = 0; i < arrays.rgba.size(); ++i)
            differing += arrays.rgba[i] != immediate.rgba[i];
        EXPECT_EQ(differing, 0) << "flatten " << c.flatten << " terrace " << c.terrace;
    }
}
