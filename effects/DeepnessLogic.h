// The numbers behind the Deepness scene, apart from GL: the slot readings, box seeds, box
// stretch, ring radius and twist, the stage rotation and spin, the cannons' placement, and the
// tubes of the burn rings, light-tube patterns and space and warp shells. Pure; main thread
// (the seeds on the loader thread).
#pragma once
#include <vector>

class ParamBlock;

constexpr int kDeepnessRings = 32;
constexpr int kBoxesPerRing = 20;

// The slot readings of one frame.
struct DeepnessInputs {
    int timer = 0;     // trunc(double2 of slot 10 "timer")
    double stage = 0;  // count of slot 11 "advan"
    double m = 0;      // 0.002 x double2 of slot 13 "timer2": the scene clock
    int o = 0;         // trunc((m - 1) x 4)
    float fov = 50;    // 50 - 0.01 x double1 of slot 19 + 3 x slider1 of slot 19
};
DeepnessInputs readDeepnessInputs(const ParamBlock& block);

// One box ring's random seed: offset in [-1, 1), threshold in [0, 10).
struct BoxSeed {
    float offset = 0;
    float threshold = 0;
};
// The 32 seeds, in ring order, offset before threshold, from a linear congruential generator
// with 15-bit outputs started at `seed`.
void fillBoxSeeds(BoxSeed seeds[kDeepnessRings], unsigned seed = 1);

struct BoxStretch {
    double x = 1, y = 1, z = 1;
};
// Stretch of every box from slot 14 "cubes": s = count + choice, w = 100 x slider1.
BoxStretch boxStretch(int s, double slider1);
// Radius of ring i (0..31) for the stage; with the "scope" switch, 150 + 20 x gain x band.
double ringRadius(int i, double timer, double stage, bool scope, double scopeGain, float band);
// The box wave S = 6 + 6 sin(m pi / 32) that releases the rings' twists.
float boxWave(double m);
// Twist A of a ring from its seed, the box wave, m and o.
double ringTwist(const BoxSeed& seed, float wave, double m, int o);

struct SceneRotation {
    bool active = false;  // false: no rotation
    double degrees = 0;
    double x = 0, y = 0, z = 0;
};
// The camera's stage rotation: g = trunc((stage + 3) / 4) mod 8; inactive outside 0..7.
SceneRotation stageRotation(double stage);
// The spin about the tunnel: q = trunc(stage / 2) mod 4.
SceneRotation stageSpin(double stage, double m);

// z translations of the two cannons before their own rotations; cannon 1 stays at the origin
// once o passes 128.
struct CannonPlacement {
    bool cannon1Moved = true;
    double cannon1Z = 0;
    double cannon2Z = 0;
};
CannonPlacement cannonPlacement(double m, int o);

// One open prism around the z axis (drawn by Deepness::drawTube): n > 0 adds, n <= 0 darkens.
enum class TubeTexture { kGlowA, kGlowB, kNoise };
struct TubeSpec {
    int n = 0;
    float angle0 = 0, alpha = 1, radius = 0, z0 = 0, z1 = 0;
    float uStart = 0, uEnd = 1, vStart = 0, vEnd = 1;
    TubeTexture texture = TubeTexture::kGlowA;
};

// The burn rings' scale f from the integral of slot 17 "burns".
float burnScale(double integral);
// The 120 burn ring tubes (3 x 20 x 2).
void burnRingTubes(double m, float f, std::vector<TubeSpec>& out);

enum class LightPattern { kNone, kPair, kFan, kSpread, kColumn };
// Which pattern slot 18 "ganz" shows: G = choice mod 4, L = count mod 4, t in seconds.
LightPattern lightPattern(int choice, int count, float t);
// The tubes of that pattern at time t (seconds of the block's timeMs).
void lightTubes(int choice, int count, float t, std::vector<TubeSpec>& out);
// Slot 15 "space": four darkening prisms of 3 to 6 sides.
void spaceShells(double m, std::vector<TubeSpec>& out);
// Slot 16 "warp": three additive prisms whose alpha follows the scene clock.
void warpShells(double m, int o, std::vector<TubeSpec>& out);

// The distance of the farthest of the points (x, y, z triples) from the origin; 0 for none.
float meshRadius(const std::vector<float>& positions);
