// The MIDI input's message rules (notes, sustain, controllers, knobs, pitch bend, channels),
// driven through the callback body as a device or the MIDI file player would, and the device
// number wrap.
#include <gtest/gtest.h>

#include <memory>

#include "input/MidiInput.h"
#include "tests/inputs/FakeMidiPorts.h"

namespace {

uint32_t word(int status, int data1, int data2) {
    return static_cast<uint32_t>(status | (data1 << 8) | (data2 << 16));
}

// An input that receives the callback's messages, as after opening a device.
std::unique_ptr<MidiInput> listeningInput(int index = 0) {
    auto input = std::make_unique<MidiInput>(index);
    input->attachStandIn("test");
    return input;
}

void send(int status, int data1, int data2, int instance = 0) {
    MidiInput::callback(instance, word(status, data1, data2));
}

}  // namespace

TEST(MidiInput, NoteOnsSetLevelsLastNoteAndTheSummary) {
    struct Case {
        const char* what;
        std::vector<uint32_t> messages;
        int lastNote;
        float noteSum, noteLevel;
        int activeCount;
    };
    const Case cases[] = {
        {"velocity 100", {word(0x90, 60, 100)}, 60, 100 / 127.0f, 100 / 127.0f, 1},
        {"velocity 20 keeps the last note",
         {word(0x90, 60, 100), word(0x90, 62, 20)},
         60,
         120 / 127.0f,
         120 / 127.0f,
         2},
        {"two notes at 127", {word(0x90, 60, 127), word(0x91, 64, 127)}, 64, 2.0f, 1.5f, 2},
        {"velocity 0 ends a note", {word(0x90, 60, 100), word(0x90, 60, 0)}, 60, 0.0f, 0.0f, 0},
        // A keyboard's note-off (0x80, with a release velocity) ends the note as velocity 0
        // does; on channel 2 too, and under the sustain pedal the note is held.
        {"note-off ends a note",
         {word(0x90, 60, 100), word(0x90, 64, 100), word(0x80, 60, 64)},
         64,
         100 / 127.0f,
         100 / 127.0f,
         1},
        {"note-off on channel 2", {word(0x91, 60, 100), word(0x81, 60, 0)}, 60, 0.0f, 0.0f, 0},
        {"note-off under the pedal",
         {word(0xB0, 64, 127), word(0x90, 60, 127), word(0x80, 60, 64)},
         60,
         1.0f,
         1.0f,
         1},
    };
    for (const Case& c : cases) {
        auto input = listeningInput();
        for (uint32_t m : c.messages) MidiInput::callback(0, m);
        EXPECT_EQ(input->lastNote, c.lastNote) << c.what;
        EXPECT_NEAR(input->noteSum, c.noteSum, 1e-5) << c.what;
        EXPECT_NEAR(input->noteLevel, c.noteLevel, 1e-5) << c.what;
        EXPECT_EQ(input->activeCount, c.activeCount) << c.what;
    }
    auto input = listeningInput();
    send(0x90, 64, 90);
    send(0x90, 60, 100);
    EXPECT_NEAR(input->current[60], 0.787f, 1e-3);
    EXPECT_EQ(input->held[60], input->current[60]);
    EXPECT_EQ(input->activeNotes[0], 60);  // ascending order
    EXPECT_EQ(input->activeNotes[1], 64);
}

TEST(MidiInput, SustainHoldsNotesUntilThePedalIsReleased) {
    auto input = listeningInput();
    send(0xB0, 64, 127);
    EXPECT_TRUE(input->sustain);
    send(0x90, 60, 100);
    send(0x90, 60, 0);
    EXPECT_NEAR(input->held[60], 100 / 127.0f, 1e-6);
    EXPECT_EQ(input->current[60], 0.0f);
    EXPECT_NEAR(input->noteSum, 100 / 127.0f, 1e-6);
    send(0x90, 60, 120);  // a louder note while held replaces the held level
    EXPECT_NEAR(input->held[60], 120 / 127.0f, 1e-6);
    send(0x90, 60, 0);
    send(0xB0, 64, 64);  // half-pedal values change nothing
    EXPECT_TRUE(input->sustain);
    send(0xB0, 64, 0);
    EXPECT_FALSE(input->sustain);
    EXPECT_EQ(input->held[60], 0.0f);
}

TEST(MidiInput, PitchBendValues) {
    struct Case {
        int data1, data2, pitch;
        float bendX;
    };
    const Case cases[] = {{0, 64, 0, 0.0f},
                          {127, 127, 16255, 16255 / 16384.0f},
                          {0, 0, -16384, -1.0f},
                          {5, 64, 5, 5 / 16384.0f}};
    auto input = listeningInput();
    for (const Case& c : cases) {
        send(0xE0, c.data1, c.data2);
        EXPECT_EQ(input->pitch, c.pitch);
        EXPECT_FLOAT_EQ(input->bendX, c.bendX);
    }
    send(0xE1, 0, 127);  // channel 2 counts too
    EXPECT_EQ(input->pitch, 127 * 256 - 16384);
}

TEST(MidiInput, ControllersFeedTheirFieldsAndKnobs) {
    auto input = listeningInput();
    EXPECT_EQ(input->knobs[6], -2.0f);
    send(0xB0, 7, 127);
    EXPECT_EQ(input->volume, 127);
    EXPECT_FLOAT_EQ(input->knobs[6], 2.0f);
    send(0xB0, 1, 100);
    send(0xB1, 11, 30);
    EXPECT_EQ(input->modWheel, 100);
    EXPECT_EQ(input->expression, 30);
    EXPECT_FLOAT_EQ(input->bendY, 70 / 127.0f);

    // Every knob at its controller's extremes: rows of six alternate 0..1 and -2..2.
    for (int k = 0; k < MidiInputState::kKnobCount; ++k) {
        const int c = MidiInput::knobController(k);
        const bool bipolar = (k / 6) % 2 == 1;
        send(0xB0, c, 127);
        EXPECT_FLOAT_EQ(input->knobs[k], bipolar ? 2.0f : 1.0f) << "knob " << k;
        send(0xB0, c, 0);
        EXPECT_FLOAT_EQ(input->knobs[k], bipolar ? -2.0f : 0.0f) << "knob " << k;
    }
    EXPECT_EQ(MidiInput::knobController(0), 10);
    EXPECT_EQ(MidiInput::knobController(35), 47);
}

TEST(MidiInput, ChannelsThreeToSixteenAndClosedInputsAreIgnored) {
    auto input = listeningInput();
    for (int channel = 2; channel < 16; ++channel) {
        send(0x90 | channel, 60, 100);
        send(0xB0 | channel, 7, 127);
        send(0xB0 | channel, 10, 127);
        send(0xE0 | channel, 0, 0);
    }
    EXPECT_EQ(input->noteSum, 0.0f);
    EXPECT_EQ(input->volume, 0);
    EXPECT_EQ(input->knobs[0], 1.0f);
    EXPECT_EQ(input->pitch, 0);

    // Input 1 receives nothing while it has no device; input 0's messages stay with input 0.
    MidiInput second(1);
    send(0x90, 60, 100, 1);
    EXPECT_EQ(second.noteSum, 0.0f);
    EXPECT_EQ(input->noteSum, 0.0f);
    // Once an input is gone its messages are dropped.
    input.reset();
    send(0x90, 60, 100, 0);
    MidiInput fresh(0);
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_EQ(fresh.noteSum, 0.0f);
}

TEST(MidiInput, DeviceNumbersWrapAround) {
    struct Case {
        int number, count, device;
    };
    const Case cases[] = {{0, 1, 0}, {5, 3, 2}, {3, 3, 0}, {-1, 3, 2}, {-1, 4, 3}, {-1000, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(MidiInput::wrapDeviceNumber(c.number, c.count), c.device)
            << c.number << " of " << c.count;
    }
}

TEST(MidiInput, OpeningResetsPlayingStateButKeepsKnobs) {
    FakeMidiPorts ports({"Keys:port 20:0"});
    auto input = listeningInput();
    send(0x90, 60, 100);
    send(0xB0, 10, 64);
    send(0xE0, 0, 0);
    input->open(input->device + 1);
    EXPECT_TRUE(input->isOpen());
    EXPECT_EQ(input->deviceName, "Keys:port 20:0");
    EXPECT_EQ(ports.opened[0], "Keys:port 20:0");
    EXPECT_EQ(input->lastNote, 0);
    EXPECT_EQ(input->pitch, 0);
    EXPECT_EQ(input->held[60], 0.0f);
    EXPECT_FLOAT_EQ(input->knobs[0], 64 / 127.0f);
}

TEST(MidiInput, SteppingToADeviceThatIsNotThereKeepsTheCurrentInput) {
    // With no MIDI system, and with a system without devices: the MIDI file (the stand-in)
    // goes on feeding the input, its notes kept, and lastError says why nothing changed.
    for (bool system : {false, true}) {
        FakeMidiPorts ports;
        ports.system = system;
        auto input = listeningInput();
        send(0x90, 60, 100);
        input->open(input->device + 1);
        EXPECT_TRUE(input->isOpen()) << system;
        EXPECT_EQ(input->deviceName, "test");
        EXPECT_FALSE(input->lastError.empty());
        EXPECT_EQ(input->lastNote, 60);
        send(0x90, 62, 100);
        EXPECT_EQ(input->lastNote, 62) << "the stand-in still feeds the input";
    }
}

TEST(MidiInput, ADeviceIsKnownByItsNameNotItsNumber) {
    FakeMidiPorts ports({"Pad:in 20:0", "Keys:in 24:0", "Knobs:in 28:0"});
    MidiInput input(0);
    input.openNamed("knobs");  // a part of the name, in any case
    ASSERT_TRUE(input.isOpen()) << input.lastError;
    EXPECT_EQ(input.deviceName, "Knobs:in 28:0");
    EXPECT_EQ(input.device, 2);

    // Another device goes away: the numbers shift, this one is still there.
    ports.ports.erase(ports.ports.begin());
    EXPECT_TRUE(input.deviceStillThere());
    EXPECT_EQ(input.device, 1);
    // Its own device goes away: gone, although a device now has its old number.
    ports.ports = {"Keys:in 24:0", "Other:in 32:0", "Extra:in 36:0"};
    EXPECT_FALSE(input.deviceStillThere());
    input.markLost();
    EXPECT_EQ(input.lostDeviceName(), "Knobs:in 28:0");

    // It comes back under the same name at another number: reopened there, notes flow again.
    EXPECT_FALSE(input.reopenIfBack());
    ports.ports.push_back("Knobs:in 28:0");
    EXPECT_TRUE(input.reopenIfBack());
    EXPECT_TRUE(input.isOpen());
    EXPECT_EQ(input.device, 3);
    EXPECT_EQ(ports.opened[0], "Knobs:in 28:0");
    send(0x90, 61, 100);
    EXPECT_EQ(input.lastNote, 61);

    // The exact name --list-devices prints, a number, and a name that is not there.
    MidiInput second(1);
    second.openNamed("Keys:in 24:0");
    EXPECT_EQ(second.deviceName, "Keys:in 24:0");
    second.openNamed("1");
    EXPECT_EQ(second.deviceName, "Other:in 32:0");
    second.openNamed("nothing like it");
    EXPECT_EQ(second.deviceName, "Other:in 32:0");
    EXPECT_EQ(second.lastError, "no MIDI input \"nothing like it\" (see --list-devices)");
}

TEST(MidiInput, ALostInputReleasesItsNotesKeepsItsKnobsAndStopsListening) {
    auto input = listeningInput();
    send(0x90, 60, 100);
    send(0x90, 64, 90);
    send(0xB0, 64, 127);  // sustain
    send(0xB0, 10, 64);
    send(0xE0, 0, 0x50);
    ASSERT_GT(input->noteLevel, 0.0f);
    input->markLost();
    EXPECT_FALSE(input->isOpen());
    EXPECT_NE(input->lastError.find("\"test\" lost"), std::string::npos) << input->lastError;
    EXPECT_EQ(input->lastNote, 0);
    EXPECT_EQ(input->pitch, 0);
    EXPECT_FALSE(input->sustain);
    EXPECT_EQ(input->held[60], 0.0f);
    EXPECT_EQ(input->noteLevel, 0.0f);
    EXPECT_EQ(input->noteSum, 0.0f);
    EXPECT_EQ(input->activeCount, 0);
    EXPECT_FLOAT_EQ(input->knobs[0], 64 / 127.0f);
    // Late messages from the vanished port change nothing.
    send(0x90, 70, 120);
    EXPECT_EQ(input->lastNote, 0);
    EXPECT_EQ(input->held[70], 0.0f);
}
