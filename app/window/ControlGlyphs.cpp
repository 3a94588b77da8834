// Latin-1 glyphs of the raster font for the control window's pages: signs drawn by hand, accented
// letters composed of a small letter of the raster font and a mark above or below it.
#include "app/window/ControlGlyphs.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "app/window/RenderWindow.h"

namespace {

using Glyph = std::array<unsigned char, 13>;

// Marks, and the rows each sets (bottom row 0 first); rows 10 to 12 lie above the small letters.
enum Mark { kNone, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kStroke };
const Glyph kMarkRows[] = {
    {},                                                           // none
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x10},                // grave
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x08},                // acute
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0x18},                // circumflex
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4C, 0x32},                // tilde
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x66, 0},                   // diaeresis
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x24, 0x18},             // ring
    {0x18, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                // cedilla
    {0, 0x40, 0x20, 0, 0x10, 0x10, 0x08, 0x08, 0, 0x04, 0x02, 0, 0},  // stroke through o
};

// A small letter of the raster font without what it has above the small letters' height (the
// dot of i), with `mark` added.
Glyph composed(char base, Mark mark) {
    Glyph g{};
    std::memcpy(g.data(), kRasterGlyphs[base - 32], g.size());
    g[10] = g[11] = g[12] = 0;
    const Glyph& m = kMarkRows[mark];
    for (size_t row = 0; row < g.size(); ++row) g[row] |= m[row];
    return g;
}

struct Letter {
    unsigned char code;  // the small letter's Latin-1 code; its capital is 0x20 below
    char base;
    Mark mark;
};

constexpr Letter kLetters[] = {
    {0xE0, 'a', kGrave},      {0xE1, 'a', kAcute},      {0xE2, 'a', kCircumflex},
    {0xE3, 'a', kTilde},      {0xE4, 'a', kDiaeresis},  {0xE5, 'a', kRing},
    {0xE7, 'c', kCedilla},    {0xE8, 'e', kGrave},      {0xE9, 'e', kAcute},
    {0xEA, 'e', kCircumflex}, {0xEB, 'e', kDiaeresis},  {0xEC, 'i', kGrave},
    {0xED, 'i', kAcute},      {0xEE, 'i', kCircumflex}, {0xEF, 'i', kDiaeresis},
    {0xF1, 'n', kTilde},      {0xF2, 'o', kGrave},      {0xF3, 'o', kAcute},
    {0xF4, 'o', kCircumflex}, {0xF5, 'o', kTilde},      {0xF6, 'o', kDiaeresis},
    {0xF8, 'o', kStroke},     {0xF9, 'u', kGrave},      {0xFA, 'u', kAcute},
    {0xFB, 'u', kCircumflex}, {0xFC, 'u', kDiaeresis},  {0xFD, 'y', kAcute},
};

struct Sign {
    unsigned char code;
    Glyph rows;
};

// Signs drawn by hand, bottom row first.
const Sign kSigns[] = {
    {0xA1, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00}},  // ¡
    {0xA3, {0x00, 0x00, 0x7F, 0x60, 0x20, 0x20, 0x20, 0x78, 0x20, 0x20, 0x22, 0x1C, 0x00}},  // £
    {0xA7, {0x00, 0x00, 0x38, 0x44, 0x04, 0x38, 0x44, 0x44, 0x38, 0x40, 0x44, 0x38, 0x00}},  // §
    {0xA8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x00}},  // ¨
    {0xAC, {0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // ¬
    {0xB0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x48, 0x48, 0x30, 0x00}},  // °
    {0xB2, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x20, 0x10, 0x48, 0x30, 0x00}},  // ²
    {0xB3, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x08, 0x30, 0x08, 0x70, 0x00}},  // ³
    {0xB4, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x10, 0x08, 0x00}},  // ´
    {0xB5, {0x40, 0x40, 0x7A, 0x46, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00, 0x00}},  // µ
    {0xBA, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x00, 0x30, 0x48, 0x48, 0x30, 0x00}},  // º
    {0xBF, {0x00, 0x1C, 0x22, 0x20, 0x30, 0x18, 0x08, 0x08, 0x00, 0x08, 0x08, 0x00, 0x00}},  // ¿
    {0xDF, {0x00, 0x00, 0x5C, 0x42, 0x42, 0x44, 0x58, 0x48, 0x44, 0x44, 0x38, 0x00, 0x00}},  // ß
    {0xE6, {0x00, 0x00, 0x6C, 0x92, 0x90, 0x7E, 0x12, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00}},  // æ
};

// The table for 0xA0..0xFF, built once; `known` says which entries hold a glyph.
struct Table {
    Glyph glyphs[96] = {};
    bool known[96] = {};

    Table() {
        for (const Letter& l : kLetters) {
            put(l.code, composed(l.base, l.mark));
            put(l.code - 0x20, composed(l.base, l.mark));
        }
        for (const Sign& s : kSigns) put(s.code, s.rows);
        put(0xC6, glyphs[0xE6 - 0xA0]);  // Æ as æ
        // Ö: the round O the slot labels have always used.
        put(0xD6, {0x00, 0x00, 0x1C, 0x22, 0x41, 0x41, 0x41, 0x41, 0x22, 0x1C, 0x00, 0x22, 0x00});
        put(0xA0, Glyph{});  // no-break space
    }
    void put(unsigned code, const Glyph& g) {
        glyphs[code - 0xA0] = g;
        known[code - 0xA0] = true;
    }
};

}  // namespace

const unsigned char* latin1Glyph(unsigned char c) {
    static const Table table;
    if (c < 0xA0 || !table.known[c - 0xA0]) return nullptr;
    return table.glyphs[c - 0xA0].data();
}

std::string latin1FromUtf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of the sequence and its first bits; a stray continuation byte is one "?".
        int length = 0;
        uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out += valid && code >= 0x80 && code <= 0xFF ? static_cast<char>(code) : '?';
        i += valid ? length : 1;
    }
    return out;
}
