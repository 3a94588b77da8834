// Key-state tables indexed by Windows virtual-key code (the codes are in platform/VirtualKeys.h).
// The render window owns one instance and fills it from its message handler (main thread);
// consumers read `keyDown` and clear the `keyPressed` latches they act on.
#pragma once

#include "platform/VirtualKeys.h"

// The two tables. `keyDown[vk]` is 1 while the key is held; `keyPressed[vk]` is a latch set on
// every key-down (auto-repeat included) and cleared only by the consumer that acts on it.
struct KeyTables {
    int keyDown[256] = {};
    int keyPressed[256] = {};

    // Takes the latch: true if `vk` was pressed since last taken, and clears it.
    bool takePressed(int vk) {
        if (!keyPressed[vk & 0xFF]) return false;
        keyPressed[vk & 0xFF] = 0;
        return true;
    }
};
