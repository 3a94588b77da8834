// VideoBubbles' pure logic: the bubble records with their random respawn, the bubble count and
// pattern read from the slots, and where each bubble of the four patterns (ring, drift, spiral,
// tunnel) is placed. No GL, so tests drive it directly. Main thread.
#pragma once
#include <cstdint>

class ParamBlock;

constexpr int kBubbleCapacity = 10000;
constexpr int kBubbleMaskCount = 4;

// One bubble: seven floats, of which the first six are read.
struct Bubble {
    float x = 0;      // base x position
    float y = 0;      // start height
    float size = 0;   // size factor
    float phase = 0;  // sway phase
    float spin = 0;   // turn phase
    float speed = 0;  // rise and sway speed
    float spare = 0;
};

// The random integers the bubbles are made from (the C library's rand() in the effect).
using BubbleRandom = int (*)();

// A new position, size and phases: x in -2 .. 1.996, size 0.6 .. 1.099, phase and spin 0 .. 99.99.
void respawnBubble(Bubble& bubble, BubbleRandom random);
// A bubble at construction: respawned, then its start height (-2 .. 1.996) and speed
// (0.5 .. 0.699).
void spawnBubble(Bubble& bubble, BubbleRandom random);

// The number of bubbles drawn for slot 13's value: trunc(value x 10), at most 10000; 0 or less
// draws none.
int bubbleCountFor(double value);
// The pattern for slot 10's choice: |choice| mod 10; 0 ring, 1 drift, 2 spiral, 3 tunnel, 4 to
// 9 draw nothing.
int bubblePattern(int choice);
// The mask for slot 16's choice + count: |sum| mod 4.
int bubbleMask(int64_t selector);

// What the slots give the patterns.
struct BubbleSettings {
    int pattern = 0;
    double clock = 0;  // T: slot 10's integral, in ms when it follows "time"
    double size = 1;   // slot 11's value: scales every bubble
    double xmove = 1;  // slot 12's value
    double turnA = 1;  // slot 14's slider1 (drift)
    double turnB = 1;  // slot 15's slider1 (drift)
    double rotA = 1;   // slot 14's value (tunnel)
    double rotB = 1;   // slot 15's value (tunnel)
    double depth = 1;  // slot 16's value (tunnel)
};
BubbleSettings bubbleSettings(const ParamBlock& block);

// A bubble's place: turn by `outerTurn` degrees about the view axis, move by (x, y, z), turn by
// `innerTurn` degrees, then a square of half side `radius` in the plane z = 0.
struct BubblePlacement {
    bool draw = false;  // false for the patterns that draw nothing
    double outerTurn = 0;
    double x = 0, y = 0, z = 0;
    double innerTurn = 0;
    double radius = 0;
};
// The four corners of a placed bubble in view coordinates, in the order (-r, -r), (r, -r),
// (r, r), (-r, r) of its own plane: the turns and the move applied as the model-view matrix
// would apply them.
void bubbleCorners(const BubblePlacement& p, double corners[4][3]);

// Bubble i of n in the chosen pattern. The drift pattern respawns a bubble that has risen past
// the top (after its place is computed; its new size gives the radius).
BubblePlacement placeBubble(const BubbleSettings& settings, int i, int n, Bubble& bubble,
                            BubbleRandom random);
