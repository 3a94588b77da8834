// MidiVideoLayer's pure logic: which notes of the MIDI input draw, how strongly, and where each
// note's rectangle lies. It reads its slots and chooses pictures as VideoLayer does
// (effects/VideoLayerLogic.h). No GL, so tests drive it directly. Main thread.
#pragma once
#include "effects/VideoLayerLogic.h"

// Notes 0 .. 126 are drawn (127 is not).
constexpr int kMidiVideoNoteCount = 127;
// A note whose strength is below this is not drawn.
constexpr double kMidiVideoMinStrength = 0.05;

// Where note n sits across the window, as a share of slot 12's reading: (n - 63.5) / 63.5, from
// -1 for note 0 to 62.5 / 63.5 for note 126.
double midiNoteSpread(int note);

// The note's strength: the "blend" reading times its held velocity; it is drawn in grey level
// and alpha of this value when it reaches kMidiVideoMinStrength.
double midiNoteStrength(double blendReading, float velocity);

// The quad(s) of note n: as videoLayerQuads, with the horizontal move scaled by the note's spread.
VideoLayerQuads midiNoteQuads(const VideoLayerPicture& picture, int note, double moveX,
                              double moveY, VideoLayerShake shake, bool doubled);
