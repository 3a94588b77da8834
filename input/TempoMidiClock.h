// The MIDI clock as a tempo source: 24 clock messages per quarter note, start, continue, stop
// and song position, from the open MIDI inputs. The messages arrive on the MIDI library's thread
// (or from a stand-in on the main thread), where they only store atomics; the main thread reads
// the tempo and the position once per frame.
#pragma once
#include <atomic>
#include <cstdint>

#include "input/MidiInput.h"
#include "input/TempoClock.h"

class TempoMidiClock : public MidiRealtimeListener {
  public:
    static constexpr int kTicksPerBeat = 24;
    // Clock messages more than this far apart mean the clock stopped (the tempo holds).
    static constexpr int64_t kSilentUs = 1000000;

    // `nowUs`: the clock the messages are stamped with (microseconds, any origin, only forward);
    // null: the steady clock.
    explicit TempoMidiClock(int64_t (*nowUs)() = nullptr);

    // The MIDI thread: one real-time or system-common message of input `input`.
    void midiRealtime(int input, uint8_t status, uint8_t data1, uint8_t data2) override;

    // Main thread: the reading at `nowUs` on the stamping clock. Running while the transport
    // plays and clock messages keep coming; the position moves on smoothly between them.
    TempoReading reading(int64_t nowUs) const;
    int64_t now() const;
    // Start and continue messages so far (a change: the position was set anew).
    uint32_t startCount() const { return starts.load(std::memory_order_relaxed); }
    // Between a start or continue and a stop.
    bool transportPlaying() const { return playing.load(std::memory_order_relaxed); }
    // Whether any clock message was seen at all.
    bool heard() const { return lastTickUs.load(std::memory_order_relaxed) != kNever; }

  private:
    static constexpr int64_t kNever = INT64_MIN;
    static constexpr int kSpan = 96;  // the tempo is measured over the last bar of ticks

    // Single writer at a time: the fields below change inside write sections that a reader
    // recognises by an odd sequence number and retries.
    void beginWrite();
    void endWrite();
    void tick(int64_t at);

    int64_t (*clock)();
    std::atomic<int> owner{-1};  // the input whose clock is followed
    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> ticks{-1};           // position of the last tick played (-1: none yet)
    std::atomic<int64_t> lastTickUs{kNever};  // stamp of the last clock message
    std::atomic<double> tickUs{0};            // measured spacing of clock messages (0: unknown)
    std::atomic<bool> playing{false};         // between start/continue and stop
    std::atomic<uint32_t> starts{0};          // start and continue messages so far
    // The writer's own: stamps of the last kSpan + 1 clock messages.
    std::atomic<int64_t> stamps[kSpan + 1] = {};
    std::atomic<int> stampCount{0};
    std::atomic<int> stampPos{0};
};
