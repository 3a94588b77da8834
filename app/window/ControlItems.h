// The drawing steps of the control window's pages (overlay, key help, status strip): plain values
// that any thread builds and the control window's thread draws.
#pragma once
#include <string>

// One drawing step of the overlay, in the unit square of the overlay's viewport. Boxes (thumbnails
// and bars) have y = 0 at the top; texts have y = 0 at the bottom.
struct OverlayItem {
    enum class Kind { Thumb, Bar, Text, Fill };
    Kind kind = Kind::Text;
    float x = 0, y = 0;
    float w = 0, h = 0;        // Thumb and Fill: the rectangle's size; Bar: w is the width
    float fill = 0, back = 0;  // Bar: heights of the fill and of the background above the base y
    bool lit = false;          // Bar: red instead of grey
    unsigned texture = 0;      // Thumb
    float brightness = 1;      // Text
    float rgb[3] = {1, 1, 1};  // Text: its colour at brightness 1; Fill: the colour
    std::string text;          // Text (Latin-1 bytes)
};
