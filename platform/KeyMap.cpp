// Scancode to virtual-key table. Scancodes name physical positions, and the punctuation keys get
// the virtual keys of the Nordic layout the key handling was laid out on, whatever layout the
// system has: the slot rows "ZXCVBNM,.-" and "ASDFGHJKLÖ" are the ten keys from Z and from A on
// every keyboard (the key right of "." is VK_OEM_MINUS, the key right of L is VK_OEM_3).
#include "platform/KeyMap.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include "platform/VirtualKeys.h"

namespace platform {

int virtualKeyFromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        // The Nordic layout's virtual keys by position, row by row.
        case SDL_SCANCODE_GRAVE: return VK_OEM_5;         // left of 1 (the section sign)
        case SDL_SCANCODE_MINUS: return VK_OEM_PLUS;      // right of 0
        case SDL_SCANCODE_EQUALS: return VK_OEM_4;        // left of Backspace (acute accent)
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_6;   // right of P (Å)
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_1;  // right of that (diaeresis)
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_3;     // right of L (Ö): slot 19
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;    // right of that (Ä)
        case SDL_SCANCODE_BACKSLASH:                      // left of Enter on ISO boards, above
        case SDL_SCANCODE_NONUSHASH: return VK_OEM_2;     // it on ANSI boards (apostrophe)
        case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;  // between left Shift and Z
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_MINUS;     // right of "." : slot 9
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_RETURN: return VK_RETURN;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        default: return 0;
    }
}

std::string keyCapName(int vk) {
    if (vk <= 0) return "";
    // The first position that gives `vk`: the ANSI backslash before the ISO hash key (both the
    // overlay key), the main Enter before the keypad's, the left modifiers before the right.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (virtualKeyFromScancode(sc) != vk) continue;
        const SDL_Scancode code = static_cast<SDL_Scancode>(sc);
        const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(code));
        if (name == nullptr || name[0] == '\0') name = SDL_GetScancodeName(code);
        return name != nullptr ? name : "";
    }
    return "";
}

}  // namespace platform
