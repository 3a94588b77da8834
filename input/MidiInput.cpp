// MidiInput: construction values only so far; devices come with the live MIDI input.
#include "input/MidiInput.h"

MidiInput::MidiInput(int inputIndex) : MidiInputState(inputIndex) {}

MidiInput::~MidiInput() = default;

void MidiInput::open(int deviceNumber) { device = deviceNumber < 0 ? 0 : deviceNumber; }
