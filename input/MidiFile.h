// Standard MIDI Files (format 0 and 1) as the stand-in for a MIDI input device: a pure parser
// from bytes to a time-ordered list of short messages in milliseconds (tempo changes applied),
// and a player that hands them to a MIDI input as the show time passes. Main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiFileEvent {
    double ms = 0;      // from the start of the file
    uint32_t word = 0;  // status in bits 0-7, data1 in 8-15, data2 in 16-23
};

struct MidiSong {
    int format = 0;
    int trackCount = 0;
    std::vector<MidiFileEvent> events;  // channel messages of every track, in time order
    double lengthMs = 0;
};

// Parses a Standard MIDI File. False with `error` set (one line) when the bytes are not a
// complete format 0 or 1 file. Channel messages come out as they stand (note-offs too, which the
// MIDI input takes as a note's end); meta and system-exclusive events are dropped.
bool parseMidiFile(const uint8_t* data, size_t size, MidiSong& song, std::string& error);

class MidiInput;

class MidiFilePlayer {
  public:
    // Reads and parses the file; false with `error` set when it is missing or damaged.
    bool load(const std::string& path, std::string& error);
    // Hands every event due by show time `showMs` (the file starts at show time 0) to MIDI
    // input `instance` through the input's callback body.
    void playUntil(double showMs, int instance);
    bool finished() const { return next >= song.events.size(); }
    // Makes the stand-in behave as a MIDI port that is unplugged: no further message is handed
    // on and lost() turns true. For tests and soak runs of the device fault.
    void unplug() { lost_ = true; }
    // The unplugged stand-in is back at show time `showMs`: the messages of the time it was
    // away are dropped (a device sends none while unplugged), the later ones play as written.
    void replug(double showMs);
    bool lost() const { return lost_; }
    const MidiSong& loaded() const { return song; }

  private:
    MidiSong song;
    size_t next = 0;
    bool lost_ = false;
};
