// MidiInput: one of the two MIDI inputs (index 0 or 1). Its fields (MidiInputState) are what the
// modulation sources read. open() on the main thread; the device callback on the MIDI thread.
#pragma once
#include "engine/InputState.h"

class MidiInput : public MidiInputState {
  public:
    explicit MidiInput(int inputIndex);
    virtual ~MidiInput();

    // Opens device `deviceNumber` (wrapping past the last device to 0), replacing any open one.
    void open(int deviceNumber);
};
