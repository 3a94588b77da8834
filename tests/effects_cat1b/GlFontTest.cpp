// GlFont: the lists it builds from the outline font, what print draws and how far it moves the
// pen, and a missing font.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "gfx/GlFont.h"
#include "tests/effects_cat1b/Cat1bTestSupport.h"

namespace {

// Pixel projection (y up) deep enough in z for extruded letters; identity model-view; black
// screen.
void prepareScreen() {
    testWindow();
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1e6, 1e6);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    clearScreen(0, 0, 0);
}

// The pen's x after printing `text` from the origin at unit scale.
double penAfter(GlFont& font, const std::string& text) {
    glPushMatrix();
    glLoadIdentity();
    font.print("%s", text.c_str());
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    return m[12];
}

GLint listBase() {
    GLint base = -1;
    glGetIntegerv(GL_LIST_BASE, &base);
    return base;
}

// The advance of character c in em units, read from the font file with FreeType.
double fileAdvance(const std::string& path, char c) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_SCALE);
    const double advance = static_cast<double>(face->glyph->metrics.horiAdvance) /
                           face->units_per_EM;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return advance;
}

GlFont& arialFont() {
    static GlFont* font = [] {
        testWindow();
        auto* f = new GlFont();
        f->create("arial", 100);
        return f;
    }();
    return *font;
}

}  // namespace

TEST(GlFont, ArialResolvesToAnOutlineFace) {
    const std::string path = findOutlineFont("arial", 900);
    ASSERT_FALSE(path.empty());
    GlFont& font = arialFont();
    ASSERT_NE(font.listBase, 0u);
    EXPECT_EQ(font.fontFile, path);
    // A heavy sans face with Arial's widths: capital A is 0.722 em wide in every
    // metric-compatible face, bold or not.
    EXPECT_NEAR(font.metrics['A' - 32].cellIncX, 0.722, 0.01);
    EXPECT_GT(font.metrics['H' - 32].blackBoxY, 0.6);
}

TEST(GlFont, PenAdvancesByTheGlyphCellWidths) {
    prepareScreen();
    GlFont& font = arialFont();
    ASSERT_NE(font.listBase, 0u);
    const struct {
        const char* text;
        const char* glyphs;  // the characters that move the pen
    } cases[] = {
        {"A", "A"},
        {"W i", "W i"},
        {"Tork 1.0!", "Tork 1.0!"},
        {"\x01" "A\x7f\x80\xff" "B\n", "A\x7f" "B"},  // outside 32..127: no glyph, no advance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double expected = 0;
        for (const char* g = c.glyphs; *g; ++g) {
            const int index = static_cast<unsigned char>(*g) - 32;
            expected += font.metrics[index].cellIncX;
            if (*g != '\x7f') EXPECT_NEAR(font.metrics[index].cellIncX,
                                          fileAdvance(font.fontFile, *g), 1e-6);
        }
        EXPECT_NEAR(penAfter(font, c.text), expected, 1e-4);
        EXPECT_EQ(listBase(), 0);
    }
}

TEST(GlFont, EmptyStringDrawsNothingAndLongStringIsCutAtTheBuffer) {
    prepareScreen();
    GlFont& font = arialFont();
    ASSERT_NE(font.listBase, 0u);
    glTranslated(100, 300, 0);
    glScaled(100, 100, 1);
    font.print("%s", "");
    EXPECT_EQ(litPixels(readScreen().rgba), 0);
    EXPECT_EQ(listBase(), 0);

    // 70000 characters: the first 65535 are drawn, the rest cut off.
    const std::string longText(70000, 'i');
    const double step = font.metrics['i' - 32].cellIncX;
    // (float translations summed 65535 times stray by about a thousandth)
    EXPECT_NEAR(penAfter(font, longText), step * (GlFont::kBufferSize - 1), 100 * step);
    EXPECT_EQ(listBase(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlFont, LettersAreSolidAndFaceTheViewer) {
    prepareScreen();
    GlFont& font = arialFont();
    ASSERT_NE(font.listBase, 0u);
    // Only front faces: the filled letter faces must be wound towards +z.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glTranslated(100, 250, 0);
    glScaled(200, 200, 1);
    font.print("HO");
    glDisable(GL_CULL_FACE);
    snapshot("glfont_ho");
    const ScreenPixels screen = readScreen();
    // H's left stem, and the hole of the O stays dark while its ring is lit.
    const double h = font.metrics['H' - 32].cellIncX;
    const double o = font.metrics['O' - 32].cellIncX;
    EXPECT_GT(screen.at(100 + 30, 250 + 70).r, 200);
    const int oCentre = static_cast<int>(100 + 200 * (h + o / 2));
    EXPECT_LT(screen.at(oCentre, 250 + 72).r, 50);
    EXPECT_GT(litPixels(screen.rgba), 8000);
}

TEST(GlFont, MissingFontGivesOneErrorAndDrawsNothing) {
    prepareScreen();
    GlFont font;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(font.createFromFile("/nonexistent/tork-font.ttf", 100));
    font.print("nothing to see");
    font.print("%d", 42);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("/nonexistent/tork-font.ttf"), std::string::npos);
    EXPECT_EQ(errors.find('\n'), errors.rfind('\n')) << errors;  // one line
    EXPECT_EQ(font.listBase, 0u);
    EXPECT_EQ(litPixels(readScreen().rgba), 0);
    EXPECT_EQ(listBase(), 0);
}
