// Loading meshes through DataFile on the offscreen GL context: from disk, from the data archive,
// the fatal messages for missing and damaged files, the note for dropped faces, drawing from the
// display lists, and the generator's show meshes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "io/DataFile.h"
#include "gfx/Ob3Mesh.h"
#include "gfx/ScreenPasses.h"
#include "tests/support/GlTestWindow.h"

namespace {

// Fixture folder taken from the build's TORK_FIXTURES_DIR; the trailing slash lets every test
// write kFixtures plus a file name.
const std::string kFixtures = std::string(TORK_FIXTURES_DIR) + "/mesh/";

// Reads the whole file as bytes in binary mode; a file that cannot be opened yields an empty
// vector, since the failed stream gives an empty iterator range.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view of the x-y plane from -200 to 200 on both axes over the whole window, untextured and
// unlit, colour white, black background.
void beginFlatView() {
    RenderWindow& window = testWindow();
    // Clears any quit request left by an earlier failing load, so the drawing that follows starts
    // with none pending.
    window.quitRequested = 0;
    glViewport(0, 0, 800, 600);
    resetState();
    // Lighting, culling, depth test and blending are turned off so every face shows plain white
    // whatever its winding, depth or normal, and the pixel checks can test for exactly 255 or 0.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps 400 units onto 800 pixels across and 600 down: x = -100 lands on pixel 200 and x = 100
    // on 600, y = -100 on row 150 and y = 100 on row 450.
    glOrtho(-200, 200, -200, 200, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
}

// Runs `load` and gives what it wrote to standard error; clears the window's quit request
// afterwards, reporting whether it was set.
std::string stderrOf(const std::function<void()>& load, bool& quit) {
    RenderWindow& window = testWindow();
    window.quitRequested = 0;
    testing::internal::CaptureStderr();
    load();
    const std::string text = testing::internal::GetCapturedStderr();
    // Quit is read before it is cleared, and errorReported is reset too, so the next load or test
    // starts with neither flag set.
    quit = window.quitRequested != 0;
    window.quitRequested = 0;
    window.errorReported = false;
    return text;
}

}  // namespace

TEST(MeshLoad, SquareFromDiskDrawsFromItsDisplayList) {
    testWindow();
    Ob3Mesh mesh;
    ASSERT_TRUE(mesh.loadOb3(kFixtures + "square.ob3"));
    EXPECT_EQ(mesh.vertexCount, 4);
    EXPECT_EQ(mesh.faceCount, 2);
    ASSERT_NE(mesh.displayList, 0u);

    beginFlatView();
    mesh.callDisplayList();
    // The square covers -100..100: the middle half of the window in both directions.
    EXPECT_EQ(readPixel(400, 300).r, 255);
    // Pixel (250, 200) maps to x = -75, y about -67, inside the square; (100, 300) maps to x =
    // -150 and (400, 50) to y about -167, both outside.
    EXPECT_EQ(readPixel(250, 200).g, 255);
    EXPECT_EQ(readPixel(100, 300).r, 0);
    EXPECT_EQ(readPixel(400, 50).r, 0);

    // The flat list draws the same square.
    mesh.buildFlatList();
    beginFlatView();
    mesh.callDisplayList();
    EXPECT_EQ(readPixel(400, 300).r, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(MeshLoad, LwdVertexColoursAreDrawn) {
    testWindow();
    Ob3Mesh mesh;
    ASSERT_TRUE(mesh.loadLwd(kFixtures + "red_triangle.lwd"));
    ASSERT_EQ(mesh.colours.size(), 12u);
    beginFlatView();
    mesh.callDisplayList();
    // Pure red over the white set by beginFlatView shows that the vertex colours replace the
    // current colour.
    const Rgba p = readPixel(400, 280);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

TEST(MeshLoad, MissingOnDiskComesFromTheArchive) {
    testWindow();
    const std::vector<unsigned char> square = fileBytes(kFixtures + "square.ob3");
    std::string asked;
    // Records the name asked for and serves the square's bytes only under the bare file name, so
    // the check below shows the lookup is asked without the path's folders.
    DataFile::setArchiveLookup([&](const std::string& name, std::vector<unsigned char>& out) {
        asked = name;
        if (name != "packed.ob3") return false;
        out = square;
        return true;
    });
    Ob3Mesh mesh;
    const bool loaded = mesh.loadOb3("no/such/folder/packed.ob3");
    // The lookup is removed before any assertion can return early, so it never stays installed for
    // later tests.
    DataFile::setArchiveLookup(nullptr);
    EXPECT_EQ(asked, "packed.ob3");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(mesh.faceCount, 2);
    EXPECT_NE(mesh.displayList, 0u);
}

TEST(MeshLoad, FailuresShowTheFatalMessageAndLeaveTheMeshEmpty) {
    const struct {
        const char* what;
        std::string path;
        bool lwd;
        std::string message;
        const char* reason;
    } cases[] = {
        {"missing ob3", "no/such/mesh.ob3", false, "no/such/mesh.ob3 cannot load 3dobject", ""},
        {"missing lwd", "no/such/mesh.lwd", true, "no/such/mesh.lwd cannot load lwd 3dobject", ""},
        {"truncated ob3", kFixtures + "truncated.ob3", false,
         kFixtures + "truncated.ob3 cannot load 3dobject", "refused"},
        {"ob3 read as lwd", kFixtures + "square.ob3", true,
         kFixtures + "square.ob3 cannot load lwd 3dobject", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ob3Mesh mesh;
        // Loaded starts true and quit false, so the checks below only pass if the load changed
        // both.
        bool loaded = true, quit = false;
        const std::string err =
            stderrOf([&] { loaded = c.lwd ? mesh.loadLwd(c.path) : mesh.loadOb3(c.path); }, quit);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(quit);
        EXPECT_NE(err.find("Error: " + c.message), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // A failed load leaves nothing allocated and no display list, whichever stage refused the
        // file.
        EXPECT_FALSE(mesh.allocated);
        EXPECT_EQ(mesh.displayList, 0u);
        // Drawing an empty mesh draws nothing and fails nothing.
        beginFlatView();
        mesh.callDisplayList();
        mesh.drawSmooth();
        EXPECT_EQ(readPixel(400, 300).r, 0);
    }
}

TEST(MeshLoad, FacesWithIndicesOutOfRangeAreDroppedWithANote) {
    testWindow();
    Ob3Mesh mesh;
    // Quit starts true so the check below shows stderrOf found no quit request: dropping faces is
    // a note, not a fatal error.
    bool loaded = false, quit = true;
    const std::string err =
        stderrOf([&] { loaded = mesh.loadOb3(kFixtures + "bad_index.ob3"); }, quit);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(quit);
    // The range 0..3 in the note follows from the fixture's four vertices; one face past it is
    // dropped and two stay.
    EXPECT_NE(err.find("1 faces with a vertex index outside 0..3 dropped"), std::string::npos)
        << err;
    EXPECT_EQ(mesh.faceCount, 2);
    beginFlatView();
    mesh.callDisplayList();
    EXPECT_EQ(readPixel(400, 300).r, 255);
}

TEST(MeshLoad, GeneratorShowMeshesLoad) {
    testWindow();
    const std::string data = std::string(TORK_RUNTIME_DIR) + "/data/";
    int found = 0;
    for (const char* name : {"deepness/loota2.ob3", "deepness/tykki.ob3", "arrowzoom/nuoli.ob3"}) {
        const std::string path = data + name;
        // Meshes missing from the runtime folder are passed over one by one; the test is skipped
        // only when none is found.
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(name);
        found += 1;
        const std::vector<unsigned char> bytes = fileBytes(path);
        ParsedMesh parsed;
        std::string error;
        // Parsed directly first to read the dropped-face count, which a load through Ob3Mesh does
        // not return.
        ASSERT_TRUE(parseOb3(bytes.data(), bytes.size(), parsed, error)) << error;
        EXPECT_EQ(parsed.droppedFaces, 0);
        Ob3Mesh mesh;
        bool quit = true;
        stderrOf([&] { EXPECT_TRUE(mesh.loadOb3(path)); }, quit);
        EXPECT_FALSE(quit);
        EXPECT_GT(mesh.vertexCount, 0);
        EXPECT_GT(mesh.faceCount, 0);
        EXPECT_NE(mesh.displayList, 0u);
    }
    if (found == 0) GTEST_SKIP() << "the generator's meshes are not in " << data;
}
