// PointCloud: rows of points per triangle and their spacing for each choice of edges, the faces
// that add nothing, jitter, growth, the point limit and the depth order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/Ob3Mesh.h"
#include "gfx/PointCloud.h"

TEST(PointCloudSampling, RowsAndSpacingPerTriangle) {
    // Without jitter the face density u is the density: rows every 100 / u units of the two
    // chosen edges (the first half a step in), points every 50 / u units along a row (the first
    // 25 / u units from the row's start).
    const struct {
        const char* what;
        float p[3][3];
        double density;
        int points;
        float first[3], second[3];
    } cases[] = {
        // Legs of 100 and a hypotenuse: no difference is strictly largest, so the rows run
        // between i0->i2 and i1->i2: 2 rows of 2 and 1 points, 50 units apart along a row.
        {"right triangle",
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}},
         1,
         3,
         {25, 20.710678f, 0},
         {75, 20.710678f, 0}},
        // L01 200, L12 300, L02 400: |L01 - L02| is largest, rows between i0->i1 and i2->i1:
        // 5 rows of 7, 6, 4, 2 and 1 points.
        {"edges meeting in i1",
         {{0, 0, 0}, {137.5f, 145.236875f, 0}, {400, 0, 0}},
         1,
         20,
         {38.75f, 14.523688f, 0},
         {88.75f, 14.523688f, 0}},
        // L01 300, L12 316, L02 100: |L12 - L02| is largest, rows between i0->i1 and i0->i2:
        // 4 rows of 1, 2, 4 and 6 points.
        {"edges starting in i0",
         {{0, 0, 0}, {300, 0, 0}, {0, 100, 0}},
         1,
         13,
         {13.782918f, 7.905694f, 0},
         {88.782918f, 7.905694f, 0}},
        // Three equal edges: rows between i0->i2 and i1->i2, so each row keeps one height z.
        {"equal edges",
         {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}},
         1,
         3,
         {64.644661f, 17.677670f, 17.677670f},
         {29.289322f, 53.033009f, 17.677670f}},
        // Density 2 halves both spacings: 5 rows of 4, 3, 2, 1 and 0 points, 25 units apart.
        {"density 2",
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}},
         2,
         10,
         {12.5f, 10.355339f, 0},
         {37.5f, 10.355339f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PointCloud cloud;
        cloud.sampleTriangle(c.p[0], c.p[1], c.p[2], c.density, 0);
        EXPECT_EQ(cloud.pointCount, c.points);
        ASSERT_GE(cloud.pointCount, 2);
        const CloudPoint& a = cloud.points[0];
        const CloudPoint& b = cloud.points[1];
        EXPECT_NEAR(a.x, c.first[0], 1e-3);
        EXPECT_NEAR(a.y, c.first[1], 1e-3);
        EXPECT_NEAR(a.z, c.first[2], 1e-3);
        EXPECT_NEAR(b.x, c.second[0], 1e-3);
        EXPECT_NEAR(b.y, c.second[1], 1e-3);
        EXPECT_NEAR(b.z, c.second[2], 1e-3);
        EXPECT_EQ(a.colour, 0xFFFFFFu);
    }
}

TEST(PointCloudSampling, FacesThatAddNothing) {
    const float o[3] = {0, 0, 0}, x[3] = {100, 0, 0}, y[3] = {0, 100, 0};
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        const float *p0, *p1, *p2;
        double density, jitter;
    } cases[] = {
        {"two equal corners", o, x, x, 1, 0}, {"density 0 without jitter", o, x, y, 0, 0},
        {"negative density", o, x, y, -3, 0}, {"NaN density", o, x, y, std::nan(""), 0},
        {"density -inf", o, x, y, -inf, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PointCloud cloud;
        cloud.sampleTriangle(c.p0, c.p1, c.p2, c.density, c.jitter);
        EXPECT_EQ(cloud.pointCount, 0);
    }
}

TEST(PointCloudSampling, AnyDensityOrJitterEndsWithinTheWorkBound) {
    // Slot values far beyond any picture: the sampling returns, with at most kMaxPoints points.
    // An infinite density on edges that start together in i0 makes rows that never advance and
    // add nothing (each starts and ends in i0); they end on the work bound, not on a full cloud.
    const double inf = std::numeric_limits<double>::infinity();
    const float o[3] = {0, 0, 0}, x[3] = {300, 0, 0}, y[3] = {0, 100, 0}, r[3] = {100, 0, 0},
                u[3] = {0, 100, 0};
    const struct {
        const char* what;
        const float *p0, *p1, *p2;
        double density, jitter;
    } cases[] = {
        {"infinite density, edges starting in i0", o, x, y, inf, 0},
        {"infinite jitter, edges starting in i0", o, x, y, 1, inf},
        {"infinite density and jitter", o, x, y, inf, inf},
        {"density 3e5 (slot 19 at 1e6)", o, x, y, 3e5, 0},
        {"density 1e300, edges meeting in i2", o, r, u, 1e300, 0},
        {"jitter 1e300", o, r, u, 1, 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PointCloud cloud;
        cloud.sampleTriangle(c.p0, c.p1, c.p2, c.density, c.jitter);
        EXPECT_LE(cloud.pointCount, PointCloud::kMaxPoints);
        EXPECT_LE(cloud.pointCount, 1 << 18);  // about a second of sprites on llvmpipe
    }

    // A mesh of many faces at slot 19's 1e6: the bound holds over the whole sampling, and the
    // next frame's sampling gets the whole bound again.
    ParsedMesh parsed;
    for (int f = 0; f < 200; ++f) {
        const float z = static_cast<float>(-f);
        parsed.positions.insert(parsed.positions.end(), {0, 0, z, 300, 0, z, 0, 100, z});
        MeshFace face;
        face.i0 = 3 * f, face.i1 = 3 * f + 1, face.i2 = 3 * f + 2;
        parsed.faces.push_back(face);
    }
    parsed.vertexCount = 600;
    Ob3Mesh mesh;
    mesh.assign(std::move(parsed));
    PointCloud cloud;
    for (int frame = 0; frame < 2; ++frame) {
        cloud.sampleMesh(mesh, 3e5, 0.1);
        EXPECT_EQ(cloud.pointCount, PointCloud::kMaxPoints) << frame;
    }
    cloud.sampleMesh(mesh, inf, 0);
    EXPECT_LE(cloud.pointCount, PointCloud::kMaxPoints);
    cloud.sampleMesh(mesh, 1, 0);  // back to a sane density: the whole mesh is sampled again
    EXPECT_GT(cloud.pointCount, 200);
}

TEST(PointCloudSampling, JitterSpreadsTheDensityAndRepeatsWithItsSeed) {
    const float p0[3] = {0, 0, 0}, p1[3] = {1000, 0, 0}, p2[3] = {0, 1000, 0};
    PointCloud plain;
    plain.sampleTriangle(p0, p1, p2, 1, 0);
    PointCloud a, b;
    a.seed(7);
    b.seed(7);
    a.sampleTriangle(p0, p1, p2, 1, 0.5);
    b.sampleTriangle(p0, p1, p2, 1, 0.5);
    EXPECT_EQ(a.pointCount, b.pointCount);
    EXPECT_NE(a.pointCount, plain.pointCount);
    // Face density within 1 +- 0.1, row density within that +- 0.5: the count stays within the
    // densities' range (points grow with the square of the density).
    EXPECT_GT(a.pointCount, plain.pointCount * 0.3);
    EXPECT_LT(a.pointCount, plain.pointCount * 2.6);
}

TEST(PointCloudSampling, MeshFacesInDepthOrderFromCurrentPositions) {
    // Two triangles, the far one second in the file: the cloud starts with the far one.
    ParsedMesh parsed;
    parsed.vertexCount = 6;
    parsed.positions = {0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, -50, 100, 0, -50, 0, 100, -50};
    parsed.faces.resize(2);
    parsed.faces[0].i0 = 0, parsed.faces[0].i1 = 1, parsed.faces[0].i2 = 2;
    parsed.faces[1].i0 = 3, parsed.faces[1].i1 = 4, parsed.faces[1].i2 = 5;
    Ob3Mesh mesh;
    mesh.assign(std::move(parsed));
    PointCloud cloud;
    cloud.sampleMesh(mesh, 1, 0);
    ASSERT_EQ(cloud.pointCount, 6);
    EXPECT_FLOAT_EQ(cloud.points[0].z, -50);
    EXPECT_FLOAT_EQ(cloud.points[5].z, 0);

    // A second sampling reuses the arrays and replaces the points.
    cloud.sampleMesh(mesh, 0, 0);
    EXPECT_EQ(cloud.pointCount, 0);
    EXPECT_EQ(cloud.capacity, 1000);

    Ob3Mesh empty;
    cloud.sampleMesh(empty, 1, 0);
    EXPECT_EQ(cloud.pointCount, 0);
}

TEST(PointCloudStorage, GrowsByDoublingAndStopsAtItsLimit) {
    PointCloud cloud;
    EXPECT_EQ(cloud.capacity, 1000);
    for (int i = 0; i < 999; ++i) cloud.append({0, 0, float(i), PointCloud::kWhite});
    EXPECT_EQ(cloud.capacity, 1000);
    cloud.append({0, 0, 999, PointCloud::kWhite});  // pointCount 999 >= capacity - 1: grows
    EXPECT_EQ(cloud.capacity, 2000);
    ASSERT_EQ(cloud.pointCount, 1000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(cloud.points[i].z, float(i));
    EXPECT_GE(cloud.order.size(), 2000u);
    EXPECT_GE(cloud.keys.size(), 2000u);

    // An unbounded density fills the cloud to its limit and returns.
    const float p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {0, 100, 0};
    cloud.clear();
    cloud.sampleTriangle(p0, p1, p2, std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(cloud.pointCount, PointCloud::kMaxPoints);
    EXPECT_FALSE(cloud.append({}));
}

TEST(PointCloudStorage, SortByDepthIsStableOnTruncatedKeys) {
    PointCloud cloud;
    // Keys trunc(z x 256): 256, 25, 0 (-0.9 truncates toward zero), 25, -256, 0.
    const float z[] = {1.0f, 0.1f, -0.001f, 0.1f, -1.0f, 0.0f};
    for (float v : z) cloud.append({0, 0, v, PointCloud::kWhite});
    cloud.sortByDepth();
    const int want[] = {4, 2, 5, 1, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cloud.order[i], want[i]) << "position " << i;
}
