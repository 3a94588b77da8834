// Fuzz target: the Standard MIDI File reader, then every parsed event through the MIDI input's
// callback body (as the file stand-in plays them).
#include <cstdint>
#include <string>

#include "input/MidiFile.h"
#include "input/MidiInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiSong song;
    std::string error;
    if (!parseMidiFile(data, size, song, error)) return 0;
    static MidiInput input(0);
    for (const MidiFileEvent& event : song.events) input.handleShortMessage(event.word);
    return 0;
}
