// The clocks of the morphing objects of Particles and Robot turned into morph steps: which two
// frames to blend and how far, and Robot's frame ranges. Pure logic; any thread.
#pragma once
#include <cstdint>

// Blend frameA into frameB by t: positions = (1 - t) frames[frameA] + t frames[frameB].
struct MorphStep {
    int frameA = 0;
    int frameB = 0;
    double t = 0;
};

// Particles: ms = trunc(clock x 0.2); frames (ms div 1000) mod 10 + 1 and the next one, t the
// part of the second: one step of frames 1..10 every 5 s of a millisecond clock.
MorphStep particlesMorph(double clock);
// Particles' sprite for a slot choice: |choice| mod 5.
int particlesSprite(int choice);

// Robot: ms = trunc(clock x 2), k = ms div 1000, t = (ms mod 1000) / 1000; the frame pair of
// range |choice + count| mod 6 (0: frames 1-4, 1: 5-6, 2: 7-14, 3: 0-14, 4: frame 0 held,
// 5: 0-4), one step every 0.5 s of a millisecond clock.
MorphStep robotMorph(double clock, int range);
// |choice + count| mod n for the selector slots (object, texture mode, frame range).
int robotSelector(int choice, int count, int n);

// A frame number from the steps above kept inside the frames a mesh holds: wrapped into
// 0 .. frameCount - 1 (negative clocks give negative numbers, and a mesh may hold fewer frames
// than a range names). 0 when the mesh has no frames.
int wrapMorphFrame(int frame, int frameCount);

// x truncated toward zero into 64 bits, held inside its range (NaN gives 0).
int64_t truncClock(double x);
