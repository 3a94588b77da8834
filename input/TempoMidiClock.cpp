// MIDI clock decoding: the spacing of clock messages gives the tempo, their count since start
// (or the song position) the beat. Writer: the MIDI thread; reader: the main thread.
#include "input/TempoMidiClock.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Clock messages of tempos between 20 and 300 BPM.
constexpr double kShortestTickUs = 60e6 / (300.0 * TempoMidiClock::kTicksPerBeat);
constexpr double kLongestTickUs = 60e6 / (20.0 * TempoMidiClock::kTicksPerBeat);

}  // namespace

TempoMidiClock::TempoMidiClock(int64_t (*nowUs)()) : clock(nowUs ? nowUs : steadyMicros) {}

int64_t TempoMidiClock::now() const {
    return clock();
}

void TempoMidiClock::beginWrite() {
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void TempoMidiClock::endWrite() {
    sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void TempoMidiClock::midiRealtime(int input, uint8_t status, uint8_t data1, uint8_t data2) {
    if (status != 0xF8 && status != 0xFA && status != 0xFB && status != 0xFC && status != 0xF2) {
        return;
    }
    const int64_t at = clock();
    // One clock is followed: the first input that sends one, until it falls silent.
    int expected = -1;
    if (!owner.compare_exchange_strong(expected, input) && expected != input) {
        const int64_t last = lastTickUs.load(std::memory_order_relaxed);
        if (last != kNever && at - last < kSilentUs) return;
        if (!owner.compare_exchange_strong(expected, input)) return;
    }
    beginWrite();
    switch (status) {
        case 0xF8:
            tick(at);
            break;
        case 0xFA:  // start: the next clock message is the first beat
            ticks.store(-1, std::memory_order_relaxed);
            playing.store(true, std::memory_order_relaxed);
            starts.fetch_add(1, std::memory_order_relaxed);
            break;
        case 0xFB:  // continue from where the transport stopped (or the song position)
            playing.store(true, std::memory_order_relaxed);
            starts.fetch_add(1, std::memory_order_relaxed);
            break;
        case 0xFC:
            playing.store(false, std::memory_order_relaxed);
            break;
        case 0xF2: {  // song position in sixteenth notes (6 clock messages each)
            if (!playing.load(std::memory_order_relaxed)) {
                const int64_t sixteenths = (data1 & 0x7F) | ((data2 & 0x7F) << 7);
                ticks.store(sixteenths * 6 - 1, std::memory_order_relaxed);
            }
            break;
        }
    }
    endWrite();
}

void TempoMidiClock::tick(int64_t at) {
    const int64_t last = lastTickUs.load(std::memory_order_relaxed);
    const double gap = last == kNever ? 0 : static_cast<double>(at - last);
    int count = stampCount.load(std::memory_order_relaxed);
    int pos = stampPos.load(std::memory_order_relaxed);
    if (last != kNever && (gap < kShortestTickUs * 0.5 || gap > kLongestTickUs)) {
        count = 0;  // a jump: the tempo is measured afresh
    }
    stamps[pos].store(at, std::memory_order_relaxed);
    pos = (pos + 1) % (kSpan + 1);
    count = std::min(count + 1, kSpan + 1);
    stampCount.store(count, std::memory_order_relaxed);
    stampPos.store(pos, std::memory_order_relaxed);
    if (count >= 2) {
        const int oldest = (pos - count + (kSpan + 1)) % (kSpan + 1);
        const double spacing =
            static_cast<double>(at - stamps[oldest].load(std::memory_order_relaxed)) / (count - 1);
        if (spacing >= kShortestTickUs && spacing <= kLongestTickUs) {
            tickUs.store(spacing, std::memory_order_relaxed);
        }
    }
    lastTickUs.store(at, std::memory_order_relaxed);
    if (playing.load(std::memory_order_relaxed)) ticks.fetch_add(1, std::memory_order_relaxed);
}

TempoReading TempoMidiClock::reading(int64_t nowUs) const {
    int64_t t = 0, last = 0;
    double spacing = 0;
    bool play = false;
    for (;;) {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        t = ticks.load(std::memory_order_relaxed);
        last = lastTickUs.load(std::memory_order_relaxed);
        spacing = tickUs.load(std::memory_order_relaxed);
        play = playing.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint32_t after = sequence.load(std::memory_order_relaxed);
        if (before == after && (before & 1u) == 0) break;
    }
    TempoReading r;
    if (spacing > 0) r.bpm = 60e6 / (spacing * kTicksPerBeat);
    if (!play || t < 0 || last == kNever || spacing <= 0 || nowUs - last > kSilentUs) return r;
    // Between clock messages the position moves on at the measured tempo, up to the next one.
    const double between = std::clamp(static_cast<double>(nowUs - last) / spacing, 0.0, 1.0);
    r.beats = (static_cast<double>(t) + between) / kTicksPerBeat;
    r.running = true;
    return r;
}
