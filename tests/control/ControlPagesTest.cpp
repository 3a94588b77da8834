// The control window's pages beside the overlay: the key help labelled by the keyboard layout in
// use and laid out in two columns, the status strip's lines for each state, the log of said lines
// and how long they stay, the start-up lines, the Latin-1 key caps and the window's placement on
// the displays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "app/window/ControlGlyphs.h"
#include "app/window/ControlPages.h"
#include "app/window/ControlWindow.h"
#include "app/window/RenderWindow.h"
#include "tests/support/ScreenPictures.h"

namespace {

using Kind = OverlayItem::Kind;

// A German-like layout: Y and Z swapped, umlauts right of L, "^" left of 1, "#" left of Enter.
// Every other key is named as a US board names it.
std::string germanCap(int vk) {
    static const std::map<int, std::string> caps = {
        {'Z', "Y"},          {'Y', "Z"},           {VK_OEM_3, "\xC3\xB6"}, {VK_OEM_MINUS, "-"},
        {VK_OEM_COMMA, ","}, {VK_OEM_PERIOD, "."}, {VK_OEM_102, "<"},      {VK_OEM_2, "#"},
        {VK_OEM_5, "^"},     {VK_DELETE, "Entf"},  {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},
        {VK_SPACE, "Space"}, {VK_PRIOR, "PageUp"}, {VK_NEXT, "PageDown"},  {VK_UP, "Up"},
        {VK_DOWN, "Down"},   {VK_LEFT, "Left"},    {VK_RIGHT, "Right"},    {VK_HOME, "Home"},
        {VK_END, "End"},     {VK_RETURN, "Return"}};
    auto it = caps.find(vk);
    if (it != caps.end()) return it->second;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
    if (vk >= VK_F1 && vk <= VK_F1 + 11) return "F" + std::to_string(vk - VK_F1 + 1);
    return "";
}

// The help line whose action starts with `action`; null when there is none.
const HelpLine* lineFor(const std::vector<HelpGroup>& groups, const std::string& action) {
    for (const HelpGroup& g : groups) {
        for (const HelpLine& l : g.lines) {
            if (l.action.rfind(action, 0) == 0) return &l;
        }
    }
    return nullptr;
}

std::vector<std::string> texts(const std::vector<OverlayItem>& items) {
    std::vector<std::string> out;
    for (const OverlayItem& it : items) {
        if (it.kind == Kind::Text) out.push_back(it.text);
    }
    return out;
}

bool hasTextStarting(const std::vector<OverlayItem>& items, const std::string& prefix) {
    for (const std::string& t : texts(items)) {
        if (t.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

TEST(KeyHelp, EveryKeyGroupedAndLabelledByTheLayoutInUse) {
    const std::vector<HelpGroup> groups = keyHelp(germanCap);
    std::vector<std::string> titles;
    for (const HelpGroup& g : groups) titles.push_back(g.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"LAYERS", "SLOTS", "SETS AND SIDES", "RECORDING",
                                                "INPUTS", "WINDOWS"}));

    // The keys as this layout's caps say, action by action.
    struct Case {
        const char* action;
        const char* keys;
    };
    const Case cases[] = {
        {"select layer", "1-8"},
        {"swap the two layers", "hold 1-8, 1-8"},
        {"mute / unmute", "Ctrl+1-8"},
        {"next / previous effect", "T / R"},
        {"select slot 0-9", "Y X C V B N M , . -"},
        {"select slot 10-19", "A S D F G H J K L \xF6"},
        {"select no slot", "<"},
        {"learn", "E"},
        {"select bank", "Ctrl+Shift+0-9"},
        {"select set", "Shift+0-9"},
        {"load preset", "F1-F8"},
        {"save the side", "Ctrl+F1-F8"},
        {"undo the last load", "F12"},
        {"record a take", "F9"},
        {"play the take", "F11"},
        {"next MIDI device, input 1", "Ctrl+Space"},
        {"input gain", "PageUp / PageDown"},
        {"status overlay", "#"},
        {"this key help", "^"},
        {"full screen", "Alt+Return"},
        {"quit", "Ctrl+Shift+Entf"},
    };
    for (const Case& c : cases) {
        const HelpLine* line = lineFor(groups, c.action);
        ASSERT_NE(line, nullptr) << c.action;
        EXPECT_EQ(line->keys, c.keys) << c.action;
    }
    EXPECT_EQ(helpKeyLabel(germanCap), "^");
    EXPECT_EQ(quitChordLabel(germanCap), "Ctrl+Shift+Entf");
    // A layout that names no key there: the page still says something.
    EXPECT_EQ(quitChordLabel([](int) { return std::string(); }), "Ctrl+Shift+Delete");
    EXPECT_EQ(helpKeyLabel([](int) { return std::string(); }), "?");
}

TEST(KeyHelp, TwoColumnsWithinThePageAndNoGroupSplit) {
    const std::vector<HelpGroup> groups = keyHelp(germanCap);
    const int w = 800, h = 600;
    const auto items = helpPageItems(groups, "^", w, h);
    ASSERT_FALSE(items.empty());
    // Every text lies inside the page and inside its column (9 pixels a character).
    for (const OverlayItem& it : items) {
        ASSERT_EQ(it.kind, Kind::Text);
        const double left = it.x * w, right = left + 9.0 * it.text.size();
        const double base = it.y * h;
        EXPECT_GE(base, 2) << it.text;
        EXPECT_LE(base + 11, h) << it.text;
        const double columnEnd = left < w / 2 ? w / 2 : w;
        if (it.text.rfind("(^ hides it", 0) != 0) {
            EXPECT_LE(right, columnEnd) << it.text << " runs out of its column";
        }
    }
    // No two texts of one line overlap.
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (std::abs(items[i].y - items[j].y) * h > 1) continue;
            const double a0 = items[i].x * w, a1 = a0 + 9.0 * items[i].text.size();
            const double b0 = items[j].x * w, b1 = b0 + 9.0 * items[j].text.size();
            EXPECT_TRUE(a1 <= b0 || b1 <= a0) << items[i].text << " / " << items[j].text;
        }
    }
    // Each group's title and lines stay in one column; both columns are used.
    std::map<std::string, bool> columnOfTitle;
    bool right = false;
    for (const OverlayItem& it : items) right = right || it.x * w >= w / 2;
    EXPECT_TRUE(right);
    for (const HelpGroup& g : groups) {
        double titleX = -1;
        for (const OverlayItem& it : items) {
            if (it.text == g.title) titleX = it.x * w;
        }
        ASSERT_GE(titleX, 0) << g.title;
        for (const HelpLine& l : g.lines) {
            for (const OverlayItem& it : items) {
                if (it.text == l.action) {
                    EXPECT_EQ(it.x * w >= w / 2, titleX >= w / 2) << g.title << ": " << l.action;
                }
            }
        }
    }
}

TEST(StatusLog, LinesStayFiveSecondsNewestFirst) {
    StatusLog log;
    log.add("first", 1000);
    log.add("second", 3000);
    log.add("third", 3500);
    EXPECT_EQ(log.recent(3600, kStatusLineMs, 2), (std::vector<std::string>{"third", "second"}));
    EXPECT_EQ(log.recent(5999, kStatusLineMs, 5),
              (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(log.recent(6000, kStatusLineMs, 5), (std::vector<std::string>{"third", "second"}));
    EXPECT_TRUE(log.recent(8500, kStatusLineMs, 5).empty());
    // Across the wrap of the tick counter.
    StatusLog wrapped;
    wrapped.add("late", 0xFFFFFF00u);
    EXPECT_EQ(wrapped.recent(0x00000100u, kStatusLineMs, 1), (std::vector<std::string>{"late"}));
    // It keeps a bounded number of lines.
    StatusLog many;
    for (int i = 0; i < 100; ++i) many.add(std::to_string(i), 10);
    const auto kept = many.recent(10, kStatusLineMs, 1000);
    ASSERT_EQ(kept.size(), static_cast<size_t>(StatusLog::kKept));
    EXPECT_EQ(kept.front(), "99");
}

TEST(StatusStrip, WhatEachStateShows) {
    StatusState st;
    st.helpKey = "^";
    st.currentBank = 3;
    st.currentSet = 4;
    st.currentLayer = 5;
    auto idle = statusStripItems(st, 800);
    EXPECT_TRUE(hasTextStarting(idle, "audio: none"));
    EXPECT_TRUE(hasTextStarting(idle, "MIDI: none"));
    EXPECT_TRUE(hasTextStarting(idle, "bank 3 set 4 layer 6 (right)"));
    EXPECT_TRUE(hasTextStarting(idle, "^: key help"));
    EXPECT_FALSE(hasTextStarting(idle, "REC"));
    EXPECT_FALSE(hasTextStarting(idle, "PLAY"));
    EXPECT_FALSE(hasTextStarting(idle, "LEARN"));

    struct Case {
        StatusState::Take take;
        int ms;
        const char* text;
    };
    const Case takes[] = {{StatusState::Take::Recording, 12345, "REC 0:12"},
                          {StatusState::Take::Recording, 61000, "REC 1:01"},
                          {StatusState::Take::Playing, 5000, "PLAY 0:05"}};
    for (const Case& c : takes) {
        StatusState s = st;
        s.take = c.take;
        s.takeMs = c.ms;
        EXPECT_TRUE(hasTextStarting(statusStripItems(s, 800), c.text)) << c.text;
    }

    StatusState busy = st;
    busy.learnArmed = true;
    busy.learnSlot = 12;
    busy.audioInput = "song.wav";
    busy.audioLevel = 0.5;
    busy.midiInputs[0] = "keys";
    busy.midiInputs[1] = "pads";
    busy.helpOn = true;
    busy.lines = {"saved bank 3 set 4 F2 (the left side)", std::string(200, 'x')};
    const auto items = statusStripItems(busy, 800);
    EXPECT_TRUE(hasTextStarting(items, "LEARN slot 12"));
    EXPECT_TRUE(hasTextStarting(items, "audio: song.wav"));
    EXPECT_TRUE(hasTextStarting(items, "MIDI: keys, pads"));
    EXPECT_TRUE(hasTextStarting(items, "^: close help"));
    EXPECT_TRUE(hasTextStarting(items, "saved bank 3 set 4 F2"));
    // A line longer than the strip is cut with "~"; nothing runs past the right edge.
    for (const OverlayItem& it : items) {
        if (it.kind != Kind::Text) continue;
        EXPECT_LE(it.x * 800 + 9.0 * it.text.size(), 800) << it.text;
        if (it.text[0] == 'x') {
            EXPECT_EQ(it.text.back(), '~');
        }
    }
    // The level meter: a green fill half as wide as its ground.
    float ground = 0, level = 0;
    for (const OverlayItem& it : items) {
        if (it.kind != Kind::Fill) continue;
        if (it.rgb[1] > 0.8f) level = it.w;
        if (it.rgb[0] == 0.3f && it.rgb[1] == 0.3f) ground = it.w;
    }
    EXPECT_GT(ground, 0);
    EXPECT_NEAR(level, ground / 2, 1.0 / 800);
    EXPECT_EQ(takeTime(-5), "0:00");
}

TEST(StartupLines, ModeControlWindowAndKeys) {
    const auto perform =
        startupLines(true, true, "beside the picture (right) on display 1", germanCap);
    ASSERT_EQ(perform.size(), 3u);
    EXPECT_NE(perform[0].find("performance mode"), std::string::npos);
    EXPECT_NE(perform[1].find("beside the picture (right) on display 1"), std::string::npos);
    EXPECT_NE(perform[2].find("^ shows the key help"), std::string::npos) << perform[2];
    EXPECT_NE(perform[2].find("Ctrl+Shift+Entf quits"), std::string::npos) << perform[2];
    const auto headless = startupLines(true, false, "no display", germanCap);
    EXPECT_EQ(headless[1], "control window: none (no display)");
    EXPECT_NE(headless[2].find("Ctrl+Shift+Entf quits"), std::string::npos);
    const auto show = startupLines(false, false, "", germanCap);
    ASSERT_EQ(show.size(), 3u);
    EXPECT_NE(show[2].find("Escape ends the show"), std::string::npos);
}

TEST(ControlGlyphs, KeyCapsInLatin1) {
    struct Case {
        const char* utf8;
        const char* latin1;
    };
    const Case cases[] = {
        {"Z", "Z"},
        {"\xC3\xB6", "\xF6"},
        {"\xC2\xA7", "\xA7"},
        {"\xC3\x9F", "\xDF"},
        {"\xE2\x82\xAC", "?"},  // the euro sign lies outside Latin-1
        {"\xC3", "?"},          // cut short
        {"\x80x", "?x"},        // a stray continuation byte
        {"\xF0\x9F\x8E\xB9", "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(latin1FromUtf8(c.utf8), c.latin1) << c.utf8;

    // The caps of European layouts have glyphs; the slot label right of L keeps its own.
    for (unsigned char c : {0xF6, 0xE4, 0xE5, 0xFC, 0xDF, 0xA7, 0xB4, 0xB2, 0xE9, 0xE7, 0xF1, 0xC4,
                            0xD6, 0xA8, 0xB0}) {
        EXPECT_NE(latin1Glyph(c), nullptr) << int(c);
    }
    const unsigned char oWithDots[13] = {0x00, 0x00, 0x1C, 0x22, 0x41, 0x41, 0x41,
                                         0x41, 0x22, 0x1C, 0x00, 0x22, 0x00};
    EXPECT_EQ(std::memcmp(latin1Glyph(0xD6), oWithDots, 13), 0);
    EXPECT_EQ(latin1Glyph('A'), nullptr);  // ASCII is the display lists' work
    EXPECT_EQ(latin1Glyph(0xD7), nullptr);
    // An accented letter is its small letter with a mark above it: ä has a's rows and more.
    const unsigned char* a = kRasterGlyphs['a' - 32];
    const unsigned char* aUmlaut = latin1Glyph(0xE4);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(aUmlaut[row], a[row]) << row;
    EXPECT_NE(aUmlaut[11], 0);
}

// ---- Placement ------------------------------------------------------------------------------

namespace {

struct Area {
    int x, y, w, h;
};

bool inside(const ControlPlacement& p, const platform::DisplayArea& d, const FrameAllowance& f) {
    return p.x - f.left >= d.x && p.y - f.top >= d.y && p.x + p.w + f.right <= d.x + d.w &&
           p.y + p.h + f.bottom <= d.y + d.h;
}

bool overlaps(const ControlPlacement& p, const platform::DisplayArea& r) {
    return p.x < r.x + r.w && r.x < p.x + p.w && p.y < r.y + r.h && r.y < p.y + p.h;
}

}  // namespace

TEST(ControlPlacement, WhollyOnADisplayBesideOrAboveThePicture) {
    using platform::DisplayArea;
    const FrameAllowance frame;
    const int w = 800, h = 600 + ControlWindow::kTopStrip + kStatusStripHeight;
    struct Case {
        const char* name;
        std::vector<DisplayArea> displays;
        int pictureDisplay;
        bool fullscreen;
        DisplayArea picture;
        int display;   // where the window goes
        bool topmost;  // kept above the picture
        bool shrunk;   // smaller than asked
        const char* where;
    };
    const Case cases[] = {
        {"wide display, windowed picture",
         {{0, 0, 1920, 1050}},
         0,
         false,
         {0, 30, 800, 600},
         0,
         false,
         false,
         "beside the picture (right)"},
        {"picture at the right edge",
         {{0, 0, 1920, 1050}},
         0,
         false,
         {1100, 30, 800, 600},
         0,
         false,
         false,
         "beside the picture (left)"},
        {"tall display",
         {{0, 0, 1000, 1500}},
         0,
         false,
         {0, 30, 800, 600},
         0,
         false,
         false,
         "below the picture"},
        {"narrow display, windowed",
         {{0, 0, 1280, 1000}},
         0,
         false,
         {0, 30, 800, 600},
         0,
         true,
         false,
         "over the picture"},
        {"one display, full screen",
         {{0, 0, 1920, 1080}},
         0,
         true,
         {0, 0, 1920, 1080},
         0,
         true,
         false,
         "over the picture"},
        {"a display smaller than the window",
         {{0, 0, 800, 600}},
         0,
         true,
         {0, 0, 800, 600},
         0,
         true,
         true,
         "over the picture"},
        {"full screen on the second display",
         {{0, 0, 1280, 1000}, {1280, 0, 1920, 1080}},
         1,
         true,
         {1280, 0, 1920, 1080},
         0,
         false,
         false,
         "beside the full-screen picture"},
        {"full screen on the first of two",
         {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1000}},
         0,
         true,
         {0, 0, 1920, 1080},
         1,
         false,
         false,
         "beside the full-screen picture"},
        {"display unknown",
         {{0, 0, 1920, 1050}},
         -1,
         false,
         {0, 30, 800, 600},
         0,
         false,
         false,
         "beside the picture (right)"},
    };
    for (const Case& c : cases) {
        const ControlPlacement p =
            placeControlWindow(c.displays, c.pictureDisplay, c.fullscreen, c.picture, w, h);
        EXPECT_EQ(p.display, c.display) << c.name;
        EXPECT_TRUE(inside(p, c.displays[p.display], frame))
            << c.name << ": at " << p.x << "," << p.y << " " << p.w << "x" << p.h;
        EXPECT_EQ(p.topmost, c.topmost) << c.name;
        EXPECT_EQ(p.w < w || p.h < h, c.shrunk) << c.name;
        // Beside means not over the picture (its frame included).
        if (!p.topmost) {
            const DisplayArea framed{c.picture.x - frame.left, c.picture.y - frame.top,
                                     c.picture.w + frame.left + frame.right,
                                     c.picture.h + frame.top + frame.bottom};
            EXPECT_FALSE(overlaps(p, framed)) << c.name;
        }
        EXPECT_EQ(p.where.rfind(c.where, 0), 0u) << c.name << ": " << p.where;
    }
    // Nothing known about the displays: the window goes where it always went.
    const ControlPlacement none = placeControlWindow({}, 0, true, {}, w, h);
    EXPECT_EQ(none.x, 820);
    EXPECT_EQ(none.y, 50);
    EXPECT_EQ(none.w, w);
}

// ---- Drawn on the offscreen context ----------------------------------------------------------

namespace {

constexpr int kPageH = kH - ControlWindow::kTopStrip - kStatusStripHeight;

// Which pixels of the text cells of `chars` characters at pixel x, baseline `baseline` (from the
// bottom of the drawable) are lit: brighter than `ground` by more than 60 levels in a channel.
std::vector<bool> ink(const ScreenPixels& screen, int x, int baseline, size_t chars, Rgba ground) {
    std::vector<bool> lit;
    for (int y = baseline - 2; y < baseline + 11; ++y) {
        for (int px = x; px < x + static_cast<int>(chars) * 9 && px < kW; ++px) {
            const Rgba p = screen.at(px, y);
            lit.push_back(std::abs(p.r - ground.r) > 60 || std::abs(p.g - ground.g) > 60 ||
                          std::abs(p.b - ground.b) > 60);
        }
    }
    return lit;
}

// The text item of `items` whose text starts with `prefix`.
OverlayItem textItem(const std::vector<OverlayItem>& items, const std::string& prefix) {
    for (const OverlayItem& it : items) {
        if (it.kind == Kind::Text && it.text.rfind(prefix, 0) == 0) return it;
    }
    ADD_FAILURE() << "no text " << prefix;
    return {};
}

// The lit pixels of `item` drawn alone, on black, into a viewport of w x h at (0, y0).
std::vector<bool> inkAlone(const OverlayItem& item, int y0, int w, int h) {
    clearScreen(0, 0, 0);
    drawItems({item}, 0, y0, w, h);
    return ink(readScreen(), static_cast<int>(item.x * w + 0.5f),
               y0 + static_cast<int>(item.y * h + 0.5f), item.text.size(), Rgba{0, 0, 0, 0});
}

size_t count(const std::vector<bool>& lit) {
    return std::count(lit.begin(), lit.end(), true);
}

}  // namespace

TEST(ControlPagesDrawing, TheStripShowsRecAndTheSavedSetOverTheOverlayOffPage) {
    testWindow();
    ControlView view;
    view.page = ControlView::Page::Off;
    view.overlayKey = "#";
    view.helpKey = "^";
    view.status.helpKey = "^";
    view.status.take = StatusState::Take::Recording;
    view.status.takeMs = 12300;
    view.status.currentBank = 3;
    view.status.currentSet = 4;
    view.status.lines = {"saved bank 3 set 4 F2 (the left side)"};
    const auto strip = statusStripItems(view.status, kW);
    const OverlayItem rec = textItem(strip, "REC 0:12");
    const OverlayItem saved = textItem(strip, "saved bank 3 set 4 F2");
    const auto offPage = overlayOffItems("#", "^", kW, kPageH);
    const OverlayItem off = textItem(offPage, "overlay off");
    const std::vector<bool> recAlone = inkAlone(rec, 0, kW, kStatusStripHeight);
    const std::vector<bool> savedAlone = inkAlone(saved, 0, kW, kStatusStripHeight);
    const std::vector<bool> offAlone = inkAlone(off, kStatusStripHeight, kW, kPageH);
    ASSERT_GT(count(recAlone), 20u);
    ASSERT_GT(count(savedAlone), 100u);

    drawControlWindow(view, kW, kPageH);
    snapshot("control_strip_overlay_off");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const ScreenPixels screen = readScreen();
    const Rgba ground = screen.at(kW - 2, 3);
    EXPECT_TRUE(near(ground, Rgba{26, 26, 31, 255})) << describe(ground);
    // "REC 0:12" in red after a red light, and the saved set's line, each exactly as the text
    // drawn alone; "overlay off" on the page above.
    auto at = [&](const OverlayItem& item, int y0, int h) {
        return ink(screen, static_cast<int>(item.x * kW + 0.5f),
                   y0 + static_cast<int>(item.y * h + 0.5f), item.text.size(), ground);
    };
    EXPECT_EQ(at(rec, 0, kStatusStripHeight), recAlone);
    EXPECT_EQ(at(saved, 0, kStatusStripHeight), savedAlone);
    EXPECT_EQ(ink(screen, static_cast<int>(off.x * kW + 0.5f),
                  kStatusStripHeight + static_cast<int>(off.y * kPageH + 0.5f), off.text.size(),
                  Rgba{0, 0, 0, 0}),
              offAlone);
    const Rgba light = screen.at(12, kStatusStripHeight - 11);
    EXPECT_TRUE(near(light, fromHex(0xFF2626), 12)) << describe(light);

    // Not recording: no red light, no "REC".
    view.status.take = StatusState::Take::None;
    drawControlWindow(view, kW, kPageH);
    const ScreenPixels idle = readScreen();
    EXPECT_TRUE(near(idle.at(12, kStatusStripHeight - 11), ground))
        << describe(idle.at(12, kStatusStripHeight - 11));
    EXPECT_EQ(count(ink(idle, static_cast<int>(rec.x * kW + 0.5f),
                        static_cast<int>(rec.y * kStatusStripHeight + 0.5f), 3, ground)),
              0u);
}

TEST(ControlPagesDrawing, TheKeyHelpInTwoColumnsWithTheLayoutsCaps) {
    testWindow();
    ControlView view;
    view.page = ControlView::Page::Help;
    view.helpItems = helpPageItems(keyHelp(germanCap), "^", kW, kPageH);
    view.status.helpKey = "^";
    view.status.helpOn = true;
    drawControlWindow(view, kW, kPageH);
    snapshot("control_key_help");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const ScreenPixels screen = readScreen();
    // Every line of the page is drawn as its text alone would be: the caps of the layout (the
    // slot row ending in "ö") included.
    const Rgba black{0, 0, 0, 0};
    int checked = 0;
    for (const OverlayItem& item : view.helpItems) {
        const int x = static_cast<int>(item.x * kW + 0.5f);
        const int base = kStatusStripHeight + static_cast<int>(item.y * kPageH + 0.5f);
        const std::vector<bool> drawn = ink(screen, x, base, item.text.size(), black);
        EXPECT_GT(count(drawn), item.text.size()) << item.text;
        ++checked;
    }
    EXPECT_GT(checked, 40);
    const OverlayItem slots = textItem(view.helpItems, "A S D F G H J K L \xF6");
    const std::vector<bool> umlaut =
        ink(screen, static_cast<int>(slots.x * kW + 0.5f) + 18 * 9,
            kStatusStripHeight + static_cast<int>(slots.y * kPageH + 0.5f), 1, black);
    EXPECT_GT(count(umlaut), 10u);  // the ö has a glyph
}

TEST(ControlPagesDrawing, TheOverlayIsDrawnAsBeforeAboveTheStrip) {
    testWindow();
    ControlView view;
    view.page = ControlView::Page::Overlay;
    view.overlay.currentBank = 3;
    view.overlay.currentSet = 4;
    view.overlay.presetExists[1] = true;
    view.overlay.midiDeviceCount = 1;
    view.overlay.midiNames[0] = "keys";
    view.overlay.layers[0] = {true, false, "Slideshow"};
    view.overlay.fps = 25;
    view.status.helpKey = "^";
    // The overlay alone, as it has always been drawn, at the bottom of the drawable.
    drawOverlay(view.overlay, kW, kPageH);
    const ScreenPixels alone = readScreen();
    drawControlWindow(view, kW, kPageH);
    snapshot("control_overlay_page");
    const ScreenPixels page = readScreen();
    // Row for row the same, moved up by the strip; the strip below it.
    int differing = 0;
    for (int y = 0; y < kPageH + ControlWindow::kTopStrip; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba a = alone.at(x, y), b = page.at(x, y + kStatusStripHeight);
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(near(page.at(kW - 2, 3), Rgba{26, 26, 31, 255})) << describe(page.at(kW - 2, 3));
}
