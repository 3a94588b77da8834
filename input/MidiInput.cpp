// MidiInput: message decoding (notes, sustain, controllers, knobs, pitch bend, the note
// summary) and the device side on RtMidi over the ALSA sequencer.
#include "input/MidiInput.h"

#include <rtmidi/RtMidi.h>

#include <cstdlib>

#include "input/DeviceNames.h"
#include "platform/AlsaQuiet.h"
#include "platform/QuietStderr.h"

std::atomic<MidiInput*> MidiInput::table[2] = {nullptr, nullptr};
std::atomic<MidiRealtimeListener*> MidiInput::realtimeListener{nullptr};

namespace {

// Knob k follows controller kKnobControllers[k].
constexpr int kKnobControllers[MidiInputState::kKnobCount] = {
    10, 14, 16, 18, 20, 22,  // 0..1
    7,  15, 17, 19, 21, 23,  // -2..2
    24, 26, 28, 30, 32, 34,  // 0..1
    25, 27, 29, 31, 33, 35,  // -2..2
    36, 38, 40, 42, 44, 46,  // 0..1
    37, 39, 41, 43, 45, 47,  // -2..2
};

// The RtMidi callback: repacks the bytes as a short message word for the callback body. The
// message vector belongs to the library; nothing here allocates.
void deviceCallback(double, std::vector<unsigned char>* message, void* user) {
    if (message == nullptr || message->empty()) return;
    const std::vector<unsigned char>& m = *message;
    uint32_t word = m[0];
    if (m.size() > 1) word |= static_cast<uint32_t>(m[1]) << 8;
    if (m.size() > 2) word |= static_cast<uint32_t>(m[2]) << 16;
    MidiInput::callback(static_cast<int>(reinterpret_cast<intptr_t>(user)), word);
}

std::unique_ptr<RtMidiIn> makePort(std::string& error) {
    platform::quietAlsa();
    platform::QuietStderr quiet;
    try {
        return std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "tork");
    } catch (const std::exception& e) {
        error = std::string("no MIDI system (") + e.what() + ")";
    }
    return nullptr;
}

// The system's ports through RtMidi: one client port per input, and a probe of its own for
// listing, so a listing never disturbs a port that delivers messages.
class SystemMidiPorts : public MidiPorts {
  public:
    std::vector<std::string> names(std::string& error) override {
        std::vector<std::string> list;
        std::unique_ptr<RtMidiIn> probe = makePort(error);
        if (!probe) return list;
        try {
            const unsigned count = probe->getPortCount();
            for (unsigned i = 0; i < count; ++i) list.push_back(probe->getPortName(i));
        } catch (const std::exception& e) {
            error = e.what();
        }
        return list;
    }

    bool open(int input, unsigned port, std::string& error) override {
        if (input < 0 || input > 1) return false;
        close(input);
        if (!in[input]) {
            in[input] = makePort(error);
            if (!in[input]) return false;
            in[input]->setCallback(&deviceCallback,
                                   reinterpret_cast<void*>(static_cast<intptr_t>(input)));
            // System exclusive and active sensing stay out; the clock comes in for the tempo.
            in[input]->ignoreTypes(true, false, true);
        }
        try {
            in[input]->openPort(port, "tork input " + std::to_string(input));
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return true;
    }

    void close(int input) override {
        if (input < 0 || input > 1 || !in[input]) return;
        if (in[input]->isPortOpen()) in[input]->closePort();
    }

  private:
    std::unique_ptr<RtMidiIn> in[2];
};

MidiPorts* installedPorts = nullptr;

MidiPorts& ports() {
    static SystemMidiPorts system;
    return installedPorts != nullptr ? *installedPorts : system;
}


}  // namespace

MidiInput::MidiInput(int inputIndex) : MidiInputState(inputIndex) {
    if (index >= 0 && index < 2) table[index] = nullptr;
}

MidiInput::~MidiInput() {
    closeDevice();
    if (index >= 0 && index < 2 && table[index] == this) table[index] = nullptr;
}

int MidiInput::wrapDeviceNumber(int deviceNumber, int count) {
    int64_t d = deviceNumber;
    while (d < 0) d += 256LL * count;
    return static_cast<int>(d % count);
}

int MidiInput::knobController(int k) {
    return k >= 0 && k < kKnobCount ? kKnobControllers[k] : -1;
}

bool MidiInput::isOpen() const {
    return index >= 0 && index < 2 && table[index] == this;
}

void MidiInput::resetPlayingFields() {
    lastNote = modWheel = volume = pitch = expression = 0;
    bendX = bendY = 0;
    sustain = false;
    for (int i = 0; i < 256; ++i) current[i] = held[i] = 0;
    noteSum = noteLevel = 0;  // the summary of the notes just released
    activeCount = 0;
}

void MidiInput::usePorts(MidiPorts* p) {
    installedPorts = p;
}

void MidiInput::closeDevice() {
    if (portOpen && index >= 0 && index < 2) ports().close(index);
    portOpen = false;
    standIn = false;
}

void MidiInput::open(int deviceNumber) {
    lastError.clear();
    if (index < 0 || index > 1) return;
    const std::vector<std::string> names = ports().names(lastError);
    if (names.empty()) {
        // Nothing to step to: what feeds the input now (a device or the stand-in) stays.
        if (lastError.empty()) lastError = "no MIDI input devices";
        return;
    }
    device = wrapDeviceNumber(deviceNumber, static_cast<int>(names.size()));
    openPort(device, names[static_cast<size_t>(device)]);
}

void MidiInput::openNamed(const std::string& wanted) {
    lastError.clear();
    if (isDeviceNumber(wanted)) {
        open(std::atoi(wanted.c_str()));
        return;
    }
    const std::vector<std::string> names = ports().names(lastError);
    int found = -1;
    for (size_t i = 0; i < names.size() && found < 0; ++i) {
        if (names[i] == wanted) found = static_cast<int>(i);
    }
    for (size_t i = 0; i < names.size() && found < 0; ++i) {
        if (lowerAscii(names[i]).find(lowerAscii(wanted)) != std::string::npos) found = static_cast<int>(i);
    }
    if (found < 0) {
        if (lastError.empty()) lastError = "no MIDI input \"" + wanted + "\" (see --list-devices)";
        return;
    }
    device = found;
    openPort(found, names[static_cast<size_t>(found)]);
}

void MidiInput::openPort(int port, const std::string& name) {
    if (standIn) {
        // A device is opened: the stand-in stops feeding this input.
        table[index] = nullptr;
        standIn = false;
    }
    // The old device stops before the new one opens; the table entry stays with this input.
    if (table[index] == this) {
        closeDevice();
    } else {
        table[index] = this;
    }
    resetPlayingFields();
    deviceName = name;
    std::string error;
    if (!ports().open(index, static_cast<unsigned>(port), error)) {
        lastError = "cannot open MIDI input \"" + name + "\": " + error;
        table[index] = nullptr;
        return;
    }
    portOpen = true;
    lostDevice.clear();
}

void MidiInput::attachStandIn(const std::string& name) {
    closeDevice();
    resetPlayingFields();
    lastError.clear();
    lostDevice.clear();
    deviceName = name;
    standIn = true;
    if (index >= 0 && index < 2) table[index] = this;
}

void MidiInput::markLost() {
    lastError = "\"" + deviceName + "\" lost";
    // A device is looked for again (reopenIfBack); a stand-in does not come back.
    lostDevice = standIn ? std::string() : deviceName;
    if (index >= 0 && index < 2 && table[index] == this) table[index] = nullptr;
    closeDevice();
    resetPlayingFields();
    deviceName.clear();
}

bool MidiInput::deviceStillThere() {
    if (!isOpen() || standIn) return true;
    std::string error;
    const std::vector<std::string> names = ports().names(error);
    if (!error.empty()) return true;  // the system cannot be asked: nothing is known
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == deviceName) {
            device = static_cast<int>(i);  // its number may have shifted
            return true;
        }
    }
    return false;
}

bool MidiInput::reopenIfBack() {
    if (isOpen() || lostDevice.empty() || index < 0 || index > 1) return false;
    std::string error;
    const std::vector<std::string> names = ports().names(error);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != lostDevice) continue;
        const std::string name = lostDevice;
        device = static_cast<int>(i);
        openPort(device, name);
        if (isOpen()) return true;
        lostDevice = name;  // it could not be opened yet: tried again later
        return false;
    }
    return false;
}

std::vector<std::string> MidiInput::deviceNames(std::string& error) {
    return ports().names(error);
}

// ---- The callback body -------------------------------------------------------------------------

void MidiInput::callback(int instance, uint32_t message) {
    if (instance < 0 || instance > 1) return;
    MidiInput* input = table[instance].load();
    if (input == nullptr) return;
    input->handleShortMessage(message);
}

void MidiInput::handleShortMessage(uint32_t message) {
    const int status = static_cast<int>(message & 0xFF);
    const int data1 = static_cast<int>((message >> 8) & 0xFF);
    const int data2 = static_cast<int>((message >> 16) & 0xFF);
    switch (status) {
        case 0x80:
        case 0x81:
            // A note-off ends the note as a note-on of velocity 0 does (keyboards send either).
            handleShortMessage(static_cast<uint32_t>(status + 0x10) | (message & 0xFF00u));
            break;
        case 0x90:
        case 0x91: {
            if (data2 > 32) lastNote = data1;
            current[data1] = data2 / 127.0f;
            if (!(sustain && held[data1] >= current[data1])) held[data1] = current[data1];
            updateNoteSummary();
            break;
        }
        case 0xB0:
        case 0xB1: {
            const int c = data1, v = data2;
            if (c == 1) modWheel = v;
            if (c == 7) volume = v;
            if (c == 11) expression = v;
            if (c == 64) {
                if (v == 0) {
                    sustain = false;
                    for (int i = 0; i < 256; ++i) held[i] = current[i];
                } else if (v == 127) {
                    sustain = true;
                }
            }
            bendY = (modWheel - expression) / 127.0f;
            for (int k = 0; k < kKnobCount; ++k) {
                if (kKnobControllers[k] != c) continue;
                knobs[k] = knobBipolar(k) ? v / 127.0f * 4.0f - 2.0f : v / 127.0f;
            }
            break;
        }
        case 0xE0:
        case 0xE1:
            pitch = data2 * 256 + data1 - 16384;
            bendX = pitch / 16384.0f;
            break;
        case 0xF2:  // song position
        case 0xF8:  // clock
        case 0xFA:  // start
        case 0xFB:  // continue
        case 0xFC:  // stop
            if (MidiRealtimeListener* l = realtimeListener.load(std::memory_order_acquire)) {
                l->midiRealtime(index, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                static_cast<uint8_t>(data2));
            }
            break;
        default:
            break;  // every other message
    }
}

void MidiInput::updateNoteSummary() {
    float sum = 0;
    int count = 0;
    for (int i = 0; i < 256; ++i) {
        sum += held[i];
        if (held[i] > 0) activeNotes[count++] = i;
    }
    noteSum = sum;
    activeCount = count;
    noteLevel = sum > 1 ? (sum - 1) / 2 + 1 : sum;
}
