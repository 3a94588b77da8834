// Translation of the platform's physical key codes into Windows virtual-key codes, which is what
// the engine's key tables are indexed by.
#pragma once

namespace platform {

// The virtual-key code for an SDL scancode, or 0 for a key the engine does not read.
// Left and right Shift (and Control) both give the generic code.
int virtualKeyFromScancode(int scancode);

}  // namespace platform
