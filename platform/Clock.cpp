// Real and fixed-step tick clocks behind platform::ticks().
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Zero means the real clock is in use; any other value is the fixed step in ms.
std::atomic<uint32_t> stepMs{0};
std::atomic<uint32_t> fixedNow{0};

uint32_t realTicks() {
    using namespace std::chrono;
    // The origin is fixed at the first call, so real ticks start near 0 and wrap after about 49.7
    // days.
    static const steady_clock::time_point origin = steady_clock::now();
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now() - origin).count());
}

}  // namespace

uint32_t ticks() { return stepMs.load() != 0 ? fixedNow.load() : realTicks(); }

void useFixedStep(uint32_t step) {
    // Going from real to fixed starts at the current real tick so ticks() does not jump; changing
    // one nonzero step to another keeps fixedNow.
    if (step != 0 && stepMs.load() == 0) fixedNow = realTicks();
    stepMs = step;
}

uint32_t fixedStep() { return stepMs.load(); }

void advanceFrame() {
    // With the real clock in use, both advance calls do nothing.
    if (stepMs.load() != 0) fixedNow += stepMs.load();
}

void advanceClock(uint32_t ms) {
    if (stepMs.load() != 0) fixedNow += ms;
}

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
