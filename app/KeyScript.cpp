// KeyScript: parsing the text of scripted key presses and playing them out as key events.
#include "app/KeyScript.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/KeyTables.h"

namespace {

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A decimal count of milliseconds, 0..999999999; false for anything else.
bool parseMs(const std::string& s, int32_t& out) {
    // Nine digits at most keep the value below 10^9, so the int32_t accumulation cannot overflow,
    // and signs, spaces and an empty string are all rejected.
    if (s.empty() || s.size() > 9) return false;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

struct NamedKey {
    const char* name;
    int vk;
};

const NamedKey kNamedKeys[] = {
    {"ctrl", VK_CONTROL},     {"control", VK_CONTROL},  {"shift", VK_SHIFT},
    {"tab", VK_TAB},          {"space", VK_SPACE},      {"enter", VK_RETURN},
    {"return", VK_RETURN},    {"escape", VK_ESCAPE},    {"esc", VK_ESCAPE},
    {"backspace", VK_BACK},   {"back", VK_BACK},        {"insert", VK_INSERT},
    {"ins", VK_INSERT},       {"delete", VK_DELETE},    {"del", VK_DELETE},
    {"home", VK_HOME},        {"end", VK_END},          {"pageup", VK_PRIOR},
    {"pgup", VK_PRIOR},       {"pagedown", VK_NEXT},    {"pgdn", VK_NEXT},
    {"up", VK_UP},            {"down", VK_DOWN},        {"left", VK_LEFT},
    {"right", VK_RIGHT},      {"pause", VK_PAUSE},      {"numplus", VK_ADD},
    {"numminus", VK_SUBTRACT}, {"nummultiply", VK_MULTIPLY}, {"numdivide", VK_DIVIDE},
    {"numperiod", VK_DECIMAL}, {",", VK_OEM_COMMA},     {"comma", VK_OEM_COMMA},
    {".", VK_OEM_PERIOD},     {"period", VK_OEM_PERIOD}, {"-", VK_OEM_MINUS},
    {"minus", VK_OEM_MINUS},  {"plus", VK_OEM_PLUS},    {"\xc3\x96", VK_OEM_3},  // Ö
    {"\xc3\xb6", VK_OEM_3},   {"<", VK_OEM_102},        {"*", VK_OEM_2},
    {"`", VK_OEM_5},  // the key left of 1: the key help
    {"'", VK_OEM_2},          {"oem1", VK_OEM_1},       {"oem2", VK_OEM_2},
    {"oem3", VK_OEM_3},       {"oem4", VK_OEM_4},       {"oem5", VK_OEM_5},
    {"oem6", VK_OEM_6},       {"oem7", VK_OEM_7},       {"oem102", VK_OEM_102},
    {"oemplus", VK_OEM_PLUS}, {"oemminus", VK_OEM_MINUS}, {"oemcomma", VK_OEM_COMMA},
    {"oemperiod", VK_OEM_PERIOD},
};

// "num5" or "numpad5": the keypad digit; -1 otherwise.
int keypadDigit(const std::string& n) {
    // "numpad" is tried before "num", and each needs exactly one digit after it, so "num5" gives 5
    // while "numplus" or "num12" fall through to the table.
    for (const char* prefix : {"numpad", "num"}) {
        const std::string p = prefix;
        if (n.size() == p.size() + 1 && n.compare(0, p.size(), p) == 0 && n.back() >= '0' &&
            n.back() <= '9') {
            return n.back() - '0';
        }
    }
    return -1;
}

}  // namespace

int virtualKeyFromName(const std::string& name) {
    const std::string n = lower(name);
    // A single letter maps to its upper-case character code, so "q" and "Q" both give 'Q'.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return 'A' + (n[0] - 'a');
    // A single digit maps to its own character code: "5" gives '5'.
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return n[0];
    // "f1" to "f12" only: "f12" parses "12" and gives VK_F1 + 11, while "f0" and "f13" fail the
    // range. A lone "f" has already returned as a letter.
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        int32_t f = 0;
        if (parseMs(n.substr(1), f) && f >= 1 && f <= 12) return VK_F1 + f - 1;
    }
    if (const int d = keypadDigit(n); d >= 0) return VK_NUMPAD0 + d;
    for (const NamedKey& k : kNamedKeys) {
        if (n == k.name) return k.vk;
    }
    // 0 means unknown name, and parseKeyScript rejects the line on it.
    return 0;
}

bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
    // Cleared first, and again by fail, so a failed parse never leaves part of a script behind.
    script.presses.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        script.presses.clear();
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        // Drops the carriage return of CRLF lines, which the binary read in loadKeyScript keeps.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::istringstream fields(raw);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        // Whitespace-split words are never empty, so words[0][0] is valid. A comment needs '#' at
        // the start of the first word.
        if (words.empty() || words[0][0] == '#') continue;
        if (words.size() < 2 || words.size() > 3) {
            return fail("expected \"<ms> <key>[+<key>...] [<hold ms>]\", got \"" + raw + "\"");
        }
        KeyPress press;
        press.line = lineNumber;
        if (!parseMs(words[0], press.timeMs)) return fail("bad time \"" + words[0] + "\"");
        // With two words holdMs stays 0.
        if (words.size() == 3 && !parseMs(words[2], press.holdMs)) {
            return fail("bad hold time \"" + words[2] + "\"");
        }
        // Keys joined by '+'; a lone "+" or a trailing one is a mistake, not the plus key
        // (which is written "plus").
        const std::string& combo = words[1];
        std::size_t start = 0;
        for (;;) {
            // When no '+' remains, plus is npos and substr takes the rest. "ctrl+F2" yields "ctrl"
            // then "F2", while "a+" or "+a" yield an empty name and fail.
            const std::size_t plus = combo.find('+', start);
            const std::string name = combo.substr(start, plus - start);
            if (name.empty()) return fail("empty key name in \"" + combo + "\"");
            if (lower(name) == "alt") {
                return fail("keys held with Alt never reach the key tables");
            }
            const int vk = virtualKeyFromName(name);
            if (vk == 0) return fail("unknown key \"" + name + "\"");
            press.keys.push_back(vk);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        script.presses.push_back(std::move(press));
    }
    // Lines may be written out of time order. The stable sort orders them by time but keeps lines
    // of equal time in file order, which due relies on.
    std::stable_sort(script.presses.begin(), script.presses.end(),
                     [](const KeyPress& a, const KeyPress& b) { return a.timeMs < b.timeMs; });
    return true;
}

bool loadKeyScript(const std::string& path, KeyScript& script, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseKeyScript(text.str(), script, error)) {
        // "line N: what" becomes "path:N: what".
        error = path + ":" + error.substr(5);
        return false;
    }
    return true;
}

KeyScriptPlayer::KeyScriptPlayer(KeyScript script) : script_(std::move(script)) {}

std::vector<KeyEvent> KeyScriptPlayer::due(int32_t nowMs) {
    std::vector<KeyEvent> events;
    // Releases first, so a key pressed again at this time goes up and then down.
    for (auto it = down_.begin(); it != down_.end();) {
        // Releases go by the scheduled time, not by when the press was actually played, so a late
        // call can release keys in the very next call.
        if (it->releaseAtMs <= nowMs) {
            // Keys come up in reverse order, so for "ctrl+F2" F2 goes up before ctrl.
            for (auto k = it->keys.rbegin(); k != it->keys.rend(); ++k) events.push_back({false, *k});
            it = down_.erase(it);
        } else {
            ++it;
        }
    }
    // The presses are sorted and next_ only grows, so the loop stops at the first press still in
    // the future. Each press is played once.
    while (next_ < script_.presses.size() && script_.presses[next_].timeMs <= nowMs) {
        const KeyPress& p = script_.presses[next_++];
        for (int vk : p.keys) events.push_back({true, vk});
        // Released at the next call at the earliest (releases are taken before presses), and
        // not before the hold time has passed.
        down_.push_back({p.keys, p.timeMs + p.holdMs});
    }
    return events;
}
