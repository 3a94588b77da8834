// MidiInput: one of the two MIDI inputs (index 0 or 1). Its fields (MidiInputState) are what the
// modulation sources read. open() and the stand-in's attachment on the main thread; the device
// callback on the MIDI library's thread, where it only stores fields (no allocation, no lock).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/InputState.h"

class RtMidiIn;

// Receives the MIDI clock's messages (clock, start, continue, stop, song position) of the open
// inputs, on the thread that delivers them; must neither allocate nor lock.
class MidiRealtimeListener {
  public:
    virtual ~MidiRealtimeListener() = default;
    virtual void midiRealtime(int input, uint8_t status, uint8_t data1, uint8_t data2) = 0;
};

class MidiInput : public MidiInputState {
  public:
    explicit MidiInput(int inputIndex);
    virtual ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Opens device `deviceNumber` (wrapping past the last device to 0, negative numbers from
    // the end), replacing any open one. Resets the note, controller and bend fields (the knobs
    // keep their values). Without a MIDI system or devices the input stays closed and
    // `lastError` says why.
    void open(int deviceNumber);
    // Makes this input receive messages from a stand-in (the MIDI file player) instead of a
    // device: closes any device, resets the fields as open() does and takes `name`.
    void attachStandIn(const std::string& name);
    bool isOpen() const;
    std::string lastError;
    // The device or stand-in went away while running: the input closes, its notes, controllers
    // and bend are released (the knobs keep their values), `lastError` names what was lost.
    void markLost();
    // For an open device: false when it is no longer among the system's MIDI inputs (unplugged).
    // Asks the MIDI system through a handle of its own, never the one the callback runs on.
    // Main thread; costs a query of the system, so the caller polls it now and then.
    bool deviceStillThere() const;

    // The callback body: routes a short message word (status in bits 0-7, data1 in 8-15, data2
    // in 16-23) to the input whose index is `instance`; ignored while that input is closed.
    static void callback(int instance, uint32_t message);
    // Applies one short message to the fields; hands the clock's messages to the listener.
    void handleShortMessage(uint32_t message);
    // Where the inputs' clock messages go (null: nowhere). Set on the main thread.
    static std::atomic<MidiRealtimeListener*> realtimeListener;

    // deviceNumber brought into 0..count-1: negative numbers gain 256 * count until they are
    // not, then the remainder by count. Needs count > 0.
    static int wrapDeviceNumber(int deviceNumber, int count);
    // The controller number that knob k (0..35) follows, and whether its range is -2..2.
    static int knobController(int k);
    static bool knobBipolar(int k) { return (k / 6) % 2 == 1; }
    // The names of the MIDI input devices, in device-number order; empty with `error` set when
    // there is no MIDI system.
    static std::vector<std::string> deviceNames(std::string& error);

  private:
    void resetPlayingFields();
    void updateNoteSummary();
    void closeDevice();

    std::unique_ptr<RtMidiIn> port;
    bool standIn = false;
    // The inputs that currently receive messages, by index; read by the callback thread.
    static std::atomic<MidiInput*> table[2];
};
