// The bounded command queue, the published state and the fault counters. Any thread.
#include "app/command/CommandHub.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "platform/Messages.h"

CommandHub::CommandHub(size_t capacity)
    : capacity_(capacity > 0 ? capacity : 1), state_(std::make_shared<RemoteState>()) {}

bool CommandHub::submit(Command command) {
    Fault fault = Fault::OutOfRange;
    // The effect count comes from the latest published state, so a SetEffect is checked against
    // what the front ends last saw.
    if (!admitCommand(command, state()->effectCount(), fault)) {
        count(fault);
        return false;
    }
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        // Only the oldest entry is dropped, so the queue never grows past capacity_; the drop is
        // counted after the lock is released.
        if (queue_.size() >= capacity_) {
            queue_.pop_front();
            dropped = true;
        }
        queue_.push_back(command);
    }
    if (dropped) count(Fault::QueueFull);
    return true;
}

void CommandHub::count(Fault fault, uint64_t n) {
    const int i = static_cast<int>(fault);
    // Relaxed ordering: the counters are independent tallies, read only for reports.
    if (i >= 0 && i < kFaultCount) faults_[i].fetch_add(n, std::memory_order_relaxed);
}

uint64_t CommandHub::faultCount(Fault fault) const {
    const int i = static_cast<int>(fault);
    return i >= 0 && i < kFaultCount ? faults_[i].load(std::memory_order_relaxed) : 0;
}

std::shared_ptr<const RemoteState> CommandHub::state() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return state_;
}

void CommandHub::drain(std::vector<Command>& out) {
    std::deque<Command> taken;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        // The swap takes the whole queue in one step under the lock; copying into out happens
        // afterwards, so submitters wait only for the swap.
        taken.swap(queue_);
    }
    out.insert(out.end(), taken.begin(), taken.end());
}

void CommandHub::publish(std::shared_ptr<const RemoteState> state) {
    // A null state is ignored, which keeps state() from ever returning null.
    if (!state) return;
    std::shared_ptr<const RemoteState> old;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        old = std::exchange(state_, std::move(state));
    }
    // `old` is freed here, outside the lock, unless a front end still holds it.
}

std::vector<std::string> CommandHub::reportFaults(std::chrono::steady_clock::time_point now) {
    std::vector<std::string> lines;
    for (int i = 0; i < kFaultCount; ++i) {
        const uint64_t n = faults_[i].load(std::memory_order_relaxed);
        // Example: a counter at 5 after a line that reported 2 says "3 ...".
        if (n == reported_[i]) continue;
        // The first line of a kind goes out at once; later ones wait a second after the previous
        // line, and the growth in between is summed into the next.
        if (reported_[i] != 0 && now - lastLine_[i] < std::chrono::seconds(1)) continue;
        char line[160];
        std::snprintf(line, sizeof line, "remote control: %" PRIu64 " %s", n - reported_[i],
                      faultDescription(static_cast<Fault>(i)));
        reported_[i] = n;
        lastLine_[i] = now;
        platform::sayLine(line);
        lines.emplace_back(line);
    }
    return lines;
}
