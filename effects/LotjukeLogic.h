// Lotjuke's tube as numbers: sampling the audio levels along the tube and the centre line of
// each segment. Pure; any thread.
#pragma once

// The level at position x of n along the 32 levels A: b = x / n x 32, linear between the two
// neighbouring levels, clamped to levels 0 and 31 at the ends.
double sampleBands(double x, double n, const float* levels);

// The filter bank's levels as the analyser keeps them (x 256), recovered from its output bands
// (band = level^2 / 100; levels are never negative).
void levelsFromBands(const float* bands, float* levels);

// The centre of the near end (z = i) and far end (z = i - 1) of segment i.
struct LotjukeSegment {
    double x0, y0, x1, y1;
};
// Segment i (0..99) at time t (ms) with the far end's sample shifted by s.
LotjukeSegment lotjukeSegment(int i, double t, int s, const float* levels);
