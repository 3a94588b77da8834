// KeyScript: a performance's key presses written as text, one a line ("1500 ctrl+F2"), and the
// player that turns the lines into key-down and key-up events as the loop's time passes. Pure
// logic without a window, so tests and the fuzz target drive it directly. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One line: at `timeMs` (since the loop started) the keys go down in order, the last one being
// the key pressed and the ones before it held with it ("ctrl+shift+3"); they come up again after
// `holdMs` (0: at the next frame).
struct KeyPress {
    int32_t timeMs = 0;
    std::vector<int> keys;  // virtual-key codes
    int32_t holdMs = 0;
    int line = 0;           // line number in the script, from 1
};

struct KeyScript {
    std::vector<KeyPress> presses;  // in order of time; lines of one time keep their order
};

// Parses a script. Each line: a time in ms, a space, keys joined by "+", and optionally a space
// and how long the keys stay down in ms ("3100 PageUp 1000"). Blank lines and lines starting
// with '#' are skipped. On a malformed line returns false with `error` naming its line number.
bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error);
// Reads and parses the file at `path`; errors start with the path ("keys.txt:3: ...").
bool loadKeyScript(const std::string& path, KeyScript& script, std::string& error);

// The virtual-key code of a key name as a script writes it (case does not matter): letters,
// digits, F1-F12, "ctrl", "shift", the named keys ("Tab", "Space", "PageUp", "Home", "Num5",
// ...) and the punctuation keys ("," "." "-" "Ö" "<" "*"). 0 for an unknown name.
int virtualKeyFromName(const std::string& name);

struct KeyEvent {
    bool down = false;
    int vk = 0;
};

class KeyScriptPlayer {
  public:
    KeyScriptPlayer() = default;
    explicit KeyScriptPlayer(KeyScript script);

    // The events due at `nowMs`: first the releases of earlier presses whose time has come (a
    // press is never released in the call that pressed it, so the frame in between sees the keys
    // held), then the key-downs of every line whose time is at most `nowMs`, in script order.
    std::vector<KeyEvent> due(int32_t nowMs);
    // No line is left to press and no key is left down.
    bool finished() const { return next_ >= script_.presses.size() && down_.empty(); }

  private:
    struct Down {
        std::vector<int> keys;
        int32_t releaseAtMs = 0;
    };
    KeyScript script_;
    std::size_t next_ = 0;
    std::vector<Down> down_;
};
