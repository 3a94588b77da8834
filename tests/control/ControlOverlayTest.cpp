// The status overlay: its number format as a table, its elements in order with their texts, and
// the overlay drawn into the offscreen context and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/window/ControlWindow.h"
#include "tests/support/ScreenPictures.h"

namespace {

using Kind = OverlayItem::Kind;

// Index of the first text item starting with `prefix`; -1 when there is none.
int findText(const std::vector<OverlayItem>& items, const std::string& prefix) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == Kind::Text && items[i].text.rfind(prefix, 0) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A layer set as the performer would see it: effects on layers 0 and 2 (2 muted), layer 1 current
// with slot 1 selected and switched on.
OverlayState sampleState() {
    OverlayState st;
    st.currentBank = 3;
    st.currentSet = 4;
    st.currentLayer = 1;
    st.presetExists[1] = true;
    st.highlightedPreset = 1;
    st.layers[0] = {true, false, "Slideshow"};
    st.layers[1] = {true, false, "Grid3D"};
    st.layers[2] = {true, true, "Arrows"};
    st.gain = 3.9;
    st.mainSourceMode = 2;
    st.fps = 25;
    st.showSlots = true;
    st.block.effectName = "Grid3D";
    st.block.slots[0].name = "Blend";
    st.block.slots[1].name = "Glow";
    st.block.slots[1].pool1 = 1;
    st.block.slots[1].ctr = 0;
    st.block.slots[1].choice = 5;
    st.block.slots[1].slider1 = -0.25;
    st.block.selected = 1;
    return st;
}

}  // namespace

TEST(OverlayFormat, NumbersAsTheOverlayWritesThem) {
    struct Case {
        double value;
        const char* text;
    };
    const Case reals[] = {
        {3.9, "3.90"},
        {-0.25, "-0.25"},
        {0, "0.00"},
        {-1.5, "-1.50"},
        {2, "2.00"},
        {0.999, "0.99"},
        {12.345, "12.34"},
        {-0.001, "-0.00"},
        {1.005, "1.00"},
        {-7.77, "-7.77"},
        {100.1, "100.10"},
        {1e10, "10000000000.00"},
        {-3e9, "-3000000000.00"},
    };
    for (const Case& c : reals) EXPECT_EQ(overlayReal(c.value), c.text) << c.value;
    EXPECT_EQ(overlayInt(0), "0");
    EXPECT_EQ(overlayInt(-12), "-12");

    const char* const labels[] = {"bass",     "snare",      "total",     "spacebar",
                                  "mid1note", "mid1knob10", "mid1joy x", "joy1 x2"};
    for (int mode = 0; mode < 8; ++mode) EXPECT_STREQ(mainSourceLabel(mode), labels[mode]);
    EXPECT_STREQ(mainSourceLabel(-1), "");
    EXPECT_STREQ(mainSourceLabel(8), "");

    const std::string keys = "ZXCVBNM,.-ASDFGHJKL\xD6";
    for (int k = 0; k < 20; ++k) EXPECT_EQ(slotKeyLabel(k), keys.substr(k, 1)) << k;
}

TEST(OverlayElements, TextsInTheirOrderAndFormat) {
    OverlayState st = sampleState();
    st.midiDeviceCount = 1;
    st.midiNames[0] = "keys";
    const auto items = overlayItems(st);

    // Element order: thumbnails, MIDI, bank and set, presets, layers, inputs, slots, selected
    // slot, meters.
    ASSERT_EQ(items[0].kind, Kind::Thumb);
    const int order[] = {findText(items, "m1:keys(ctrl+spc)"),
                         findText(items, "set: 4"),
                         findText(items, "bank: 3"),
                         findText(items, "F1"),
                         findText(items, "-[1]-"),
                         findText(items, "inputvol: 3.90"),
                         findText(items, "mm: 1.00 1.00"),
                         findText(items, "main: total"),
                         findText(items, "fps: 25"),
                         findText(items, "press * to close debug"),
                         findText(items, "fx: Grid3D"),
                         findText(items, "[Z] 0"),
                         findText(items, "CONTROL 1"),
                         findText(items, "slider1: -0.25"),
                         findText(items, "pool1: 1"),
                         findText(items, "ctr: 0time")};
    for (size_t i = 0; i < std::size(order); ++i) {
        ASSERT_GE(order[i], 0) << "element " << i;
        if (i > 0) {
            EXPECT_GT(order[i], order[i - 1]) << "element " << i;
        }
    }
    EXPECT_LT(
        findText(items, "ctr: 0time"),
        static_cast<int>(std::find_if(items.begin() + findText(items, "ctr: "), items.end(),
                                      [](const OverlayItem& it) { return it.kind == Kind::Bar; }) -
                         items.begin()));
    EXPECT_EQ(findText(items, "m2:"), -1);

    // Slot labels: a space before one-digit numbers, the key framed by "*" when selected.
    EXPECT_GE(findText(items, "[A]10"), 0);
    EXPECT_GE(findText(items, "[\xD6]19"), 0);
    EXPECT_GE(findText(items, " Z  ."), 0);
    EXPECT_GE(findText(items, "*X* X"), 0);
    EXPECT_GE(findText(items, "5 0"), 0);  // choice and count

    // Brightness: the loaded preset and the current layer lit; a muted layer in parentheses.
    EXPECT_EQ(items[findText(items, "F2")].brightness, 1.0f);
    EXPECT_EQ(items[findText(items, "F1")].brightness, 0.0f);
    EXPECT_EQ(items[findText(items, "-[2]-")].brightness, 1.0f);
    EXPECT_FLOAT_EQ(items[findText(items, "-[1]-")].brightness, 0.4f);
    EXPECT_GE(findText(items, "(Arrows)"), 0);
    EXPECT_EQ(findText(items, "-[4]-") + 1, findText(items, "-[5]-"));  // layer 4 has no effect

    // The band meter of the selected slot's choice is lit, the others not.
    int lit = 0, bands = 0;
    for (const OverlayItem& it : items) {
        if (it.kind == Kind::Bar && it.w == 0.02f && it.back > 0.2f) {
            ++bands;
            if (it.lit) {
                ++lit;
                EXPECT_NEAR(it.x, 0.29 + 0.022 * 5, 1e-6);
            }
        }
    }
    EXPECT_EQ(bands, 32);
    EXPECT_EQ(lit, 1);
}

TEST(OverlayElements, WhatIsLeftOut) {
    OverlayState st = sampleState();
    st.showSlots = false;
    st.block.selected = -1;
    st.mainSourceMode = 9;
    st.midiDeviceCount = 0;
    const auto items = overlayItems(st);
    EXPECT_EQ(findText(items, "m1:"), -1);
    EXPECT_EQ(findText(items, "[Z] 0"), -1);
    EXPECT_EQ(findText(items, "CONTROL"), -1);
    const int main = findText(items, "main: ");
    ASSERT_GE(main, 0);
    EXPECT_EQ(items[main].text, "main: ");
    // Two MIDI devices: both lines.
    st.midiDeviceCount = 2;
    st.midiNames[1] = "pads";
    const auto both = overlayItems(st);
    EXPECT_GE(findText(both, "m1:(ctrl+spc)"), 0);
    EXPECT_GE(findText(both, "m2:pads(shft+spc)"), 0);
}

// ---- Drawn on the offscreen context ----------------------------------------------------------

namespace {

constexpr int kViewH = kH - ControlWindow::kTopStrip;

// Pixel at (u, v) of the overlay's viewport, v from the top (the box convention).
Rgba boxPixel(double u, double v) {
    return readPixel(static_cast<int>(u * kW), static_cast<int>((1 - v) * kViewH));
}

// Whether any pixel in the rectangle (GL coordinates, y from the bottom) is brighter than grey.
bool anyWhite(int x0, int y0, int x1, int y1) {
    const ScreenPixels screen = readScreen();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgba p = screen.at(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) return true;
        }
    }
    return false;
}

GLuint solidTexture(unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char pixels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

}  // namespace

TEST(OverlayDrawing, PanelsBarsThumbnailsAndTexts) {
    testWindow();
    OverlayState st = sampleState();
    st.midiDeviceCount = 1;
    st.midiNames[0] = "keys";
    const GLuint green = solidTexture(0, 255, 0);
    st.thumbnails[2] = green;

    drawOverlay(st, kW, kViewH);
    snapshot("control_overlay");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Thumbnail of screen texture 25 (here green) below the layer names.
    EXPECT_TRUE(near(boxPixel(0.5, 0.2), fromHex(0x00FF00))) << describe(boxPixel(0.5, 0.2));
    // Preset 2 exists: lit red; preset 1 does not: grey.
    EXPECT_TRUE(near(boxPixel(0.256, 0.01), fromHex(0xE60000))) << describe(boxPixel(0.256, 0.01));
    EXPECT_TRUE(near(boxPixel(0.156, 0.01), fromHex(0xB3B3B3))) << describe(boxPixel(0.156, 0.01));
    // Slot panels: slot 0 off (dark grey), slot 1 selected and on (red).
    EXPECT_TRUE(near(boxPixel(0.095, 0.634), fromHex(0x4D4D4D)))
        << describe(boxPixel(0.095, 0.634));
    EXPECT_TRUE(near(boxPixel(0.195, 0.634), fromHex(0xE60000)))
        << describe(boxPixel(0.195, 0.634));
    // Texts: "fps: 25" at the bottom left, "m1:" in the strip above the viewport.
    EXPECT_TRUE(anyWhite(8, 0, 70, 14));
    EXPECT_TRUE(anyWhite(128, kViewH, 300, kH));

    // A layer without an effect: no slot panels, no MIDI line without devices.
    st.showSlots = false;
    st.midiDeviceCount = 0;
    drawOverlay(st, kW, kViewH);
    snapshot("control_overlay_no_effect");
    EXPECT_TRUE(near(boxPixel(0.095, 0.634), fromHex(0x000000)))
        << describe(boxPixel(0.095, 0.634));
    EXPECT_TRUE(near(boxPixel(0.195, 0.634), fromHex(0x000000)))
        << describe(boxPixel(0.195, 0.634));
    EXPECT_FALSE(anyWhite(128, kViewH, 300, kH));
    glDeleteTextures(1, &green);
}
