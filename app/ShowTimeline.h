// The show's fixed timeline: which layer set of the left side (bank 0) is shown at show time t.
// Pure function, used by the show loop on the main thread.
#pragma once
#include <cstdint>

struct ShowPick {
    int set;
    int preset;
    bool operator==(const ShowPick&) const = default;
};

// The (set, preset) for show time `t` in ms since the music started. The first matching row of
// the timeline wins; the last row repeats for as long as the show runs.
ShowPick showTimeline(int32_t t);
