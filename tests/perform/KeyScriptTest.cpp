// Scripted key presses: the parser's names, combinations and errors, the player's timing, and the
// physical slot keys of the scancode table reaching the parameter editor on any layout.
#include "app/KeyScript.h"

#include <SDL_scancode.h>

#include "platform/KeyMap.h"
#include "tests/perform/PerformTestSupport.h"

TEST(KeyScript, ParsesTimesKeysAndHoldTimes) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript("# rehearsal\n"
                               "1500 ctrl+F2\n"
                               "\n"
                               "2000 shift+4\r\n"
                               "2600 Ctrl+Shift+3\n"
                               "100 Tab\n"
                               "3100 PageUp 1000\n"
                               "3200 2+5\n"
                               "3300 , . - \xc3\x96 < * num7 f12 q\n",
                               script, error) == false);
    EXPECT_NE(error.find("line 9"), std::string::npos) << error;  // too many fields

    ASSERT_TRUE(parseKeyScript("1500 ctrl+F2\n2000 shift+4\r\n2600 Ctrl+Shift+3\n100 Tab\n"
                               "3100 PageUp 1000\n3200 2+5\n3300 -\n3300 \xc3\x96\n3300 num7\n",
                               script, error))
        << error;
    ASSERT_EQ(script.presses.size(), 9u);
    const KeyPress& first = script.presses[0];  // sorted by time
    EXPECT_EQ(first.timeMs, 100);
    EXPECT_EQ(first.keys, std::vector<int>{VK_TAB});
    EXPECT_EQ(first.line, 4);
    EXPECT_EQ(script.presses[1].keys, (std::vector<int>{VK_CONTROL, VK_F1 + 1}));
    EXPECT_EQ(script.presses[3].keys, (std::vector<int>{VK_CONTROL, VK_SHIFT, '3'}));
    EXPECT_EQ(script.presses[4].holdMs, 1000);
    EXPECT_EQ(script.presses[5].keys, (std::vector<int>{'2', '5'}));
    EXPECT_EQ(script.presses[6].keys, std::vector<int>{VK_OEM_MINUS});
    EXPECT_EQ(script.presses[7].keys, std::vector<int>{VK_OEM_3});
    EXPECT_EQ(script.presses[8].keys, std::vector<int>{VK_NUMPAD0 + 7});
}

TEST(KeyScript, MalformedLinesNameTheirLineNumber) {
    const char* const bad[] = {
        "1000",              // no key
        "x100 A",            // not a time
        "-5 A",              // negative time
        "100 Hyper",         // unknown key
        "100 ctrl+",         // empty key name
        "100 ctrl++A",       // empty key name
        "100 alt+F4",        // Alt keys never reach the tables
        "100 F13",           // no such F-key
        "100 A 2s",          // bad hold time
        "1234567890 A",      // time out of range
        "100 A 5 more",      // too many fields
    };
    for (const char* line : bad) {
        KeyScript script;
        std::string error;
        EXPECT_FALSE(parseKeyScript(std::string("0 Tab\n# fine\n") + line + "\n", script, error))
            << line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << line << " -> " << error;
        EXPECT_TRUE(script.presses.empty());
    }
    KeyScript script;
    std::string error;
    EXPECT_FALSE(loadKeyScript("/nonexistent/keys.txt", script, error));
    EXPECT_NE(error.find("/nonexistent/keys.txt"), std::string::npos);
}

TEST(KeyScriptPlayer, PressesWhenDueAndReleasesNoEarlierThanTheNextFrame) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript("100 ctrl+F2\n100 A\n200 PageUp 90\n", script, error));
    KeyScriptPlayer player(script);
    auto text = [](const std::vector<KeyEvent>& events) {
        std::string s;
        for (const KeyEvent& e : events) s += (e.down ? "+" : "-") + std::to_string(e.vk) + " ";
        return s;
    };
    const std::string ctrl = std::to_string(VK_CONTROL), f2 = std::to_string(VK_F1 + 1),
                      a = std::to_string('A'), pgup = std::to_string(VK_PRIOR);
    EXPECT_EQ(text(player.due(60)), "");
    EXPECT_EQ(text(player.due(120)), "+" + ctrl + " +" + f2 + " +" + a + " ");
    EXPECT_EQ(text(player.due(160)), "-" + f2 + " -" + ctrl + " -" + a + " ");
    EXPECT_EQ(text(player.due(200)), "+" + pgup + " ");
    EXPECT_EQ(text(player.due(240)), "");  // held for 90 ms
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(text(player.due(290)), "-" + pgup + " ");
    EXPECT_TRUE(player.finished());
}

// Both rows of slot keys by physical position: Z to the key right of ".", A to the key right of
// L. Each scancode, mapped and pressed, selects its slot in the parameter editor.
TEST(KeyMap, BothSlotRowsSelectTheirSlotsByPosition) {
    const int lower[10] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C,     SDL_SCANCODE_V,
                           SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M,     SDL_SCANCODE_COMMA,
                           SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH};
    const int home[10] = {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F,
                          SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K,
                          SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON};
    TestEngine engine;
    ParamBlock block;
    for (int k = 0; k < 20; ++k) {
        const int sc = k < 10 ? lower[k] : home[k - 10];
        const int vk = platform::virtualKeyFromScancode(sc);
        ASSERT_NE(vk, 0) << "scancode " << sc;
        engine.releaseAll();
        block.selected = -1;
        engine.press(vk);
        block.handleKeys();
        EXPECT_EQ(block.selected, k) << "scancode " << sc;
    }
    // The key between left Shift and Z deselects; the overlay key exists on ANSI and ISO boards.
    engine.releaseAll();
    engine.press(platform::virtualKeyFromScancode(SDL_SCANCODE_NONUSBACKSLASH));
    block.handleKeys();
    EXPECT_EQ(block.selected, -1);
    EXPECT_EQ(platform::virtualKeyFromScancode(SDL_SCANCODE_BACKSLASH), VK_OEM_2);
    EXPECT_EQ(platform::virtualKeyFromScancode(SDL_SCANCODE_NONUSHASH), VK_OEM_2);
}
