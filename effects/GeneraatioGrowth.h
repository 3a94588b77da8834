// The growth simulation behind Generaatio, free of GL: branch segments that sprout from older
// ones, the window of live segments with its compaction, and the camera that follows the newest
// tip. Owned by the Generaatio effect; main thread.
#pragma once
#include <cstdlib>

struct GrowthVec {
    double x = 0, y = 0, z = 0;
};

// One growing branch piece.
struct GrowthSegment {
    GrowthVec position;     // start point
    GrowthVec direction;    // unit vector along the segment
    double length = 0;      // current length
    double birth = 0;       // growth clock value at which the segment was created
    double fullLength = 0;  // length reached when grown
    int children = 0;       // segments spawned from this one
    double lastSpawn = 0;   // growth clock value of the last spawn
};

// The segment table and the walk over its live window first..last.
class GeneraatioGrowth {
  public:
    static constexpr int kCapacity = 5000;
    static constexpr int kLiveWindow = 2500;   // segments kept behind the newest one
    static constexpr double kGrowTime = 1000;  // growth clock units from birth to full length

    // The root segment 0 at the origin pointing up, born at 1000, full length 50.
    GeneraatioGrowth();

    // Result of one walk: segments begin..end-1 were updated and are to be drawn this frame.
    struct Walk {
        int begin = 0;
        int end = 0;
        bool complete = false;  // false when a segment born in the future stopped the walk
    };

    // One frame: the growth clock advances by `step` (the "time" slot's double1), then every
    // live segment grows and possibly spawns; a segment born in the future stops the walk.
    Walk walk(double step);
    // After drawing the walked segments: the live window moves up behind the newest segment and,
    // near the end of the table, the window is compacted to its start. Only after a complete
    // walk.
    void finishWalk(const Walk& walk);

    // The end of the tip segment the camera aims at: position + direction x length x 0.9.
    GrowthVec tipEnd() const;

    GrowthSegment segments[kCapacity];
    int first = 0;
    int last = 0;
    int tip = 0;
    double growthClock = 0;
    // Random integers (0..RAND_MAX) for spawning; the C library's by default.
    int (*random)() = std::rand;

  private:
    // Steps the growth of segment k; true unless k is born in the future.
    bool grow(int k);
    void spawnChild(int k);
};

// The camera: a smoothed target easing between random points near the tip, and a direction
// from the target to the eye that turns slowly with the "time" slot's integral.
class GeneraatioCamera {
  public:
    static constexpr double kRetarget = 2000;  // integral units between two targets
    static constexpr double kDistance = 100;   // eye distance from the target

    // Moves the target and the direction for the integral `a` of the "time" slot; `tipEnd` is
    // where a new raw target is chosen around.
    void update(double a, const GrowthVec& tipEnd, int (*random)());
    GrowthVec eye() const;

    GrowthVec target;      // smoothed point the camera looks at
    GrowthVec targetFrom;  // the raw target moves from here ...
    GrowthVec targetTo;    // ... to here over kRetarget units
    double targetTime = 0;
    GrowthVec direction;  // unit vector from the target to the eye
};

// The feather's side vector of a segment direction d: (d.y + d.z, d.x + d.z, d.x + d.y) made
// unit length ((1, 0, 0) for a zero vector).
GrowthVec featherSide(const GrowthVec& d);
// The colour of segment k born at `birth`: grey (c, c, c), or (2c, 0, 0) for every tenth one.
void segmentColour(int k, double birth, float rgb[3]);
