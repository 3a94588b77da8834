// The remote control's commands: typed requests that do what the performance mode's keys do,
// plus direct values (a slot field, an effect, the gain). Front ends (OSC, the web page) build
// them on their own threads; the main thread applies them at the start of a frame (CommandTable).
#pragma once
#include <cstdint>
#include <string>

// The fields of a slot a command can set: the ones the slot editor changes.
enum class SlotField : uint8_t {
    Slider1,
    Slider2,
    Choice,
    Count,
    Ctr,
    Pool1,
    Smooth,
    Square,
    Flip,  // flipOnTrigger
};
constexpr int kSlotFieldCount = 9;

// "slider1", "slider2", "choice", "count", "ctr", "pool1", "smooth", "square", "flip".
const char* slotFieldName(SlotField field);
// The field named `name`; false when none is.
bool slotFieldFromName(const std::string& name, SlotField& field);
// Whether the field holds a whole number (all but the two sliders).
inline bool slotFieldIsInteger(SlotField f) {
    return f != SlotField::Slider1 && f != SlotField::Slider2;
}

enum class CommandKind : uint8_t {
    SelectLayer,     // layer: currentLayer (the keys 1-8)
    SetEffect,       // layer, number: the effect index shown, -1 for none
    SetMute,         // layer, number: 0 or 1 (Ctrl+1-8 toggles it)
    SetSlotField,    // layer, slot, field, value: a field of the shown effect's slot
    ChooseSide,      // number: 0 left, 1 right (the selected layer moves to that side)
    ChooseBank,      // number: 0-9 (Ctrl+Shift+digit)
    ChooseSet,       // number: 0-9 (Shift+digit)
    LoadPreset,      // number: 0-7 on the current side, bank and set (F1-F8)
    SavePreset,      // number: 0-7 (Ctrl+F1-F8)
    Undo,            // the undo slot into the current side (F12)
    CopyLayer,       // layer: its record to the clipboard (Ctrl+C)
    PasteLayer,      // layer: the clipboard into it (Ctrl+V)
    Record,          // number: 1 starts a take, 0 stops and saves it (F9)
    Play,            // number: 1 plays the take, 0 stops (F11)
    SetGain,         // value: the audio input gain
    StepMidiDevice,  // number: MIDI input 0 or 1 opens the device after its current one
    MidiMessage,     // number: MIDI input 0 or 1; message: a short message word
    SetQuantise,     // number: 0 off, 1 cuts wait for the beat, 2 for the bar (the Y key)
    TapTempo,        // a tap of the tempo (Enter)
};

// One request. Every number in it has been checked by the front end that built it (layer 0..7,
// slot 0..19, ...); the table checks again before it touches anything.
struct Command {
    CommandKind kind = CommandKind::Undo;
    int layer = 0;
    int slot = 0;
    SlotField field = SlotField::Slider1;
    int number = 0;
    double value = 0;
    uint32_t message = 0;  // MidiMessage: status in bits 0-7, data1 in 8-15, data2 in 16-23

    static Command selectLayer(int layer);
    static Command setEffect(int layer, int effect);
    static Command setMute(int layer, bool mute);
    static Command setSlotField(int layer, int slot, SlotField field, double value);
    static Command chooseSide(int side);
    static Command chooseBank(int bank);
    static Command chooseSet(int set);
    static Command loadPreset(int preset);
    static Command savePreset(int preset);
    static Command undo();
    static Command copyLayer(int layer);
    static Command pasteLayer(int layer);
    static Command record(bool on);
    static Command play(bool on);
    static Command setGain(double gain);
    static Command stepMidiDevice(int input);
    static Command setQuantise(int mode);
    static Command tapTempo();
    // A controller (cc) or note-on message for MIDI input `input` with `level` 0..1 scaled to
    // 0..127.
    static Command midiController(int input, int controller, double level);
    static Command midiNote(int input, int note, double level);
};

// What a command did, for the front end that asked and for the counters.
enum class CommandStatus : uint8_t {
    Done,
    Refused,  // not possible now (no effect on the layer, no take to play, no MIDI input)
    Failed,   // tried and failed (a preset that could not be written or was not found)
};

struct CommandResult {
    CommandStatus status = CommandStatus::Done;
    const char* why = "";  // a static text for Refused and Failed
    bool ok() const { return status == CommandStatus::Done; }
};

// Why a front end turned a message away before it became a command. Each kind is counted.
enum class Fault : uint8_t {
    Malformed,       // not a well-formed packet or message
    UnknownAddress,  // no such command
    WrongType,       // an argument of the wrong type or count
    OutOfRange,      // a layer, slot, preset, source or effect number outside its range
    NotANumber,      // NaN or infinite
    QueueFull,       // the oldest command was dropped to make room
    Refused,         // applied, but not possible or failed (see CommandResult)
    Flood,           // a reply not sent: too many queries in a second
    Unpaired,        // from another machine that has not paired with the server's token
};
constexpr int kFaultCount = 9;
// A short plural noun phrase for the user line ("malformed packets", ...).
const char* faultDescription(Fault fault);

// Range checks and clamping shared by the front ends, done before a command is queued, as the
// slot editor would: NaN and infinities are refused, sliders are clamped to +-kSliderLimit (a
// preset stores them as floats), whole-number fields to the 32-bit range, switches become 0 or
// 1, a source must be -1..137. Returns true with `command` adjusted, or false with `fault`.
// `effectCount` is the number of effects a layer can show.
bool admitCommand(Command& command, int effectCount, Fault& fault);
constexpr double kSliderLimit = 1e6;
constexpr double kGainMin = 0.0001;  // the gain keys' floor
constexpr double kGainMax = 10000;
