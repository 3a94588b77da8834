// The commands' constructors, field names and the range checks the front ends share. Pure; any
// thread.
#include "app/command/Command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/ModSourceTable.h"

namespace {

// Indexed by SlotField's value, so the order here must match the enum's; slotFieldName and
// slotFieldFromName both depend on it.
const char* const kFieldNames[kSlotFieldCount] = {
    "slider1", "slider2", "choice", "count", "ctr", "pool1", "smooth", "square", "flip",
};

// Indexed by Fault's value, so entries follow the enum's order; each is a plural phrase that
// reportFaults puts after a count.
const char* const kFaultDescriptions[kFaultCount] = {
    "malformed packets or messages",
    "messages to unknown addresses",
    "messages with arguments of the wrong type",
    "messages with numbers out of range",
    "messages with NaN or infinite values",
    "commands dropped because the queue was full",
    "commands refused",
    "replies not sent (too many queries)",
    "messages from other machines that have not paired (/tork/pair with the token)",
};

// Every factory starts here: the kind is set and every other field keeps Command's defaults (layer
// 0, slot 0, number 0, value 0, message 0).
Command make(CommandKind kind) {
    Command c;
    c.kind = kind;
    return c;
}

Command withNumber(CommandKind kind, int number) {
    Command c = make(kind);
    c.number = number;
    return c;
}

// number defaults to 0, so layer-only commands such as SelectLayer share this helper.
Command onLayer(CommandKind kind, int layer, int number = 0) {
    Command c = withNumber(kind, number);
    c.layer = layer;
    return c;
}

// A level 0..1 as a MIDI data byte: clamped, rounded.
uint32_t dataByte(double level) {
    if (!(level >= 0)) level = 0;  // NaN reads as 0; admitCommand refuses it before this
    // Example: a level of 0.5 gives lround(63.5) = 64, and 1.5 is cut to 1 and gives 127, so the
    // result always fits in 7 bits.
    return static_cast<uint32_t>(std::lround(std::min(level, 1.0) * 127));
}

// Packs a short message into one word: status in the low byte, data1 masked to 7 bits in the next,
// the level's data byte above. Example: status 0xB0, controller 7, level 0.5 gives 0xB0 | 7<<8 |
// 64<<16 = 0x4007B0. value keeps the unrounded level for admitCommand's finiteness check.
Command midi(int input, uint32_t status, int data1, double level) {
    Command c = withNumber(CommandKind::MidiMessage, input);
    c.value = level;
    c.message = status | (static_cast<uint32_t>(data1 & 0x7F) << 8) | (dataByte(level) << 16);
    return c;
}

// Inclusive at both ends.
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

const char* slotFieldName(SlotField field) {
    const int i = static_cast<int>(field);
    // Out-of-range values give an empty string rather than reading past the table.
    return i >= 0 && i < kSlotFieldCount ? kFieldNames[i] : "";
}

// Linear, case-sensitive search; field is left untouched when no name matches.
bool slotFieldFromName(const std::string& name, SlotField& field) {
    for (int i = 0; i < kSlotFieldCount; ++i) {
        if (name == kFieldNames[i]) {
            field = static_cast<SlotField>(i);
            return true;
        }
    }
    return false;
}

const char* faultDescription(Fault fault) {
    const int i = static_cast<int>(fault);
    return i >= 0 && i < kFaultCount ? kFaultDescriptions[i] : "";
}

Command Command::selectLayer(int layer) { return onLayer(CommandKind::SelectLayer, layer); }
// The effect goes into number, where admitCommand checks it against -1..effectCount-1.
Command Command::setEffect(int layer, int effect) {
    return onLayer(CommandKind::SetEffect, layer, effect);
}
Command Command::setMute(int layer, bool mute) {
    // The bool becomes 0 or 1 in number, the form applyCommand compares with the layer's mute.
    return onLayer(CommandKind::SetMute, layer, mute ? 1 : 0);
}
Command Command::setSlotField(int layer, int slot, SlotField field, double value) {
    Command c = onLayer(CommandKind::SetSlotField, layer);
    c.slot = slot;
    c.field = field;
    c.value = value;
    return c;
}
Command Command::chooseSide(int side) { return withNumber(CommandKind::ChooseSide, side); }
Command Command::chooseBank(int bank) { return withNumber(CommandKind::ChooseBank, bank); }
Command Command::chooseSet(int set) { return withNumber(CommandKind::ChooseSet, set); }
Command Command::loadPreset(int preset) { return withNumber(CommandKind::LoadPreset, preset); }
Command Command::savePreset(int preset) { return withNumber(CommandKind::SavePreset, preset); }
Command Command::undo() { return make(CommandKind::Undo); }
Command Command::copyLayer(int layer) { return onLayer(CommandKind::CopyLayer, layer); }
Command Command::pasteLayer(int layer) { return onLayer(CommandKind::PasteLayer, layer); }
// Record and Play carry the wanted state, not a toggle; applyCommand toggles only when the current
// state differs.
Command Command::record(bool on) { return withNumber(CommandKind::Record, on ? 1 : 0); }
Command Command::play(bool on) { return withNumber(CommandKind::Play, on ? 1 : 0); }
// mode is not checked here; admitCommand admits only 0..2.
Command Command::setQuantise(int mode) {
    Command c = make(CommandKind::SetQuantise);
    c.number = mode;
    return c;
}

Command Command::tapTempo() { return make(CommandKind::TapTempo); }

Command Command::setGain(double gain) {
    Command c = make(CommandKind::SetGain);
    c.value = gain;
    return c;
}
Command Command::stepMidiDevice(int input) {
    return withNumber(CommandKind::StepMidiDevice, input);
}
Command Command::midiController(int input, int controller, double level) {
    // slot mirrors the controller so admitCommand can check it against 0..127, because the packed
    // data1 byte is masked and would hide an out-of-range number.
    Command c = midi(input, 0xB0, controller, level);
    c.slot = controller;
    return c;
}
Command Command::midiNote(int input, int note, double level) {
    Command c = midi(input, 0x90, note, level);
    c.slot = note;
    return c;
}

bool admitCommand(Command& c, int effectCount, Fault& fault) {
    // The default fault, so every early false below that sets no fault of its own reports
    // OutOfRange.
    fault = Fault::OutOfRange;
    switch (c.kind) {
        case CommandKind::SelectLayer:
        case CommandKind::CopyLayer:
        case CommandKind::PasteLayer:
            return inRange(c.layer, 0, 7);
        case CommandKind::SetEffect:
            return inRange(c.layer, 0, 7) && inRange(c.number, -1, effectCount - 1);
        case CommandKind::SetMute:
            // Any nonzero number means muted; normalising here keeps the queued command in the 0/1
            // form.
            c.number = c.number != 0 ? 1 : 0;
            return inRange(c.layer, 0, 7);
        case CommandKind::SetSlotField: {
            if (!inRange(c.layer, 0, 7) || !inRange(c.slot, 0, 19)) return false;
            // Checked after layer and slot, so a command with a bad layer and a NaN value is
            // counted as OutOfRange.
            if (!std::isfinite(c.value)) {
                fault = Fault::NotANumber;
                return false;
            }
            switch (c.field) {
                case SlotField::Slider1:
                case SlotField::Slider2:
                    c.value = std::clamp(c.value, -kSliderLimit, kSliderLimit);
                    return true;
                case SlotField::Choice:
                case SlotField::Count:
                    // Clamping before trunc keeps the value representable as int, so
                    // setSlotField's static_cast<int> is defined; e.g. 3.9 becomes 3 and -1e12
                    // becomes INT32_MIN.
                    c.value = std::trunc(std::clamp(c.value, double(INT32_MIN), double(INT32_MAX)));
                    return true;
                case SlotField::Ctr:
                    // Truncation comes before the range check: -1.5 becomes -1 and is admitted,
                    // -2.2 becomes -2 and is refused.
                    c.value = std::trunc(c.value);
                    return c.value >= -1 && c.value <= kSourceCount - 1;
                case SlotField::Pool1:
                case SlotField::Smooth:
                case SlotField::Square:
                case SlotField::Flip:
                    c.value = c.value != 0 ? 1 : 0;
                    return true;
            }
            // Reached only for a field value outside the enum.
            return false;
        }
        case CommandKind::ChooseSide:
            return inRange(c.number, 0, 1);
        case CommandKind::ChooseBank:
        case CommandKind::ChooseSet:
            return inRange(c.number, 0, 9);
        case CommandKind::LoadPreset:
        case CommandKind::SavePreset:
            return inRange(c.number, 0, 7);
        case CommandKind::Undo:
            return true;
        case CommandKind::Record:
        case CommandKind::Play:
            c.number = c.number != 0 ? 1 : 0;
            return true;
        case CommandKind::SetGain:
            if (!std::isfinite(c.value)) {
                fault = Fault::NotANumber;
                return false;
            }
            c.value = std::clamp(c.value, kGainMin, kGainMax);
            return true;
        case CommandKind::StepMidiDevice:
            return inRange(c.number, 0, 1);
        case CommandKind::SetQuantise:
            return inRange(c.number, 0, 2);
        case CommandKind::TapTempo:
            return true;
        case CommandKind::MidiMessage:
            if (!std::isfinite(c.value)) {
                fault = Fault::NotANumber;
                return false;
            }
            // Only the input and the controller or note number in slot are checked here; the level
            // was already clamped into a data byte by midi.
            return inRange(c.number, 0, 1) && inRange(c.slot, 0, 127);
    }
    return false;
}
