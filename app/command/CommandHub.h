// CommandHub: where the remote front ends meet the main thread. Front-end threads submit
// commands into a bounded queue (a full queue drops its oldest command and counts it) and read
// the latest published RemoteState; the main thread drains the queue at the start of a frame and
// publishes a new state. Fault counters for the bad input the front ends turn away. Any thread,
// as each member says.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/command/Command.h"
#include "app/command/RemoteState.h"

class CommandHub {
  public:
    static constexpr size_t kDefaultCapacity = 4096;

    explicit CommandHub(size_t capacity = kDefaultCapacity);

    // Any thread. Checks the command (admitCommand against the latest state's effect count) and
    // queues it; false with the fault counted when it was turned away. A full queue drops its
    // oldest command to make room (counted as QueueFull). Never blocks for longer than a copy.
    bool submit(Command command);
    // Any thread: counts a message a front end turned away.
    void count(Fault fault, uint64_t n = 1);
    uint64_t faultCount(Fault fault) const;

    // Any thread: the latest published state (never null).
    std::shared_ptr<const RemoteState> state() const;

    // Main thread: moves every queued command into `out` (oldest first), emptying the queue.
    void drain(std::vector<Command>& out);
    // Main thread: makes `state` the one the front ends read.
    void publish(std::shared_ptr<const RemoteState> state);
    // Main thread, once a frame: one line for each kind of fault that grew since its last line,
    // at most one line per kind per second (the user sees floods without a flood of lines).
    // Returns the lines it said, for tests.
    std::vector<std::string> reportFaults(std::chrono::steady_clock::time_point now);

    size_t capacity() const { return capacity_; }

  private:
    const size_t capacity_;
    mutable std::mutex queueLock_;
    std::deque<Command> queue_;
    mutable std::mutex stateLock_;
    std::shared_ptr<const RemoteState> state_;
    std::array<std::atomic<uint64_t>, kFaultCount> faults_{};
    // Main thread: what the last line of each kind reported, and when.
    std::array<uint64_t, kFaultCount> reported_{};
    std::array<std::chrono::steady_clock::time_point, kFaultCount> lastLine_{};
};
