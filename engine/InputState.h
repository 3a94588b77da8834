// The device states that the modulation sources and the parameter slots read: audio analysis,
// the two MIDI inputs, the joystick and the render window's tablet and remote fields.
// Written by the input objects (some on their callback threads), read by the main thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// A field one thread writes and another reads without a lock (a device callback's output read by
// the frame loop): an atomic with relaxed order, so neither side tears a value or races, and
// neither locks nor allocates. It reads and assigns like the plain value it holds; a copy takes
// the value at that moment. A frame may see one callback's fields half updated (the old level
// with the new note), which the sources tolerate.
template <typename T>
class Relaxed {
    static_assert(std::atomic<T>::is_always_lock_free, "a callback must never lock");

  public:
    constexpr Relaxed(T v = T()) noexcept : value(v) {}
    Relaxed(const Relaxed& other) noexcept : value(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    // Read, add, write: not one atomic step, so for a field with a single writing thread.
    Relaxed& operator+=(T v) noexcept {
        store(load() + v);
        return *this;
    }
    Relaxed& operator-=(T v) noexcept {
        store(load() - v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return value.load(std::memory_order_relaxed); }
    void store(T v) noexcept { value.store(v, std::memory_order_relaxed); }

  private:
    std::atomic<T> value;
};

// What the audio analyser hands to the modulation sources. The analyser derives from this and
// fills it from its capture callback; all zero until the first block arrives. The callback
// thread writes, the frame loop reads: relaxed atomics.
struct AudioAnalyzerState {
    Relaxed<double> bass = 0;      // smoothed deviation of the block sums
    Relaxed<double> snare = 0;     // squared sum of bands 8..31, scaled
    Relaxed<double> total = 0;     // squared sum of bands 0..31, scaled
    Relaxed<float> bands[32] = {};  // band levels in output scale

    // The 32 band levels as they stand now, for code that takes them as a plain array.
    std::array<float, 32> bandLevels() const {
        std::array<float, 32> out{};
        for (int j = 0; j < 32; ++j) out[j] = bands[j];
        return out;
    }
};

// One MIDI input as the sources read it. The MIDI input object derives from this and its
// callback writes the fields; the construction values below are what an input that never
// received a message shows. The fields the callback writes are relaxed atomics (the MIDI
// library's thread writes, the frame loop reads); index, device and deviceName change only on
// the main thread.
struct MidiInputState {
    static constexpr int kKnobCount = 36;

    int index = 0;   // 0 or 1
    int device = 0;  // device number in use
    std::string deviceName;
    Relaxed<int> lastNote = 0;         // note number of the last note-on with velocity above 32
    Relaxed<int> modWheel = 0;         // controller 1
    Relaxed<int> volume = 0;           // controller 7
    Relaxed<int> expression = 0;       // controller 11
    Relaxed<int> pitch = 0;            // last pitch bend, -16384..16383
    Relaxed<float> bendX = 0;          // pitch / 16384
    Relaxed<float> bendY = 0;          // (modWheel - expression) / 127
    Relaxed<float> current[256] = {};  // velocity / 127 of the last note-on per note
    Relaxed<float> held[256] = {};     // sustained velocity per note
    Relaxed<bool> sustain = false;
    Relaxed<float> noteSum = 0;    // sum of held
    Relaxed<float> noteLevel = 0;  // noteSum, compressed above 1
    Relaxed<int> activeCount = 0;
    Relaxed<int> activeNotes[256] = {};
    // Knobs 0-2 start at 1, 3-5 at 0.5 (so the main mix's gains start at 1), 6 and 8 at -2,
    // 7 at 2, the rest at 0.
    Relaxed<float> knobs[kKnobCount] = {1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, -2.0f, 2.0f, -2.0f};

    MidiInputState() = default;
    explicit MidiInputState(int inputIndex) : index(inputIndex) {}
};

// The joystick's last reading in the raw 0..65535 ranges of the system interface; `present`
// false means no joystick, and every axis and button then reads 0.
struct JoystickState {
    bool present = false;
    int device = 0;
    uint32_t xpos = 0, ypos = 0, zpos = 0, rpos = 0, upos = 0, vpos = 0;
    uint32_t reserved1 = 0, reserved2 = 0;  // the two extra axes of the raw record
    uint32_t pov = 0;                       // point-of-view hat
    uint32_t buttons = 0;                   // bit i: button i is down

    // Axis i in -1..1 (Y and R flipped so that up and forward are positive); 0 when absent.
    double axis(int i) const {
        if (!present) return 0;
        double v = 0;
        switch (i) {
            case 0:
                v = xpos;
                break;
            case 1:
                v = 65536.0 - ypos;
                break;
            case 2:
                v = zpos;
                break;
            case 3:
                v = 65536.0 - rpos;
                break;
            case 4:
                v = upos;
                break;
            case 5:
                v = vpos;
                break;
            case 6:
                v = reserved1;
                break;
            case 7:
                v = reserved2;
                break;
            case 8:
                v = pov;
                break;
            default:
                return 0;
        }
        return (v - 32768.0) * 2.0 / 65536.0;
    }

    bool button(int i) const {
        if (!present || i < 0 || i > 31) return false;
        return (buttons >> i) & 1u;
    }
};

// The render window's tablet and remote fields. Nothing writes them after construction, so the
// sources that read them see these start values.
struct TabletState {
    int32_t tabletPressure = 0;
    double tabletX = 0.5;
    double tabletY = 0.5;
    double tabletTX = 0.0;
    double tabletTY = 0.0;
    int32_t tabletButton[3] = {};
    double remoteX = 0.0;
    double remoteY = 0.0;
    uint8_t remoteReport[512] = {};  // bytes 46..49: the remote's four direction buttons
};

// The tempo clock as the sources read it, for the current frame: the tempo, where the frame lies
// in its beat and bar, whether a beat fell in it. The tempo clock (input/Tempo.h) fills it on the
// main thread once per frame, before the sources update; read on the main thread.
struct TempoState {
    double bpm = 0;         // the tempo (0: none known)
    double beatPhase = 0;   // 0..1 over a beat
    double barPhase = 0;    // 0..1 over a bar of four beats
    bool beat = false;      // a beat fell in this frame
    bool barStart = false;  // ... and it began a bar
    bool running = false;   // the clock follows a beat (false: silence, a stopped clock)
    bool tapped = false;    // the tap key was pressed in this frame
};
