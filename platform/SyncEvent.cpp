// SyncEvent on the standard library's mutex and condition variable.
#include "platform/SyncEvent.h"

#include <chrono>

namespace platform {

void SyncEvent::set() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        signalled = true;
    }
    // Manual reset wakes every waiter because the event stays set; auto reset wakes one, and that
    // waiter clears it.
    if (manual) {
        changed.notify_all();
    } else {
        changed.notify_one();
    }
}

void SyncEvent::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = false;
}

bool SyncEvent::isSet() {
    std::lock_guard<std::mutex> lock(mutex);
    return signalled;
}

bool SyncEvent::wait(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate returns at once if the event is already set and ignores spurious wakeups; on
    // timeout the result is false and the event is left unchanged.
    if (!changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled; })) {
        return false;
    }
    // An auto-reset event is cleared under the same lock, so only this waiter takes the signal.
    if (!manual) signalled = false;
    return true;
}

void SyncEvent::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return signalled; });
    if (!manual) signalled = false;
}

}  // namespace platform
