// MidiVideoLayer at its default block with one and with eight held notes: one full-window
// rectangle of the live video per note, blended over the picture below (the defaults place every
// note over the window).
#include "bench/Bench.h"
#include "bench/LiveInputsBench.h"
#include "effects/MidiVideoLayer.h"

namespace {

EffectBench<MidiVideoLayer>& midiVideo = *new EffectBench<MidiVideoLayer>();

void setUpNotes(int notes) {
    prepareLiveVideo();
    prepareLiveInputs(notes);
    midiVideo.describeFresh();
    midiVideo.showMs = 0;
}

}  // namespace

TORK_BENCH_CASE(
    "MidiVideoLayer: 1 note", [] { setUpNotes(1); }, [] { midiVideo.frame(20); });
TORK_BENCH_CASE(
    "MidiVideoLayer: 8 notes", [] { setUpNotes(8); }, [] { midiVideo.frame(20); });
