// Playman's pure logic: the background choice, the three camera flights and the lattice of
// totems with the quads of their rings. No GL, so tests drive it directly. Main thread.
#pragma once
#include <cstdint>
#include <vector>

// True (a white background, opaque rings) when the "invert" sum choice + count is odd.
bool playmanWhite(int64_t invertSum);

// A gluLookAt camera; `set` false leaves the view at the origin looking down -z.
struct PlaymanCamera {
    bool set = false;
    double eye[3] = {};
    double centre[3] = {};
    double up[3] = {};
};
// The flight for the "cam" sum choice + count (its truncated remainder by 3; a negative one sets
// no camera) at time t = 0.0001 x the timer slot's integral.
PlaymanCamera playmanCamera(int64_t camSum, double t);

// One ring of a totem: `segments` quads on a circle of `radius` about the vertical axis through
// (x, z), 30 units high centred on y.
struct PlaymanRing {
    int segments = 0;
    double x = 0, y = 0, z = 0;
    double radius = 0;
};
// Every ring of the 48 totems (4 x 4 x 3 stacks of six rings) at time t, stack by stack from the
// bottom ring up.
std::vector<PlaymanRing> playmanRings(double t);

// A vertex of the ring quads: texture coordinates, then position.
struct PlaymanVertex {
    double s, t;
    double x, y, z;
};
// Appends the ring's quads, four vertices each, turned by `startAngle` radians: the video runs
// once around each segment, upright.
void appendRingQuads(const PlaymanRing& ring, double startAngle, std::vector<PlaymanVertex>& out);
