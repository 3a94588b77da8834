// SyncEvent: a signal one thread sets and another waits for, with manual reset (stays set until
// reset) or auto reset (one waiter takes it). Any thread; the video hand-over uses two of them.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class SyncEvent {
  public:
    explicit SyncEvent(bool manualReset, bool initiallySet = false)
        : manual(manualReset), signalled(initiallySet) {}
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void set();
    void reset();
    bool isSet();
    // Waits until the event is set, at most `ms` milliseconds of real time. True if it was set;
    // an auto-reset event is then cleared again.
    bool wait(uint32_t ms);
    void wait();

  private:
    std::mutex mutex;
    std::condition_variable changed;
    const bool manual;
    bool signalled;
};

}  // namespace platform
