// Standard MIDI File parser (chunks, variable-length numbers, running status, tempo map) and
// the show-time player.
#include "input/MidiFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "input/MidiInput.h"

namespace {

// load() refuses files larger than this (16 MiB) before reading them.
constexpr size_t kMaxFileBytes = 16u << 20;  // far beyond any real song

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    // Written as n <= size - pos so that pos + n cannot overflow.
    bool has(size_t n) const { return n <= size - pos; }
    uint8_t byte() { return data[pos++]; }
    // Reads a big-endian number; callers check has() first.
    uint32_t be(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | data[pos++];
        return v;
    }
    // A variable-length number of at most four bytes; false when it runs past the end or on.
    bool varLength(uint32_t& value) {
        value = 0;
        // At most four bytes of seven bits each, so at most 28 bits. Example: 0x81 0x00 gives 128.
        for (int i = 0; i < 4; ++i) {
            if (!has(1)) return false;
            const uint8_t b = byte();
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
};

// order is the event's index in the shared list at parse time, so sorting on tick, track and order
// gives a fixed result.
struct TimedEvent {
    uint64_t tick;
    int track;
    size_t order;
    uint32_t word;
};

struct TempoChange {
    uint64_t tick;
    uint32_t usPerQuarter;
};

// Program change (0xC_) and channel pressure (0xD_) carry one data byte; the other channel
// messages carry two.
int dataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The Reader is taken by value and covers only this chunk, so its pos starts at 0 and reads stay
// inside the chunk.
bool parseTrack(Reader r, int track, std::vector<TimedEvent>& events,
                std::vector<TempoChange>& tempos, std::string& error) {
    const std::string where = "track " + std::to_string(track + 1);
    uint64_t tick = 0;
    // 0 means no running status yet; a data byte then is an error.
    uint8_t running = 0;
    while (r.pos < r.size) {
        uint32_t delta = 0;
        if (!r.varLength(delta)) {
            error = where + ": damaged delta time";
            return false;
        }
        tick += delta;
        if (!r.has(1)) {
            error = where + ": ends inside an event";
            return false;
        }
        uint8_t status = r.byte();
        if (status == 0xFF) {  // meta event
            if (!r.has(1)) {
                error = where + ": ends inside a meta event";
                return false;
            }
            const uint8_t type = r.byte();
            uint32_t length = 0;
            if (!r.varLength(length) || !r.has(length)) {
                error = where + ": meta event runs past the track";
                return false;
            }
            // 0x51 with three bytes is the tempo meta event; a tempo of 0 is ignored, and other
            // meta events are skipped by their length.
            if (type == 0x51 && length == 3) {
                const uint32_t us = r.be(3);
                if (us > 0) tempos.push_back({tick, us});
            } else {
                r.pos += length;
            }
            // End of track stops the parse even if bytes follow it.
            if (type == 0x2F) return true;  // end of track
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {  // system exclusive
            uint32_t length = 0;
            if (!r.varLength(length) || !r.has(length)) {
                error = where + ": system-exclusive event runs past the track";
                return false;
            }
            r.pos += length;
            // System exclusive cancels running status.
            running = 0;
            continue;
        }
        if (status > 0xF0) {
            error = where + ": unexpected status byte";
            return false;
        }
        if (status < 0x80) {  // running status: this byte is the first data byte
            if (running == 0) {
                error = where + ": data byte without a status";
                return false;
            }
            // Steps back so the loop below reads this byte again as data.
            r.pos -= 1;
            status = running;
        }
        running = status;
        const int n = dataBytesOf(status);
        if (!r.has(static_cast<size_t>(n))) {
            error = where + ": ends inside a message";
            return false;
        }
        uint8_t d[2] = {0, 0};
        for (int i = 0; i < n; ++i) {
            d[i] = r.byte();
            if (d[i] >= 0x80) {
                error = where + ": data byte out of range";
                return false;
            }
        }
        // Status in the low byte, then the two data bytes. Example: 0x90, key 60, velocity 100
        // gives 0x643C90.
        const uint32_t word =
            status | (static_cast<uint32_t>(d[0]) << 8) | (static_cast<uint32_t>(d[1]) << 16);
        // Note-offs are handed on as they stand: the input's callback body ends the note, as it
        // does for a keyboard that sends them.
        events.push_back({tick, track, events.size(), word});
    }
    return true;  // a track without its end-of-track event still counts as ending here
}

}  // namespace

bool parseMidiFile(const uint8_t* data, size_t size, MidiSong& song, std::string& error) {
    song = MidiSong{};
    // Null data counts as empty and fails the header check.
    if (data == nullptr) size = 0;
    Reader r{data, size};
    // 14 bytes are the MThd id, the length and the six header bytes read below; a longer header
    // has its extra bytes skipped.
    if (!r.has(14) || r.be(4) != 0x4D546864u) {  // "MThd"
        error = "not a MIDI file (no MThd header)";
        return false;
    }
    const uint32_t headerLength = r.be(4);
    if (headerLength < 6 || !r.has(headerLength)) {
        error = "damaged MIDI header";
        return false;
    }
    const int format = static_cast<int>(r.be(2));
    const int declaredTracks = static_cast<int>(r.be(2));
    const uint16_t division = static_cast<uint16_t>(r.be(2));
    r.pos += headerLength - 6;
    if (format != 0 && format != 1) {
        error = "MIDI file format " + std::to_string(format) + " is not played (only 0 and 1)";
        return false;
    }
    // Microseconds per tick: from the tempo for quarter-note divisions, fixed for SMPTE ones.
    double smpteUsPerTick = 0;
    int ticksPerQuarter = 0;
    if (division & 0x8000) {
        // An SMPTE division keeps minus the frame rate in its high byte. Example: 0xE728 gives 25
        // fps and 40 ticks per frame, so 1e6 / 25 / 40 = 1000 µs per tick; 29 counts as 29.97.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) {
            error = "damaged MIDI time division";
            return false;
        }
        smpteUsPerTick = 1e6 / (fps == 29 ? 29.97 : fps) / perFrame;
    } else {
        ticksPerQuarter = division;
        if (ticksPerQuarter == 0) {
            error = "damaged MIDI time division (0 ticks per quarter note)";
            return false;
        }
    }

    std::vector<TimedEvent> events;
    std::vector<TempoChange> tempos;
    int tracks = 0;
    // Only the declared number of track chunks is read; later chunks are ignored.
    while (r.has(8) && tracks < declaredTracks) {
        const uint32_t id = r.be(4);
        const uint32_t length = r.be(4);
        if (!r.has(length)) {
            error = "MIDI chunk runs past the end of the file";
            return false;
        }
        if (id == 0x4D54726Bu) {  // "MTrk"
            Reader track{r.data + r.pos, length};
            if (!parseTrack(track, tracks, events, tempos, error)) return false;
            ++tracks;
        }
        r.pos += length;  // unknown chunks are skipped
    }
    if (tracks == 0) {
        error = "MIDI file has no tracks";
        return false;
    }
    if (tracks < declaredTracks) {
        error = "MIDI file ends after " + std::to_string(tracks) + " of " +
                std::to_string(declaredTracks) + " tracks";
        return false;
    }

    // The stable sort keeps file order for tempos on the same tick, so the later one holds.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // order is unique across tracks, so this is a total order and the sort's instability does not
    // matter.
    std::sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    });
    // Walks the tempo map alongside the events: each tempo holds from its tick on.
    double segmentUs = 0;
    uint64_t segmentTick = 0;
    uint32_t usPerQuarter = 500000;  // 120 beats per minute until a tempo says otherwise
    size_t nextTempo = 0;
    // Only correct for ticks in ascending order, because nextTempo only moves forward. Example:
    // 480 ticks per quarter note, 500000 µs up to tick 960 and 250000 µs after that puts tick 1440
    // at 1000000 + 250000 µs, that is 1250 ms.
    auto usAt = [&](uint64_t tick) {
        if (smpteUsPerTick > 0) return static_cast<double>(tick) * smpteUsPerTick;
        while (nextTempo < tempos.size() && tempos[nextTempo].tick <= tick) {
            const TempoChange& change = tempos[nextTempo++];
            segmentUs +=
                static_cast<double>(change.tick - segmentTick) * usPerQuarter / ticksPerQuarter;
            segmentTick = change.tick;
            usPerQuarter = change.usPerQuarter;
        }
        return segmentUs + static_cast<double>(tick - segmentTick) * usPerQuarter / ticksPerQuarter;
    };
    song.format = format;
    song.trackCount = tracks;
    song.events.reserve(events.size());
    for (const TimedEvent& e : events) song.events.push_back({usAt(e.tick) / 1000.0, e.word});
    // Length is the last event's time; a song with no events has length 0.
    song.lengthMs = song.events.empty() ? 0 : song.events.back().ms;
    return true;
}

bool MidiFilePlayer::load(const std::string& path, std::string& error) {
    // Resetting first means a failed load leaves an empty song, which playUntil plays as nothing.
    song = MidiSong{};
    next = 0;
    lost_ = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open MIDI file " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // tellg gives -1 on failure, which this check rejects.
    if (length < 0 || static_cast<uint64_t>(length) > kMaxFileBytes) {
        error = "cannot read MIDI file " + path;
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<size_t>(length));
    // An empty file is not read; parseMidiFile then rejects it for having no header.
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        error = "cannot read MIDI file " + path;
        return false;
    }
    std::string why;
    if (!parseMidiFile(bytes.data(), bytes.size(), song, why)) {
        error = "damaged MIDI file " + path + ": " + why;
        return false;
    }
    return true;
}

// Sends every event due by showMs, in time order; next only moves forward, and nothing is sent
// while lost_ is set.
void MidiFilePlayer::playUntil(double showMs, int instance) {
    while (!lost_ && next < song.events.size() && song.events[next].ms <= showMs) {
        MidiInput::callback(instance, song.events[next].word);
        ++next;
    }
}

// Passes over the events already due without sending them, so playback picks up at showMs.
void MidiFilePlayer::replug(double showMs) {
    while (next < song.events.size() && song.events[next].ms <= showMs) ++next;
    lost_ = false;
}
