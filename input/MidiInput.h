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

// The MIDI system's input ports as the inputs use them. The default talks to the system
// through RtMidi; tests install their own to play a system whose ports come and go. Main
// thread, except that an open port's messages arrive on the MIDI library's thread.
class MidiPorts {
  public:
    virtual ~MidiPorts() = default;
    // The port names in port-number order; empty with `error` set when there is no MIDI system.
    virtual std::vector<std::string> names(std::string& error) = 0;
    // Opens port `port` for input `input` (0 or 1), closing any port that input had; the port's
    // short messages go to MidiInput::callback(input, word). False with `error` set.
    virtual bool open(int input, unsigned port, std::string& error) = 0;
    virtual void close(int input) = 0;
};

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
    // the end), replacing any open one or the stand-in. Resets the note, controller and bend
    // fields (the knobs keep their values). Without a MIDI system or devices nothing changes
    // (an open device or stand-in keeps feeding the input) and `lastError` says why.
    void open(int deviceNumber);
    // Opens the device `wanted` names: a device number, the exact name --list-devices prints,
    // or a part of a name (case does not matter). As open() otherwise.
    void openNamed(const std::string& wanted);
    // After the device went away: when a port of the same name is there again, opens it and
    // returns true. Main thread; costs a query of the system, so the caller polls it now and then.
    bool reopenIfBack();
    // The device this input is to come back to when it reappears ("" for none).
    const std::string& lostDeviceName() const { return lostDevice; }
    // Makes this input receive messages from a stand-in (the MIDI file player) instead of a
    // device: closes any device, resets the fields as open() does and takes `name`.
    void attachStandIn(const std::string& name);
    bool isOpen() const;
    std::string lastError;
    // The device or stand-in went away while running: the input closes, its notes, controllers
    // and bend are released (the knobs keep their values), `lastError` names what was lost.
    void markLost();
    // For an open device: false when it is no longer among the system's MIDI inputs (unplugged).
    // The device is known by its name (which carries the client and port), not its number: the
    // numbers shift when another device goes away; `device` follows the shift. Asks the MIDI
    // system through a handle of its own, never the one the callback runs on. Main thread;
    // costs a query of the system, so the caller polls it now and then.
    bool deviceStillThere();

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
    // The port system the inputs use from now on; null: the system's own. Main thread, with no
    // input open.
    static void usePorts(MidiPorts* ports);

  private:
    void resetPlayingFields();
    void updateNoteSummary();
    void closeDevice();
    // Opens port `port` named `name` in place of what the input had.
    void openPort(int port, const std::string& name);

    bool standIn = false;
    bool portOpen = false;
    std::string lostDevice;
    // The inputs that currently receive messages, by index; read by the callback thread.
    static std::atomic<MidiInput*> table[2];
};
