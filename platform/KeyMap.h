// Translation of the platform's physical key codes into Windows virtual-key codes, which is what
// the engine's key tables are indexed by.
#pragma once
#include <string>

namespace platform {

// The virtual-key code for an SDL scancode, or 0 for a key the engine does not read.
// Left and right Shift (and Control) both give the generic code.
int virtualKeyFromScancode(int scancode);

// What the key cap at the position of virtual key `vk` says in the keyboard layout in use, as
// the windowing library names it (UTF-8: "Z", "Y" on a German board, "F1", "Page Up", "\xC3\xB6");
// "" when no key position gives `vk`. Main thread, after init().
std::string keyCapName(int vk);

}  // namespace platform
