// The Standard MIDI File reader (format 0 and 1, running status, tempo changes, SMPTE time,
// damaged files) and the player that hands its messages to MIDI input 0 by show time.
#include <gtest/gtest.h>

#include <filesystem>

#include "input/MidiFile.h"
#include "input/MidiInput.h"
#include "tests/inputs/InputsTestSupport.h"

namespace {

// A failed expectation carries the reader's error, but the song is still returned so the test goes
// on to its own checks.
MidiSong parse(const std::vector<uint8_t>& bytes) {
    MidiSong song;
    std::string error;
    EXPECT_TRUE(parseMidiFile(bytes.data(), bytes.size(), song, error)) << error;
    return song;
}

// Status in the low byte, then the two data bytes: word(0x90, 60, 100) is 0x643C90.
uint32_t word(int status, int data1, int data2) {
    return static_cast<uint32_t>(status | (data1 << 8) | (data2 << 16));
}

// Format 0 at 480 ticks per quarter: 120 bpm, then 60 bpm from tick 960.
std::vector<uint8_t> tempoChangeFile() {
    // Before any tempo event the reader uses 500000 us per quarter: 480 ticks are 500 ms, so tick
    // 960 is 1000 ms; at 1000000 us per quarter the next 480 ticks take 1000 ms, giving 2000 ms.
    MidiTrackBytes t;
    t.event(480, {0x90, 60, 100})                  // 500 ms
        .event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})  // system exclusive, skipped
        .event(0, {0xFF, 0x01, 0x02, 'h', 'i'})    // text, skipped
        .tempo(480, 1000000)                       // tick 960 = 1000 ms
        .event(480, {0x80, 60, 0})                 // tick 1440 = 2000 ms
        .event(0, {0xB0, 10, 32})
        .event(0, {11, 64});  // running status: controller 11
    return midiFileBytes(0, 480, {t.chunk()});
}

}  // namespace

TEST(MidiFile, FormatZeroFollowsTempoChangesAndRunningStatus) {
    const MidiSong song = parse(tempoChangeFile());
    // Only the four channel messages become events; system exclusive, text and tempo do not.
    ASSERT_EQ(song.events.size(), 4u);
    EXPECT_NEAR(song.events[0].ms, 500, 1e-9);
    EXPECT_EQ(song.events[0].word, word(0x90, 60, 100));
    EXPECT_NEAR(song.events[1].ms, 2000, 1e-9);
    EXPECT_EQ(song.events[1].word, word(0x80, 60, 0)) << "note-offs are handed on as they stand";
    EXPECT_EQ(song.events[2].word, word(0xB0, 10, 32));
    // The data byte 11 is below 0x80, so the reader reuses the status 0xB0 from the event before.
    EXPECT_EQ(song.events[3].word, word(0xB0, 11, 64));
    // The end-of-track follows the last event at delta 0, so the length is that event's time.
    EXPECT_NEAR(song.lengthMs, 2000, 1e-9);
}

TEST(MidiFile, FormatOneMergesTracksOnOneTempoMap) {
    MidiTrackBytes tempoTrack;
    tempoTrack.tempo(0, 1000000).tempo(960, 250000);  // 60 bpm, then 240 bpm from tick 960
    MidiTrackBytes notes;
    notes.event(480, {0x90, 64, 90}).event(960, {0x90, 64, 0});  // ticks 480, 1440
    MidiTrackBytes knobs;
    knobs.event(240, {0xB0, 7, 100}).event(1200, {0xE0, 0, 64});  // ticks 240, 1440
    std::vector<uint8_t> bytes = midiFileBytes(1, 480, {tempoTrack.chunk(), notes.chunk()});
    // An unknown chunk between tracks is skipped.
    const std::vector<uint8_t> extra = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const std::vector<uint8_t> third = knobs.chunk();
    bytes.insert(bytes.end(), third.begin(), third.end());
    // Byte 11 is the low byte of the header's track count, after the tag, four length bytes and
    // two format bytes; midiFileBytes wrote two.
    bytes[11] = 3;  // three tracks

    const MidiSong song = parse(bytes);
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.trackCount, 3);
    // The tempo track gives no events; the rest are merged by time, and at 2250 ms the notes
    // track's event stays ahead of the knobs track's.
    ASSERT_EQ(song.events.size(), 4u);
    // At 60 bpm one tick is 1000000/480 us, about 2.083 ms, so ticks 240, 480 and 960 are 500,
    // 1000 and 2000 ms.
    const double ms[] = {500, 1000, 2250, 2250};  // tick 1440: 2000 + 480 ticks at 0.52 ms
    const uint32_t words[] = {word(0xB0, 7, 100), word(0x90, 64, 90), word(0x90, 64, 0),
                              word(0xE0, 0, 64)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(song.events[i].ms, ms[i], 1e-9) << i;
        EXPECT_EQ(song.events[i].word, words[i]) << i;
    }
}

TEST(MidiFile, SmpteDivisionCountsFramesNotBeats) {
    MidiTrackBytes t;
    t.tempo(0, 1000000).event(1000, {0x90, 60, 100});  // the tempo does not apply
    // 25 frames per second, 40 ticks per frame: one tick is 1 ms.
    const MidiSong song = parse(midiFileBytes(0, 0xE728, {t.chunk()}));
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_NEAR(song.events[0].ms, 1000, 1e-9);
}

TEST(MidiFile, DamagedFilesGiveAnErrorNotACrash) {
    MidiTrackBytes good;
    good.event(0, {0x90, 60, 100});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Without the end-of-track event, each damaged body ends exactly where it is written.
    auto trackOf = [](std::initializer_list<uint8_t> body) {
        MidiTrackBytes t;
        t.body = body;
        return t.chunk(false);
    };
    // Byte 7 is the low byte of the header length field.
    std::vector<uint8_t> shortHeader = midiFileBytes(0, 96, {good.chunk()});
    shortHeader[7] = 5;
    // Bytes 18 to 21 hold the first track's length after the 14-byte header and the MTrk tag; 0x40
    // claims 64 bytes for an 8-byte body.
    std::vector<uint8_t> longTrack = midiFileBytes(0, 96, {good.chunk()});
    longTrack[21] = 0x40;  // the track claims more bytes than the file has
    // The five-byte delta exceeds the four bytes a variable-length quantity may take; the meta
    // case declares nine data bytes where one is left.
    const Case cases[] = {
        {"empty", {}},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"header only", midiFileBytes(0, 96, {})},
        {"header length below 6", shortHeader},
        {"format 2", midiFileBytes(2, 96, {good.chunk()})},
        {"zero division", midiFileBytes(0, 0, {good.chunk()})},
        {"track past the end", longTrack},
        {"fewer tracks than declared", midiFileBytes(1, 96, {good.chunk()}, 2)},
        {"five-byte delta",
         midiFileBytes(0, 96, {trackOf({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1})})},
        {"data without a status", midiFileBytes(0, 96, {trackOf({0x00, 0x3C, 0x40})})},
        {"status inside the data", midiFileBytes(0, 96, {trackOf({0x00, 0x90, 0x3C, 0x90})})},
        {"ends inside a message", midiFileBytes(0, 96, {trackOf({0x00, 0x90, 0x3C})})},
        {"meta past the track", midiFileBytes(0, 96, {trackOf({0x00, 0xFF, 0x51, 0x09, 1})})},
        {"sysex past the track", midiFileBytes(0, 96, {trackOf({0x00, 0xF0, 0x7F})})},
    };
    for (const Case& c : cases) {
        MidiSong song;
        std::string error;
        EXPECT_FALSE(parseMidiFile(c.bytes.data(), c.bytes.size(), song, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(song.events.empty()) << c.what;
    }
    // Every cut of a good file is either read or refused; none reads past its end.
    const std::vector<uint8_t> whole = tempoChangeFile();
    // Each prefix from 0 bytes to one short of the whole is handed to the reader; whether it is
    // read or refused is not checked.
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        MidiSong song;
        std::string error;
        parseMidiFile(cut.data(), cut.size(), song, error);
    }
}

TEST(MidiFilePlayer, HandsMessagesToInputZeroByShowTime) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tork-inputs-player.mid").string();
    ASSERT_TRUE(writeBytes(path, tempoChangeFile()));
    MidiFilePlayer player;
    std::string error;
    ASSERT_TRUE(player.load(path, error)) << error;
    MidiInput input(0);
    input.attachStandIn("song");
    // The note-on is at 500 ms, so 499 plays nothing and 500 plays it at 100/127, about 0.79.
    player.playUntil(499, 0);
    EXPECT_EQ(input.lastNote, 0);
    player.playUntil(500, 0);
    EXPECT_EQ(input.lastNote, 60);
    EXPECT_GT(input.noteLevel, 0.7f);
    // The note-off is at 2000 ms, so the note still sounds at 1999.
    player.playUntil(1999, 0);
    EXPECT_GT(input.noteLevel, 0.7f);
    EXPECT_FALSE(player.finished());
    // Past the 2000 ms end: the note-off, controller 10 as knob 0 at 32/127 and controller 11 as
    // expression 64 have all played.
    player.playUntil(5000, 0);
    EXPECT_EQ(input.noteLevel, 0.0f);
    EXPECT_FLOAT_EQ(input.knobs[0], 32 / 127.0f);
    EXPECT_EQ(input.expression, 64);
    EXPECT_TRUE(player.finished());

    MidiFilePlayer missing;
    EXPECT_FALSE(missing.load(path + ".gone", error));
    // A header cut to six bytes is refused as damaged, unlike the missing file before it.
    ASSERT_TRUE(writeBytes(path, {'M', 'T', 'h', 'd', 0, 0}));
    EXPECT_FALSE(missing.load(path, error));
    EXPECT_NE(error.find("damaged MIDI file"), std::string::npos) << error;
    std::filesystem::remove(path);
}
