// The key help, the status strip, the overlay-off page and the log of said lines (see
// ControlPages.h). Texts are laid out in the raster font's cells: 9 pixels a character, 15 a line.
#include "app/window/ControlPages.h"

#include <algorithm>
#include <utility>

#include "app/QuantisedCuts.h"
#include "app/window/ControlGlyphs.h"
#include "platform/KeyMap.h"

namespace {

constexpr int kCharW = 9;   // the raster font's advance
constexpr int kLineH = 15;  // 13 rows of glyph and two of space
constexpr int kMargin = 8;

// The cap of `vk` in Latin-1, or `fallback` when the layout names no key there.
std::string cap(const KeyNamer& name, int vk, const char* fallback = "?") {
    // A null namer yields an empty text and so the fallback; a namer that returns a cap outside
    // Latin-1 yields "?" characters instead, because latin1FromUtf8 turns such code points into
    // "?" and the result is then not empty.
    std::string text = name ? latin1FromUtf8(name(vk)) : std::string();
    return text.empty() ? fallback : text;
}

// Two caps joined by a hyphen. With digit caps, range(name, '1', '8') gives "1-8".
std::string range(const KeyNamer& name, int first, int last) {
    return cap(name, first) + "-" + cap(name, last);
}

// Items placed in pixels over a viewport of w x h, converted to its unit square.
struct PixelItems {
    // The viewport's size in pixels. Both divide every coordinate, so each caller clamps them to
    // at least 1.
    int w, h;
    std::vector<OverlayItem> items;

    // Text with its baseline `baseline` pixels above the bottom.
    void text(int x, int baseline, std::string text, float r = 1, float g = 1, float b = 1) {
        OverlayItem item;
        item.kind = OverlayItem::Kind::Text;
        // Texts count y from the bottom, so a baseline in pixels above the bottom converts without
        // flipping. A baseline of 30 on a height of 600 gives y = 0.05.
        item.x = static_cast<float>(x) / w;
        item.y = static_cast<float>(baseline) / h;
        item.rgb[0] = r, item.rgb[1] = g, item.rgb[2] = b;
        item.text = std::move(text);
        items.push_back(std::move(item));
    }
    // A filled rectangle, `top` pixels below the top edge.
    void fill(int x, int top, int width, int height, float r, float g, float b) {
        OverlayItem item;
        item.kind = OverlayItem::Kind::Fill;
        item.x = static_cast<float>(x) / w;
        // Boxes count y from the top, so `top` converts directly as well. fill(0, 0, w, 1, ...) is
        // a one-pixel line along the top edge.
        item.y = static_cast<float>(top) / h;
        item.w = static_cast<float>(width) / w;
        item.h = static_cast<float>(height) / h;
        item.rgb[0] = r, item.rgb[1] = g, item.rgb[2] = b;
        items.push_back(std::move(item));
    }
};

}  // namespace

KeyNamer layoutKeyNamer() {
    // The callers here take its result as UTF-8. cap converts it to Latin-1, while startupLines
    // uses it as it is.
    return [](int vk) { return platform::keyCapName(vk); };
}

std::string helpKeyLabel(const KeyNamer& name) {
    return cap(name, kHelpKey);
}

std::string quitChordLabel(const KeyNamer& name) {
    return "Ctrl+Shift+" + cap(name, kQuitKey, "Delete");
}

std::vector<HelpGroup> keyHelp(const KeyNamer& name) {
    auto k = [&](int vk) { return cap(name, vk); };
    auto slotRow = [&](int first) {
        // The first ten keys are the slots 0 to 9 and the last ten the slots 10 to 19.
        // slotRow(first) joins the caps of kSlotKeys[first] to kSlotKeys[first + 9] with single
        // spaces, so `first` may only be 0 or 10.
        static const int kSlotKeys[20] = {
            'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_MINUS,
            'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',          'L',           VK_OEM_3};
        std::string row;
        for (int i = first; i < first + 10; ++i) row += (row.empty() ? "" : " ") + k(kSlotKeys[i]);
        return row;
    };
    const std::string digits = range(name, '1', '8');
    const std::string allDigits = range(name, '0', '9');
    // The function keys' codes follow one another, so VK_F1 + 7 is the eighth function key. The
    // same holds for VK_F1 + 8, + 10 and + 11 below.
    const std::string fkeys = range(name, VK_F1, VK_F1 + 7);
    const std::string keypad = "Keypad 0-9";
    // The order of the groups here is the order in which helpPageItems places them, top to bottom
    // and then in the second column.
    return {
        {"LAYERS",
         {{digits, "select layer (" + range(name, '1', '4') + ": left)"},
          {"hold " + digits + ", " + digits, "swap the two layers"},
          {"Ctrl+" + digits, "mute / unmute the layer"},
          {k('T') + " / " + k('R'), "next / previous effect"},
          {k('R') + "+" + k('T'), "no effect"},
          {"Ctrl+" + k('C'), "copy the layer"},
          {"Ctrl+" + k('V'), "paste the layer"},
          {keypad, "load effect preset 0-9"},
          {"Ctrl+" + keypad, "save effect preset 0-9"}}},
        {"SLOTS",
         {{slotRow(0), "select slot 0-9"},
          {slotRow(10), "select slot 10-19"},
          {"Shift+slot key", "switch the slot on / off"},
          {"Ctrl+slot key", "switch on / off, select"},
          {k(VK_OEM_102), "select no slot"},
          {k(VK_BACK), "reset the slot"},
          {"Ctrl+" + k(VK_BACK), "reset all 20 slots"},
          {k(VK_UP) + " / " + k(VK_DOWN), "value up / down (held)"},
          {k(VK_RIGHT) + " / " + k(VK_LEFT), "modulation up / down"},
          {k(VK_HOME) + " / " + k(VK_END), "choice +1 / -1"},
          {k('W') + " / " + k('Q'), "source +1 / -1"},
          {k('E'), "learn: next source to move"},
          {k('U') + " / " + k('I') + " / " + k('O'), "smooth / square / flip"},
          {k(VK_TAB), "what \"main\" follows"}}},
        {"SETS AND SIDES",
         {{"Ctrl+Shift+" + allDigits, "select bank"},
          {"Shift+" + allDigits, "select set"},
          {fkeys, "load preset into the side"},
          {"Ctrl+" + fkeys, "save the side as preset"},
          {k(VK_F1 + 11), "undo the last load"}}},
        {"RECORDING",
         {{k(VK_F1 + 8), "record a take; again: save"},
          {k(VK_F1 + 10), "play the take; again: stop"}}},
        {"INPUTS",
         {{k(kTapKey), "tap the tempo"},
          {k(kQuantiseKey), "quantise: beat, bar, off"},
          {"Ctrl+" + k(VK_SPACE), "next MIDI device, input 1"},
          {"Shift+" + k(VK_SPACE), "next MIDI device, input 2"},
          {k(VK_PRIOR) + " / " + k(VK_NEXT), "input gain up / down"},
          {k(VK_PRIOR) + "+" + k(VK_NEXT), "gain: last peak reads 64"}}},
        {"WINDOWS",
         {{k(VK_OEM_2), "status overlay on / off"},
          {k(kHelpKey), "this key help on / off"},
          {"Alt+" + k(VK_RETURN), "full screen on / off"},
          {quitChordLabel(name), "quit"},
          {"close a window", "quit (Escape does nothing)"}}},
    };
}

std::vector<OverlayItem> helpPageItems(const std::vector<HelpGroup>& groups,
                                       const std::string& helpKey, int w, int h) {
    PixelItems out{std::max(w, 1), std::max(h, 1), {}};
    constexpr int kKeysChars = 16;  // the keys' column; longer keys put the action a line lower
    const int columnW = out.w / 2;
    // The number of text lines that fit under the margin, at least 4. A height of 600 gives (600 -
    // 8) / 15 = 39.
    const int rows = std::max((out.h - kMargin) / kLineH, 4);
    // Row r's baseline; the glyphs' bottom rows stand two pixels below it.
    auto baseline = [&](int row) { return out.h - kMargin - (row + 1) * kLineH + 4; };

    out.text(kMargin, baseline(0), "KEY HELP", 1, 0.85f, 0.3f);
    // The heading "KEY HELP" takes eight cells, so the grey note starts two cells after it.
    out.text(kMargin + 10 * kCharW, baseline(0),
             "(" + helpKey + " hides it; keys by their caps on this keyboard)", 0.6f, 0.6f, 0.6f);
    // Row 1 stays blank under the heading.
    int column = 0, row = 2;
    for (const HelpGroup& group : groups) {
        // One row for the group's title, then one row per line, or two rows where the keys take
        // the whole keys column.
        int height = 1;
        for (const HelpLine& line : group.lines) {
            height += static_cast<int>(line.keys.size()) >= kKeysChars ? 2 : 1;
        }
        // A group moves to the second column only once, only when it does not fit, and only when
        // the first column already holds something. A group taller than an empty column, or any
        // overflow in the second column, runs on below the last row.
        if (row + height > rows && column == 0 && row > 2) {
            column = 1;
            row = 2;
        }
        const int x = kMargin + column * columnW;
        out.text(x, baseline(row++), group.title, 1, 0.85f, 0.3f);
        for (const HelpLine& line : group.lines) {
            out.text(x, baseline(row), line.keys);
            // Keys of 16 characters or more would run into the action, so the action goes a row
            // lower.
            if (static_cast<int>(line.keys.size()) >= kKeysChars) ++row;
            out.text(x + kKeysChars * kCharW, baseline(row++), line.action, 0.7f, 0.7f, 0.7f);
        }
        // One blank row between groups.
        ++row;
    }
    return std::move(out.items);
}

// ---- The log of said lines ----------------------------------------------------------------

void StatusLog::add(const std::string& line, uint32_t tick) {
    // add and recent both hold mutex_, so different threads may call them.
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the newest kKept entries are kept; the oldest go first.
    entries_.push_back({line, tick});
    while (entries_.size() > static_cast<size_t>(kKept)) entries_.pop_front();
}

std::vector<std::string> StatusLog::recent(uint32_t now, uint32_t showMs, int count) const {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(mutex_);
    // Walks from the newest entry and stops after `count` lines or at the first entry at least
    // showMs old. Lines are therefore newest first. This relies on ticks being added in
    // non-decreasing order.
    for (auto it = entries_.rbegin();
         it != entries_.rend() && static_cast<int>(lines.size()) < count; ++it) {
        // Unsigned difference: right across the tick counter's wrap.
        if (now - it->tick >= showMs) break;
        lines.push_back(it->line);
    }
    return lines;
}

// ---- The status strip and the overlay-off page --------------------------------------------

std::string takeTime(int ms) {
    // A negative time shows as 0:00. 125000 ms gives "2:05". Minutes are not wrapped into hours,
    // so 3600000 gives "60:00".
    const int seconds = std::max(ms, 0) / 1000;
    const int s = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

std::vector<OverlayItem> statusStripItems(const StatusState& st, int w) {
    // The strip has a fixed height whatever the window's height.
    PixelItems out{std::max(w, 1), kStatusStripHeight, {}};
    const int columns = out.w / kCharW;
    // Row r's baseline lies 15 * (r + 1) pixels above the strip's bottom: row 0 at 15, row 1 at
    // 30.
    auto baseline = [&](int row) { return kStatusStripHeight - 4 - (row + 1) * kLineH + 4; };
    // A text longer than `chars` keeps chars - 1 characters and ends in "~". "abcdef" clipped to 4
    // becomes "abc~"; a limit below 1 gives nothing.
    auto clip = [&](std::string text, int chars) {
        if (chars < 1) return std::string();
        if (static_cast<int>(text.size()) > chars) text = text.substr(0, chars - 1) + "~";
        return text;
    };

    // The strip's ground and the line that parts it from the page above.
    out.fill(0, 0, out.w, kStatusStripHeight, 0.1f, 0.1f, 0.12f);
    out.fill(0, 0, out.w, 1, 0.35f, 0.35f, 0.4f);

    // Row 0: the take, learn, the selection; the help key at the right.
    int x = kMargin;
    if (st.take == StatusState::Take::Recording) {
        // A red square as the recording light, 10 pixels wide, 6 pixels below the strip's top.
        out.fill(x, 6, 10, 10, 1, 0.15f, 0.15f);
        out.text(x + 14, baseline(0), "REC " + takeTime(st.takeMs), 1, 0.25f, 0.25f);
        // The light's 14 pixels and 11 cells reserved for "REC m:ss" and a gap, so later texts
        // start after it.
        x += 14 + 11 * kCharW;
    } else if (st.take == StatusState::Take::Playing) {
        out.text(x, baseline(0), "PLAY " + takeTime(st.takeMs), 0.3f, 1, 0.4f);
        x += 11 * kCharW;
    }
    if (st.learnArmed) {
        const std::string learn = "LEARN slot " + std::to_string(st.learnSlot) + ": move a source";
        out.text(x, baseline(0), learn, 1, 0.9f, 0.2f);
        // The learn text and two cells of space.
        x += static_cast<int>(learn.size() + 2) * kCharW;
    }
    const std::string selection = "bank " + std::to_string(st.currentBank) + " set " +
                                  std::to_string(st.currentSet) + " layer " +
                                  std::to_string(st.currentLayer + 1) +
                                  (st.currentLayer < 4 ? " (left)" : " (right)");
    const std::string help = st.helpKey + (st.helpOn ? ": close help" : ": key help");
    // The help text is right-aligned against the margin.
    const int helpX = out.w - kMargin - static_cast<int>(help.size()) * kCharW;
    // The selection ends three cells before the help text, but never starts left of the texts
    // placed before it on this row.
    out.text(std::max(x, helpX - static_cast<int>(selection.size() + 3) * kCharW), baseline(0),
             selection, 0.7f, 0.7f, 0.7f);
    out.text(helpX, baseline(0), help, 1, 0.85f, 0.3f);

    // Row 1: the inputs.
    const std::string audio = "audio: " + (st.audioInput.empty() ? "none" : st.audioInput);
    // The audio name gets at most half the columns less 14 cells. At w = 1000 that is 1000 / 9 =
    // 111 columns, and 111 / 2 - 14 = 41 characters.
    const int audioChars = std::min(static_cast<int>(audio.size()), columns / 2 - 14);
    out.text(kMargin, baseline(1), clip(audio, audioChars), 0.85f, 0.85f, 0.85f);
    const int meterX = kMargin + (audioChars + 1) * kCharW;
    // Row 1's baseline lies 30 pixels above the bottom, so the meter's top is 20 pixels below the
    // strip's top whatever its height, and the 9-pixel box sits beside the text.
    const int meterTop = kStatusStripHeight - baseline(1) - 10;
    out.fill(meterX, meterTop, 100, 9, 0.3f, 0.3f, 0.3f);
    const double level = std::clamp(st.audioLevel, 0.0, 1.0);
    if (level > 0)
        out.fill(meterX, meterTop, static_cast<int>(100 * level + 0.5), 9, 0.3f, 0.9f, 0.3f);
    std::string midi = "MIDI: ";
    for (int i = 0; i < 2; ++i) {
        if (st.midiInputs[i].empty()) continue;
        // "MIDI: " has six characters, so a comma goes in only before a second name. A length
        // still at six after the loop means no input is named.
        if (midi.size() > 6) midi += ", ";
        midi += st.midiInputs[i];
    }
    if (midi.size() == 6) midi += "none";
    // At the right: the tempo with its beat light, and the output's dropped pictures if any.
    std::string tempo = st.tempo;
    if (st.droppedOutputFrames > 0) {
        tempo += "  out: " + std::to_string(st.droppedOutputFrames) + " dropped";
    }
    // The position is measured with any dropped-picture count included. That count is drawn only
    // together with a tempo.
    const int tempoX = out.w - kMargin - static_cast<int>(tempo.size()) * kCharW;
    if (!st.tempo.empty()) {
        out.text(tempoX, baseline(1), tempo, 0.85f, 0.85f, 0.85f);
        // The beat light stands 14 pixels left of the tempo, level with the meter.
        if (st.beatFlash) out.fill(tempoX - 14, meterTop, 9, 9, 1, 0.85f, 0.3f);
    }
    const int midiX = meterX + 100 + 2 * kCharW;
    // The MIDI text is clipped to end 16 pixels before the tempo, or at the right edge when no
    // tempo is shown.
    const int midiEnd = st.tempo.empty() ? out.w : tempoX - 16;
    out.text(midiX, baseline(1), clip(midi, (midiEnd - midiX) / kCharW - 1), 0.85f, 0.85f, 0.85f);

    // Rows 2 and 3: the latest lines said, the newest first.
    for (size_t i = 0; i < st.lines.size() && i < 2; ++i) {
        // The newest line is white, the one before it grey.
        const float c = i == 0 ? 1.0f : 0.6f;
        out.text(kMargin, baseline(2 + static_cast<int>(i)), clip(st.lines[i], columns - 2), c, c,
                 c);
    }
    return std::move(out.items);
}

std::vector<OverlayItem> overlayOffItems(const std::string& overlayKey, const std::string& helpKey,
                                         int w, int h) {
    PixelItems out{std::max(w, 1), std::max(h, 1), {}};
    const std::string title = "overlay off";
    const std::string keys = overlayKey + ": status overlay    " + helpKey + ": key help";
    auto centred = [&](const std::string& text) {
        // A text wider than the viewport gives a negative x, and it runs over both edges.
        return (out.w - static_cast<int>(text.size()) * kCharW) / 2;
    };
    out.text(centred(title), out.h / 2 + 8, title);
    out.text(centred(keys), out.h / 2 - 16, keys, 0.6f, 0.6f, 0.6f);
    return std::move(out.items);
}

std::vector<std::string> startupLines(bool perform, bool hasControlWindow,
                                      const std::string& controlWindow, const KeyNamer& name) {
    // Outside the performance mode the lines are fixed, and the namer is not consulted.
    if (!perform) {
        return {
            "tork: the show: music, video and layer sets on a timeline (--perform: play it "
            "from the keyboard)",
            "control window: only in the performance mode",
            "keys: Escape ends the show; Alt+Enter switches between full screen and a window"};
    }
    // Unlike cap, this keeps the key name as UTF-8, since these lines are not drawn in the raster
    // font.
    auto utf8 = [&](int vk, const char* fallback) {
        const std::string text = name ? name(vk) : std::string();
        return text.empty() ? std::string(fallback) : text;
    };
    const std::string quit =
        "Ctrl+Shift+" + utf8(kQuitKey, "Delete") + " quits (Escape does nothing here)";
    // The last two lines depend on the control window: with one, they name it and the help key;
    // without one, they carry the reason `controlWindow` holds.
    return {"tork: the performance mode: the keyboard plays eight layers of effects",
            hasControlWindow ? "control window \"kelderan visuals\": " + controlWindow
                             : "control window: none (" + controlWindow + ")",
            hasControlWindow ? "keys: " + utf8(kHelpKey, "`") +
                                   " shows the key help in the control window; " + quit
                             : "keys: the README lists them; " + quit};
}
