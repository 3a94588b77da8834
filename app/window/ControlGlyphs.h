// The raster font's Latin-1 letters and signs beyond ASCII, for the key caps of European layouts
// on the control window's pages ("ö", "ß", "§", "²"...), and the conversion of the windowing
// library's UTF-8 key names to the Latin-1 bytes the control window writes. Any thread.
#pragma once
#include <string>

// The 8 x 13 bitmap (13 rows, bottom row first, bit 7 leftmost; origin (0, 2), advance 9) of
// Latin-1 byte `c` from 0xA0 up; null for a byte it does not draw (and for ASCII, which the
// raster font's display lists draw). Accented letters are drawn at the small letters' height
// with the mark above, capitals and small letters alike.
const unsigned char* latin1Glyph(unsigned char c);

// `text` (UTF-8) as Latin-1 bytes: code points above 0xFF and malformed bytes become "?".
std::string latin1FromUtf8(const std::string& text);
