// GlFont: text as solid 3D letters. The outlines of a TrueType face (found through fontconfig,
// read with FreeType) are flattened, filled with the GLU tessellator, extruded along z and
// compiled into one display list per character 32..127; a string is then drawn by calling one
// list per character. Owns its 96 lists. Main thread, render context current.
#pragma once
#include <memory>
#include <string>

#include "gl/GlTable.h"

// One glyph's measures in em units (the face's em square is 1 unit), y upwards.
struct GlyphMetrics {
    float blackBoxX = 0, blackBoxY = 0;  // size of the ink's bounding box
    float originX = 0, originY = 0;      // top-left of the ink box relative to the pen
    float cellIncX = 0, cellIncY = 0;    // how far the pen moves after the glyph
};

// The font file fontconfig picks for `faceName` at an OpenType weight (400 regular, 700 bold,
// 900 black); empty when there is none.
std::string findOutlineFont(const std::string& faceName, int weight);

class GlFont {
  public:
    static constexpr int kFirstChar = 32;
    static constexpr int kGlyphCount = 96;        // characters 32..127
    static constexpr int kBufferSize = 65536;     // formatted text, terminator included
    static constexpr double kChordDeviation = 0.015;  // em units

    GlyphMetrics metrics[kGlyphCount];
    GLuint listBase = 0;  // the list of character c is listBase + c - 32; 0 until made
    std::string fontFile;  // the face the lists were made from

    GlFont() = default;
    ~GlFont();
    GlFont(const GlFont&) = delete;
    GlFont& operator=(const GlFont&) = delete;

    // Builds the 96 lists from the heavy (weight 900) face that fontconfig matches to `faceName`
    // ("arial" resolves to a metric-compatible face such as Liberation Sans), letters extruded
    // by `extrusion` towards -z. False when no usable font is found: one error message is shown
    // and print() then draws nothing.
    bool create(const std::string& faceName, double extrusion);
    // As create, from a font file.
    bool createFromFile(const std::string& path, double extrusion);

    // Formats like printf (at most 65535 characters; the rest is cut off) and draws the text at
    // the current transform, one em per unit, the pen starting at the origin and moving along
    // +x by each glyph's cell width. Characters outside 32..127 have no glyph: they draw nothing
    // and do not move the pen. The list base is 0 again afterwards (the list state is saved and
    // restored).
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  private:
    void release();
    std::unique_ptr<char[]> buffer;
};
