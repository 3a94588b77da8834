// Mesh parsing and geometry without GL: a table of small ".ob3" and ".lwd" files, each with what
// a loaded mesh must hold or why the file is refused; then depth order, morph and ripples.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "gfx/Ob3Mesh.h"
#include "gfx/Ob3Parse.h"
#include "tests/mesh/MeshBytes.h"

namespace {

// Checks element index of a packed x, y, z array; the ASSERT on the size ends only this helper, so
// the caller's test goes on with its other checks.
void expectVec3(const std::vector<float>& array, int index, float x, float y, float z) {
    SCOPED_TRACE(testing::Message() << "element " << index);
    ASSERT_LE(static_cast<size_t>(index) * 3 + 3, array.size());
    EXPECT_NEAR(array[index * 3], x, 1e-5);
    EXPECT_NEAR(array[index * 3 + 1], y, 1e-5);
    EXPECT_NEAR(array[index * 3 + 2], z, 1e-5);
}

// Three corners in the y-z plane: the face (0, 1, 2) faces +x.
MeshBytes ob3Header(int vertices, int faces) {
    MeshBytes b;
    // Writes the counts as two 16-bit values but always exactly three vertices, so callers pass 3
    // as the vertex count; edges (0, 10, 0) and (0, 0, 10) from corner 0 give the cross product
    // (100, 0, 0).
    b.u16(vertices).u16(faces).vertex(0, 0, 0).vertex(0, 10, 0).vertex(0, 0, 10);
    return b;
}

LwdSpec lwdTriangle() {
    // The same triangle in lwd form with the spec's defaults: pair flag 1, no further frames,
    // colour flag 0.
    LwdSpec s;
    s.vertices = {{0, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    s.faces = {{0, 1, 2}};
    return s;
}

struct ParseCase {
    const char* name;
    bool lwd;
    std::vector<unsigned char> bytes;
    bool accepted;
    // Accepted files: checks on the mesh and the number of dropped faces. Refused files: a part of
    // the reason.
    std::function<void(const Ob3Mesh&, int dropped)> check;
    const char* reasonPart = "";
};

std::vector<ParseCase> parseCases() {
    std::vector<ParseCase> cases;

    // Face 1 repeats vertex 0, so its cross product is zero and it gets (0, 0, 1). Vertex 0
    // appears twice in that face but adds its normal once: (1, 0, 0) + (0, 0, 1) normalised is (h,
    // 0, h), where a double count would give the direction of (1, 0, 2).
    cases.push_back({"degenerate face gets normal (0, 0, 1), counted once per vertex", false,
                     ob3Header(3, 2).ob3Face(0, 1, 2).ob3Face(0, 0, 1).data, true,
                     [](const Ob3Mesh& m, int) {
                         expectVec3(m.faceNormals, 0, 1, 0, 0);
                         expectVec3(m.faceNormals, 1, 0, 0, 1);
                         const float h = 0.70710678f;
                         expectVec3(m.vertexNormals, 0, h, 0, h);
                         expectVec3(m.vertexNormals, 1, h, 0, h);
                         expectVec3(m.vertexNormals, 2, 1, 0, 0);
                     }});

    {
        MeshBytes b;
        // Vertex 3 is in no face.
        b.u16(4).u16(1).vertex(0, 0, 0).vertex(0, 10, 0).vertex(0, 0, 10).vertex(5, 5, 5);
        b.ob3Face(0, 1, 2);
        cases.push_back(
            {"unused vertex gets normal (0, 0, 1)", false, b.data, true, [](const Ob3Mesh& m, int) {
                 expectVec3(m.vertexNormals, 0, 1, 0, 0);
                 expectVec3(m.vertexNormals, 3, 0, 0, 1);
                 expectVec3(m.restVertexNormals, 3, 0, 0, 1);
             }});
    }

    // Corner values (a, b): (128, 0) gives s 0.5, t 1; (256, 256) gives 1, 0; (-64, 128) gives
    // -0.25, 0.5, so values outside 0..1 pass through. An ob3 file carries no frames and no
    // colours.
    cases.push_back({"texture values: s = a / 256, t = 1 - b / 256", false,
                     ob3Header(3, 1).ob3Face(0, 1, 2, {128, 0, 256, 256, -64, 128}).data, true,
                     [](const Ob3Mesh& m, int) {
                         ASSERT_EQ(m.faceCount, 1);
                         const MeshFace& f = m.faces[0];
                         EXPECT_FLOAT_EQ(f.s0, 0.5f);
                         EXPECT_FLOAT_EQ(f.t0, 1.0f);
                         EXPECT_FLOAT_EQ(f.s1, 1.0f);
                         EXPECT_FLOAT_EQ(f.t1, 0.0f);
                         EXPECT_FLOAT_EQ(f.s2, -0.25f);
                         EXPECT_FLOAT_EQ(f.t2, 0.5f);
                         EXPECT_EQ(m.frameCount, 0);
                         EXPECT_TRUE(m.colours.empty());
                     }});

    // With 3 vertices, index 3 and index 65535 are both out of range; the two kept faces close up
    // in file order, so faces[1] is (2, 1, 0), and the face order and normals are sized for two
    // faces.
    cases.push_back({"ob3 faces with indices past the vertex count are dropped", false,
                     ob3Header(3, 4)
                         .ob3Face(0, 1, 2)
                         .ob3Face(0, 1, 3)
                         .ob3Face(65535, 0, 1)
                         .ob3Face(2, 1, 0)
                         .data,
                     true, [](const Ob3Mesh& m, int dropped) {
                         EXPECT_EQ(dropped, 2);
                         ASSERT_EQ(m.faceCount, 2);
                         EXPECT_EQ(m.faces[1].i0, 2);
                         EXPECT_EQ(m.faceOrder.size(), 2u);
                         EXPECT_EQ(m.faceNormals.size(), 6u);
                     }});

    {
        std::vector<unsigned char> bytes = ob3Header(3, 2).ob3Face(0, 1, 2).ob3Face(0, 1, 2).data;
        // Dropping the last byte leaves the second 20-byte face one byte short; the reason quotes
        // the header's counts.
        bytes.resize(bytes.size() - 1);
        cases.push_back({"ob3 cut short in its last face is refused", false, bytes, false, nullptr,
                         "3 vertices and 2 faces"});
    }
    cases.push_back({"empty ob3 file is refused", false, {}, false, nullptr, "counts"});
    // The header claims 65535 of each while only one vertex follows.
    cases.push_back({"ob3 counts larger than the file are refused", false,
                     MeshBytes().u16(65535).u16(65535).vertex(1, 2, 3).data, false, nullptr,
                     "65535 vertices"});

    cases.push_back({"lwd frame byte 0: one frame equal to the positions", true,
                     lwdTriangle().bytes().data, true, [](const Ob3Mesh& m, int) {
                         ASSERT_EQ(m.frameCount, 1);
                         EXPECT_EQ(m.frames[0], m.restPositions);
                         EXPECT_EQ(m.faces[0].s1, 0.0f);
                         EXPECT_EQ(m.faces[0].t2, 0.0f);
                         EXPECT_TRUE(m.colours.empty());
                     }});
    {
        LwdSpec s = lwdTriangle();
        s.colourFlag = 2;
        s.colours = {1, 2, 3, 4};  // trailing bytes, not colours
        // Only colour flag 1 reads colours; with 2 the four trailing bytes are not taken as
        // colours and the file is still accepted.
        cases.push_back({"lwd colour flag 2: no colours", true, s.bytes().data, true,
                         [](const Ob3Mesh& m, int) { EXPECT_TRUE(m.colours.empty()); }});
    }
    {
        LwdSpec s = lwdTriangle();
        s.colourFlag = 1;
        // Worked values: byte 51 gives 0.2, element 7 is 128 / 255 and element 10 is 255 / 255 =
        // 1.
        s.colours = {255, 0, 51, 255, 0, 255, 0, 128, 0, 0, 255, 0};
        cases.push_back({"lwd colour flag 1: colours are byte / 255", true, s.bytes().data, true,
                         [](const Ob3Mesh& m, int) {
                             ASSERT_EQ(m.colours.size(), 12u);
                             EXPECT_FLOAT_EQ(m.colours[2], 0.2f);
                             EXPECT_FLOAT_EQ(m.colours[7], 128 / 255.0f);
                             EXPECT_FLOAT_EQ(m.colours[10], 1.0f);
                         }});
    }
    // Flag 0 is followed by 4 bytes of 0x07 per vertex, which the parser must step over, and flag
    // 3 by none; either way the frame byte and the further frame must be found, so vertex 2 of
    // frames[1] is (7, 8, 9).
    for (unsigned pairFlag : {0u, 3u}) {
        LwdSpec s = lwdTriangle();
        s.pairFlag = pairFlag;
        s.furtherFrames = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
        s.colourFlag = 1;
        s.colours = std::vector<unsigned char>(12, 255);
        cases.push_back(
            {pairFlag == 0 ? "lwd pair flag 0 skips 4 x V bytes" : "lwd pair flag 3 skips nothing",
             true, s.bytes().data, true, [](const Ob3Mesh& m, int) {
                 ASSERT_EQ(m.frameCount, 2);
                 expectVec3(m.frames[1], 2, 7, 8, 9);
                 EXPECT_EQ(m.colours.size(), 12u);
             }});
    }
    {
        LwdSpec s = lwdTriangle();
        // One vertex and no faces keep the file small; the rest frame plus 63 further frames makes
        // 64, the largest count accepted, and 64 further frames makes 65.
        s.vertices = {{0, 0, 0}};
        s.faces = {};
        s.furtherFrames.assign(63, {{1, 1, 1}});
        cases.push_back({"lwd with 64 frames is accepted", true, s.bytes().data, true,
                         [](const Ob3Mesh& m, int) { EXPECT_EQ(m.frameCount, 64); }});
        s.furtherFrames.assign(64, {{1, 1, 1}});
        cases.push_back({"lwd with 65 frames is refused", true, s.bytes().data, false, nullptr,
                         "65 morph frames"});
    }
    {
        LwdSpec s = lwdTriangle();
        // Face (0, 1, 3) is dropped and (1, 2, 0) moves up to index 1.
        s.faces = {{0, 1, 2}, {0, 1, 3}, {1, 2, 0}};
        cases.push_back({"lwd faces with indices past the vertex count are dropped", true,
                         s.bytes().data, true, [](const Ob3Mesh& m, int dropped) {
                             EXPECT_EQ(dropped, 1);
                             ASSERT_EQ(m.faceCount, 2);
                             EXPECT_EQ(m.faces[1].i0, 1);
                         }});
    }
    // Both counts are 0xFFFFFFFF with only 12 bytes after them; the reason prints the count
    // unsigned.
    cases.push_back({"lwd counts beyond the file are refused before allocating", true,
                     MeshBytes().u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).repeat(0, 12).data, false,
                     nullptr, "4294967295 vertices"});
    {
        LwdSpec s = lwdTriangle();
        s.furtherFrames = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
        std::vector<unsigned char> bytes = s.bytes().data;
        // Removing 4 bytes takes the colour flag and 3 of the 6 bytes of the further frame's last
        // vertex.
        bytes.resize(bytes.size() - 4);  // the frame and the colour flag cut short
        cases.push_back({"lwd cut short in its frames is refused", true, bytes, false, nullptr,
                         "further frames"});
    }
    {
        LwdSpec s = lwdTriangle();
        s.colourFlag = 1;
        s.colours = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 of 3 vertices
        cases.push_back({"lwd cut short in its colours is refused", true, s.bytes().data, false,
                         nullptr, "colours"});
    }
    {
        LwdSpec s = lwdTriangle();
        s.pairFlag = 0;
        std::vector<unsigned char> bytes = s.bytes().data;
        // After the pair flag come 12 pair bytes, 9 vertex bytes, the frame byte and the colour
        // flag, 23 in all; cutting 12 leaves 11, one short of the pairs.
        bytes.resize(bytes.size() - 12);  // ends inside the vertex pairs
        cases.push_back({"lwd cut short in its vertex pairs is refused", true, bytes, false,
                         nullptr, "vertex pairs"});
    }
    return cases;
}

}  // namespace

TEST(MeshParse, TableOfFiles) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        ParsedMesh parsed;
        std::string error;
        const bool ok = c.lwd ? parseLwd(c.bytes.data(), c.bytes.size(), parsed, error)
                              : parseOb3(c.bytes.data(), c.bytes.size(), parsed, error);
        // The ASSERT stops the whole table at the first case whose acceptance differs, with the
        // parser's reason shown.
        ASSERT_EQ(ok, c.accepted) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
            continue;
        }
        // Read before the move into assign, which takes the parsed data.
        const int dropped = parsed.droppedFaces;
        Ob3Mesh mesh;
        mesh.assign(std::move(parsed));
        EXPECT_TRUE(mesh.allocated);
        // For every accepted file assign starts the live positions equal to the rest positions,
        // three floats per vertex.
        EXPECT_EQ(mesh.positions, mesh.restPositions);
        EXPECT_EQ(mesh.positions.size(), static_cast<size_t>(mesh.vertexCount) * 3);
        c.check(mesh, dropped);
    }
}

TEST(MeshParse, EveryPrefixOfAFileIsReadInsideItsBytes) {
    // Each shorter copy lives in a buffer of exactly its length, so a read past the end would be
    // caught by the address sanitizer build; each must be refused or give a consistent mesh.
    LwdSpec s = lwdTriangle();
    s.pairFlag = 0;
    s.furtherFrames = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    s.colourFlag = 1;
    s.colours = std::vector<unsigned char>(12, 9);
    const std::vector<unsigned char> lwd = s.bytes().data;
    const std::vector<unsigned char> ob3 = ob3Header(3, 2).ob3Face(0, 1, 2).ob3Face(2, 1, 0).data;
    // Both full files end in data the parser needs (the last face, the colours), so every shorter
    // prefix, the empty one included, must be refused and only the full length accepted.
    for (bool isLwd : {false, true}) {
        const std::vector<unsigned char>& full = isLwd ? lwd : ob3;
        for (size_t n = 0; n <= full.size(); ++n) {
            // A copy of exactly n bytes rather than a view into the full vector, so any read past
            // n goes beyond the allocation.
            std::vector<unsigned char> prefix(full.begin(), full.begin() + n);
            ParsedMesh parsed;
            std::string error;
            const bool ok = isLwd ? parseLwd(prefix.data(), n, parsed, error)
                                  : parseOb3(prefix.data(), n, parsed, error);
            EXPECT_EQ(ok, n == full.size()) << (isLwd ? "lwd" : "ob3") << " of " << n << " bytes";
        }
    }
}

TEST(MeshGeometry, DepthOrderIsStableOnTruncatedKeys) {
    // Five faces, each on its own three vertices; z sums 3.9, -0.9, 0.5, 3.2, -1.5 give the
    // truncated keys 3, 0, 0, 3, -1.
    const float zSums[5] = {3.9f, -0.9f, 0.5f, 3.2f, -1.5f};
    ParsedMesh parsed;
    parsed.vertexCount = 15;
    for (int f = 0; f < 5; ++f) {
        for (int c = 0; c < 3; ++c) {
            // Corners (0, 0, zSum), (1, 1, 0) and (2, 0, 0): only corner 0 carries depth, so each
            // face's z sum is its zSums entry.
            parsed.positions.insert(parsed.positions.end(),
                                    {float(c), float(c == 1), c == 0 ? zSums[f] : 0.0f});
        }
        MeshFace face;
        face.i0 = f * 3;
        face.i1 = f * 3 + 1;
        face.i2 = f * 3 + 2;
        parsed.faces.push_back(face);
    }
    Ob3Mesh mesh;
    mesh.assign(std::move(parsed));
    // Keys truncate toward zero, so -0.9 joins 0.5 at key 0 rather than -1; sorted ascending and
    // stable, ties keep face order: -1 (face 4), 0 (faces 1, 2), 3 (faces 0, 3).
    mesh.sortFacesByDepth();
    EXPECT_EQ(mesh.faceOrder, (std::vector<int>{4, 1, 2, 0, 3}));

    // With every key equal the order starts again from 0 .. F - 1, not from the last order.
    for (int v = 0; v < 15; ++v) mesh.positions[v * 3 + 2] = 0;
    mesh.sortFacesByDepth();
    EXPECT_EQ(mesh.faceOrder, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(MeshGeometry, MorphRipplesAndRestore) {
    LwdSpec s;
    s.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};  // in the x-y plane: normals (0, 0, 1)
    s.faces = {{0, 1, 2}};
    s.furtherFrames = {{{4, 0, 0}, {14, 8, 0}, {0, 10, 20}}};
    const std::vector<unsigned char> bytes = s.bytes().data;
    ParsedMesh parsed;
    std::string error;
    ASSERT_TRUE(parseLwd(bytes.data(), bytes.size(), parsed, error)) << error;
    Ob3Mesh mesh;
    mesh.assign(std::move(parsed));

    // At weight 0.25 each position is frame 0 plus a quarter of the way to frame 1: vertex 1 goes
    // from (10, 0, 0) toward (14, 8, 0) and lands on (11, 2, 0).
    mesh.morph(0, 1, 0.25);
    expectVec3(mesh.positions, 0, 1, 0, 0);
    expectVec3(mesh.positions, 1, 11, 2, 0);
    expectVec3(mesh.positions, 2, 0, 10, 5);
    mesh.morph(0, 7, 0.5);  // no such frame: nothing moves
    expectVec3(mesh.positions, 1, 11, 2, 0);

    mesh.restore();
    EXPECT_EQ(mesh.positions, mesh.restPositions);
    // rippleA: sin((x + y - z) / wavelength + time * 0.001) x amplitude along the normal.
    mesh.rippleA(1000, 10, 2);
    expectVec3(mesh.positions, 1, 10, 0, 2 * std::sin(2.0f));
    expectVec3(mesh.positions, 2, 0, 10, 2 * std::sin(2.0f));
    mesh.restore();
    // rippleB: x - y + z.
    mesh.rippleB(0, 10, 2);
    expectVec3(mesh.positions, 1, 10, 0, 2 * std::sin(1.0f));
    expectVec3(mesh.positions, 2, 0, 10, 2 * std::sin(-1.0f));

    // Recomputed normals follow the moved positions; the rest normals stay.
    mesh.morph(0, 1, 1.0);
    mesh.recomputeNormals();
    EXPECT_GT(std::abs(mesh.faceNormals[0]) + std::abs(mesh.faceNormals[1]), 0.1f);
    expectVec3(mesh.restFaceNormals, 0, 0, 0, 1);
}

TEST(MeshGeometry, CoarseFormMergesShortEdgesKeepingTheOutline) {
    // A 100 x 100 square (faces 0, 1) with a strip 2 units wide along its top (faces 2, 3).
    const std::vector<float> positions = {0, 0,   0, 100, 0,   0, 100, 100, 0,
                                          0, 100, 0, 0,   102, 0, 100, 102, 0};
    auto face = [](int a, int b, int c) {
        MeshFace f;
        f.i0 = a;
        f.i1 = b;
        f.i2 = c;
        return f;
    };
    // Faces 0 and 1 are the square on vertices 0 to 3; faces 2 and 3 are the strip between its top
    // edge (3, 2) and the edge (4, 5) at y = 102.
    const std::vector<MeshFace> faces = {face(0, 1, 2), face(0, 2, 3), face(3, 2, 5),
                                         face(3, 5, 4)};

    // Nothing shorter than the limit: the same mesh.
    const CoarseMesh same = coarsenMesh(positions, faces, 1);
    EXPECT_EQ(same.mergedVertex, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(same.positions, positions);
    EXPECT_EQ(same.keptFaces, (std::vector<int>{0, 1, 2, 3}));

    // The strip's short sides merge; each pair sits at its member farther from the origin, so
    // the square grows to the strip's outer edge, and the strip's faces are gone.
    const CoarseMesh strip = coarsenMesh(positions, faces, 5);
    // Vertex 4 merges into 3 and 5 into 2; both strip faces then repeat a vertex and are dropped.
    EXPECT_EQ(strip.mergedVertex, (std::vector<int>{0, 1, 2, 3, 3, 2}));
    ASSERT_EQ(strip.positions.size(), 12u);
    expectVec3(strip.positions, 2, 100, 102, 0);
    expectVec3(strip.positions, 3, 0, 102, 0);
    EXPECT_EQ(strip.keptFaces, (std::vector<int>{0, 1}));

    // Short edges chain: everything merges into one vertex and no face is left.
    const CoarseMesh all = coarsenMesh(positions, faces, 150);
    EXPECT_EQ(all.mergedVertex, (std::vector<int>(6, 0)));
    EXPECT_TRUE(all.keptFaces.empty());
}
