// Fuzz target: any text as a --keys script. Parsing either fails with a line number or yields
// presses whose keys are valid virtual-key codes; playing them out releases every key it pressed.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <string>

#include "app/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyScript script;
    std::string error;
    if (!parseKeyScript(text, script, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    int down[256] = {};
    KeyScriptPlayer player(script);
    auto play = [&](int32_t now) {
        for (const KeyEvent& e : player.due(now)) {
            if (e.vk <= 0 || e.vk > 255) std::abort();
            down[e.vk] += e.down ? 1 : -1;
        }
    };
    for (const KeyPress& p : script.presses) play(p.timeMs);
    play(INT32_MAX);  // every hold time has passed: all keys come up
    if (!player.finished()) std::abort();
    for (int n : down) {
        if (n != 0) std::abort();
    }
    return 0;
}
