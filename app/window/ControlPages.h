// The control window's pages beside the status overlay: the key help, the status strip that is
// always drawn under them, the page shown while the overlay is off, and the log of the lines
// said to the user that the strip shows. The keys that show the help and quit are here too.
// Items are built on any thread from plain state; the log takes lines from any thread.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/ControlItems.h"
#include "platform/VirtualKeys.h"

// The key that shows and hides the key help: the key left of 1 (no other key handling reads it).
constexpr int kHelpKey = VK_OEM_5;
// The quit chord: Ctrl+Shift and this key (Escape does nothing in the performance mode).
constexpr int kQuitKey = VK_DELETE;

// The key cap at the position of a virtual key in the keyboard layout in use (UTF-8), as
// platform::keyCapName gives it; tests hand in a layout of their own.
using KeyNamer = std::function<std::string(int vk)>;
KeyNamer layoutKeyNamer();

// One line of the key help: the keys, as the layout labels them (Latin-1), and what they do.
struct HelpLine {
    std::string keys;
    std::string action;
};
struct HelpGroup {
    std::string title;
    std::vector<HelpLine> lines;
};
// Every key of the performance mode, grouped as the README's tables: layers, slots, sets and
// sides, recording, inputs, windows.
std::vector<HelpGroup> keyHelp(const KeyNamer& name);
// The help key and the quit chord as the layout labels them ("`", "Ctrl+Shift+Delete"), Latin-1.
std::string helpKeyLabel(const KeyNamer& name);
std::string quitChordLabel(const KeyNamer& name);

// The key help laid out over a viewport of w x h pixels: a title line, then the groups in two
// columns (a group is not split between columns).
std::vector<OverlayItem> helpPageItems(const std::vector<HelpGroup>& groups,
                                       const std::string& helpKey, int w, int h);

// Lines said to the user, with the tick they were said at, for the status strip. Any thread.
class StatusLog {
  public:
    static constexpr int kKept = 16;
    void add(const std::string& line, uint32_t tick);
    // The lines said less than `showMs` before `now`, newest first, at most `count`.
    std::vector<std::string> recent(uint32_t now, uint32_t showMs, int count) const;

  private:
    struct Entry {
        std::string line;
        uint32_t tick = 0;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};

// What the status strip shows, gathered by the main thread once per frame.
struct StatusState {
    enum class Take { None, Recording, Playing };
    Take take = Take::None;
    int takeMs = 0;           // the take's length so far, or how far it has played
    bool learnArmed = false;  // the current layer's selected slot waits for a source to move
    int learnSlot = -1;
    int currentBank = 0, currentSet = 0, currentLayer = 0;
    std::string audioInput;          // the analyser's input ("" when none), Latin-1
    double audioLevel = 0;           // 0..1, for the meter
    std::string midiInputs[2];       // open MIDI inputs' device names ("" when closed)
    std::vector<std::string> lines;  // said lines still shown, newest first, Latin-1
    std::string helpKey;             // the help key's cap, Latin-1
    bool helpOn = false;
    std::string tempo;               // the tempo line ("tempo tap 120.0 BPM quantise off")
    bool beatFlash = false;          // lit for a moment after each beat
    int64_t droppedOutputFrames = 0; // pictures the stream or live recording had to drop
};

// Rows of pixels the status strip takes at the bottom of the control window.
constexpr int kStatusStripHeight = 64;
// How long a said line stays in the strip.
constexpr uint32_t kStatusLineMs = 5000;

// The strip over a viewport of w x kStatusStripHeight pixels: the take and learn state with the
// bank, set and layer; the audio input with its level and the MIDI inputs; the latest two lines.
std::vector<OverlayItem> statusStripItems(const StatusState& state, int w);
// The page shown while the overlay is off, over w x h pixels: "overlay off" and the two keys.
std::vector<OverlayItem> overlayOffItems(const std::string& overlayKey, const std::string& helpKey,
                                         int w, int h);
// "m:ss" of `ms`.
std::string takeTime(int ms);

// The three lines the terminal gets at start (UTF-8): the mode, where the control window is
// (`controlWindow` says where, or why there is none), and the help key with the way to quit.
std::vector<std::string> startupLines(bool perform, bool hasControlWindow,
                                      const std::string& controlWindow, const KeyNamer& name);
