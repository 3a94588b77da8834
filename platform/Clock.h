// The millisecond tick count every part of the engine reads: a real clock, or a fixed-step
// clock that advances a set number of ms per frame so runs are deterministic.
// Thread-safe: read from any thread; the main thread advances the fixed-step clock.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary origin (the tick count). Wraps like a 32-bit counter.
uint32_t ticks();

// Switches to the fixed-step clock: from now on ticks() changes only through advanceFrame(),
// by `stepMs` each time. A step of 0 switches back to the real clock.
void useFixedStep(uint32_t stepMs);
uint32_t fixedStep();

// Called once per drawn frame by the frame loop; advances the fixed-step clock.
void advanceFrame();

// Moves the fixed-step clock forward by `ms` (for seeking a run to a later show time).
void advanceClock(uint32_t ms);

// Sleeps for real; the fixed-step clock is unaffected.
void sleepMs(uint32_t ms);

}  // namespace platform
