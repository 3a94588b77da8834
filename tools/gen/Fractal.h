// The fractal zoom sets: fifteen numbered picture sequences in which every picture is the next
// one seen from twice as far away, and the last wraps to the first, so a zoom through them never
// ends. Pure; any thread.
#pragma once

#include <string>

#include "tools/gen/GenCommon.h"

struct FractalSet {
    const char* prefix;
    int first, last;  // picture numbers, inclusive
};

constexpr int kFractalSetCount = 15;
constexpr int kFractalSize = 256;
extern const FractalSet kFractalSets[kFractalSetCount];

// Picture `index` (0 .. last - first) of set `set`, size x size pixels. It shows the square
// of half-width 2^-index around the zoom centre; the pattern repeats itself exactly after
// last - first + 1 halvings, so the sequence wraps without a seam.
Picture renderFractal(int set, int index, int size);

// "fractal/<prefix><nn>.png" for picture number `number`.
std::string fractalFileName(int set, int number);

// Writes every picture of one set.
bool generateFractalSet(const std::string& dataDir, int set);
