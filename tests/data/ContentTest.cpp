// What the effects rely on in the generated content, checked on small renders: the fractal
// sets zoom seamlessly and wrap, the mosaic pictures and tiles grow brighter in order, the
// objects are closed with outward faces, the figure moves between its frames, the normal maps
// hold unit normals and every ribbon drawing fits its format.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tools/gen/Fractal.h"
#include "tools/gen/Meshes.h"
#include "tools/gen/Pictures.h"
#include "tools/gen/Ribbons.h"

namespace {

// Mean absolute difference per channel between the middle half of `outer` and all of `inner`,
// both size x size, compared in blocks of 8 x 8 pixels of `outer` (16 x 16 of `inner`): zero
// when `inner` is `outer`'s middle seen twice as near. The blocks leave out the finest detail,
// which the nearer picture rightly adds.
double nestingError(const Picture& outer, const Picture& inner) {
    const int blocks = outer.width / 16, quarter = outer.width / 4;
    double sum = 0;
    for (int by = 0; by < blocks; ++by)
        for (int bx = 0; bx < blocks; ++bx) {
            Rgb o, i;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    o = add(o, outer.rgb(quarter + 8 * bx + x, quarter + 8 * by + y));
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) i = add(i, inner.rgb(16 * bx + x, 16 * by + y));
            o = scale(o, 1.0f / 64), i = scale(i, 1.0f / 256);
            sum += std::fabs(o.r - i.r) + std::fabs(o.g - i.g) + std::fabs(o.b - i.b);
        }
    return sum / (3.0 * blocks * blocks);
}

double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); ++i) sum += std::fabs(a.px[i] - b.px[i]);
    return sum / a.px.size();
}

TEST(Content, FractalPicturesNestAndWrap) {
    const int size = 128;
    for (int set = 0; set < kFractalSetCount; ++set) {
        SCOPED_TRACE(kFractalSets[set].prefix);
        const int n = kFractalSets[set].last - kFractalSets[set].first + 1;
        std::vector<Picture> pictures;
        for (int k : {0, 1, 2, 3, n / 2, n - 1}) pictures.push_back(renderFractal(set, k, size));
        const Picture& last = pictures[5];
        // Each picture is the middle of the one before, twice as near, and the last picture's
        // middle is the first, so the zoom wraps; a picture from elsewhere in the sequence does
        // not fit. Geometric sets nest exactly; the cloud sets let their finer octaves grow in
        // over several pictures, so their nesting is close rather than exact.
        const double nested =
            (nestingError(pictures[0], pictures[1]) + nestingError(pictures[1], pictures[2]) +
             nestingError(pictures[2], pictures[3]) + nestingError(last, pictures[0])) /
            4;
        const double unrelated =
            (nestingError(pictures[0], pictures[4]) + nestingError(pictures[1], pictures[4])) / 2;
        const bool clouds = set == 0 || set == 3 || set == 6 || set == 9 || set == 12;
        EXPECT_LT(nested, clouds ? 0.08 : 0.03);
        EXPECT_LT(nested, (clouds ? 0.6 : 0.2) * unrelated);
        // Picture n would be picture 0 again.
        EXPECT_LT(meanDifference(renderFractal(set, n, size), pictures[0]), 1e-4);
    }
}

TEST(Content, MosaicPicturesAndTilesGrowBrighterInOrder) {
    float previous = -1;
    for (int k = 0; k < 8; ++k) {
        const Picture p = renderMosaikPhoto(k);
        EXPECT_EQ(p.width, 512);
        EXPECT_EQ(p.height, 256);
        const float mean = p.meanLuminance();
        EXPECT_GT(mean, previous + 0.05f) << "photo " << k;
        previous = mean;
    }
    previous = -1;
    for (int k = 0; k < 16; ++k) {
        const float mean = renderMosaikTile(k).meanLuminance();
        EXPECT_GT(mean, previous + 0.01f) << "tile " << k;
        previous = mean;
    }
}

TEST(Content, ObjectsAreClosedWithOutwardFaces) {
    struct Case {
        const char* name;
        GenMesh mesh;
    } cases[] = {{"box", buildBox()},
                 {"cannon", buildCannon()},
                 {"arrow", buildArrow()},
                 {"knot", buildKnot()},
                 {"uv sphere", buildUvSphere(300, 24, 32)},
                 {"ico sphere", buildIcoSphere(300, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(signedVolume(c.mesh.vertices, c.mesh.faces), 0);
        // Closed: every edge is shared by exactly two faces, in opposite directions.
        std::map<std::pair<int, int>, int> edges;
        for (const GenFace& f : c.mesh.faces)
            for (auto [a, b] :
                 {std::pair{f.i0, f.i1}, std::pair{f.i1, f.i2}, std::pair{f.i2, f.i0}})
                ++edges[{a, b}];
        int open = 0;
        for (const auto& [edge, count] : edges)
            if (count != 1 || edges.count({edge.second, edge.first}) != 1) ++open;
        EXPECT_EQ(open, 0);
    }
    const double sphere =
        signedVolume(buildUvSphere(300, 24, 32).vertices, buildUvSphere(300, 24, 32).faces);
    EXPECT_NEAR(sphere, 4.18879 * 300 * 300 * 300, 0.02 * 4.18879 * 300 * 300 * 300);
}

TEST(Content, FigureHasSixteenDistinctPosesOfOneShape) {
    const GenMorphMesh robot = buildRobot();
    ASSERT_GE(robot.frames.size(), 15u);  // the catalogue steps through frames 0..14
    for (size_t k = 0; k < robot.frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(signedVolume(robot.frames[k], robot.faces), 0);
        if (k == 0) continue;
        double moved = 0;
        for (size_t i = 0; i < robot.frames[k].size(); ++i)
            moved =
                std::max(moved, double(std::fabs(robot.frames[k][i].y - robot.frames[k - 1][i].y) +
                                       std::fabs(robot.frames[k][i].z - robot.frames[k - 1][i].z)));
        EXPECT_GT(moved, 20.0);  // each pose differs visibly from the one before
    }
    EXPECT_EQ(robot.colours.size(), robot.frames[0].size());
}

TEST(Content, NormalMapsHoldUnitNormalsFacingOut) {
    Picture height(32, 32, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            height.at(x, y)[0] = 0.5f + 0.5f * std::sin(x * 0.4f) * std::cos(y * 0.3f);
    const Picture map = normalMapFromHeight(height, 10);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float* n = map.at(x, y);
            const float nx = 2 * n[0] - 1, ny = 2 * n[1] - 1, nz = 2 * n[2] - 1;
            EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-4f);
            EXPECT_GT(nz, 0);
        }
    // Height rising to the right tilts normals to the left.
    EXPECT_LT(map.at(1, 0)[0], 0.5f);
}

TEST(Content, EveryRibbonDrawingFitsTheFormat) {
    const std::vector<int> sizes = ribbonSetSizes();
    ASSERT_GE(sizes.size(), 2u);
    for (size_t set = 0; set < sizes.size(); ++set) {
        EXPECT_GE(sizes[set], 3);
        for (int file = 0; file < sizes[set]; ++file) {
            std::string text, error;
            EXPECT_TRUE(encodeRibbon(ribbonDrawing(static_cast<int>(set), file), text, error))
                << error;
        }
    }
    EXPECT_TRUE(ribbonDrawing(static_cast<int>(sizes.size()), 0).empty());
}

}  // namespace
