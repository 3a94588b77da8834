// The --stats lines a soak run reads: the GL objects alive, counted by probing names (also one
// named far beyond the others), the minute lines by show time, and GL errors counted as they come.
// Offscreen GL context, test thread.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunStats.h"
#include "tests/support/GlTestWindow.h"

namespace {

std::vector<std::vector<std::string>> tableOf(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace

TEST(RunStats, CountsLiveTexturesAndListsUpToTheHighestName) {
    testWindow();
    const GlObjectCounts before = countGlObjects();

    // Many textures made and all but the last deleted: the one left carries a name far above
    // the lowest free one.
    std::vector<GLuint> textures(6000);
    glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    for (GLuint t : textures) glBindTexture(GL_TEXTURE_2D, t);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(countGlObjects().textures, before.textures + 6000);
    glDeleteTextures(static_cast<GLsizei>(textures.size() - 1), textures.data());

    const GLuint lists = glGenLists(2);
    for (GLuint l = lists; l < lists + 2; ++l) {
        glNewList(l, GL_COMPILE);
        glEndList();
    }
    const GlObjectCounts during = countGlObjects();
    EXPECT_EQ(during.textures, before.textures + 1);
    EXPECT_EQ(during.lists, before.lists + 2);

    glDeleteTextures(1, &textures.back());
    glDeleteLists(lists, 2);
    const GlObjectCounts after = countGlObjects();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.lists, before.lists);
    EXPECT_EQ(after.programs, before.programs);  // the probe's own program is gone again
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(RunStats, WritesALinePerMinuteOfShowTimeAndCountsGlErrors) {
    testWindow();
    while (glGetError() != GL_NO_ERROR) {
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "tork-run-stats.tsv").string();
    {
        RunStats stats;
        std::string error;
        ASSERT_TRUE(stats.open(path, error)) << error;
        stats.frame(0);
        stats.frame(30000);
        glEnable(0x7fff);  // not a capability: one GL error
        stats.frame(59960);
        stats.frame(60000);
        stats.frame(61000);
        stats.frame(185000);  // a jump over two minutes gives one line
        stats.frame(190000);
        stats.finish();
        EXPECT_EQ(stats.glErrors(), 1);
    }
    const auto rows = tableOf(path);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], "show_s");
    ASSERT_EQ(rows[0].size(), 11u);
    const std::vector<std::string> times = {"0", "60", "185", "190"};
    const std::vector<std::string> errors = {"0", "1", "1", "1"};
    for (size_t i = 0; i < times.size(); ++i) {
        ASSERT_EQ(rows[i + 1].size(), 11u);
        EXPECT_EQ(rows[i + 1][0], times[i]);
        EXPECT_EQ(rows[i + 1][10], errors[i]);
        EXPECT_GT(std::stol(rows[i + 1][1]), 0) << "resident memory";
        EXPECT_GT(std::stoi(rows[i + 1][2]), 2) << "open files";
    }
    std::filesystem::remove(path);

    RunStats unwritable;
    std::string error;
    EXPECT_FALSE(unwritable.open("/nonexistent-folder/stats.tsv", error));
    EXPECT_NE(error.find("/nonexistent-folder/stats.tsv"), std::string::npos);
}
