// What the benchmarks of the audio-, MIDI- and video-driven catalogue effects share: one live
// video frame in the video texture and a steady audio and MIDI state in the engine context.
// Main thread.
#pragma once
#include "engine/InputState.h"

// A VideoCapture holding one frame of the runtime folder's video (black without it), made on
// first use and kept for the run; an existing one is used as it is.
void prepareLiveVideo();
// prepareShow(), with an analyser state whose 32 bands hold a falling spectrum and a MIDI input
// 0 that holds `notes` notes spread over the keyboard at full velocity. Returns the states so
// that a case can change them.
struct BenchInputs {
    AudioAnalyzerState* audio;
    MidiInputState* midi0;
};
BenchInputs prepareLiveInputs(int notes);
