// The building side of the extrusion scenes, free of GL: the shared quad store, the extrusion
// step, the steering state that variants 0 and 1 keep between frames, and one builder per
// variant that fills the store for a frame. Main thread.
#pragma once
#include <cstdint>
#include <memory>

// One quad of a structure: corners c0..c3 (x, y, z), its unit normal and its material group.
struct ExtrudeQuad {
    float c[4][3] = {};
    float n[3] = {0, 0, 1};
    uint8_t tag = 0;  // 0, 1 or 2
};

// normal = unit((c1 - c0) x (c2 - c0)); a zero vector gives (0, 0, 1).
void quadNormal(ExtrudeQuad& q);

// The quads of the structure being built. One store serves every variant; it is rebuilt from
// index 0 each frame.
class QuadStore {
  public:
    static constexpr int kCapacity = 500000;  // room for the direct grid builders
    static constexpr int kExtrudeLimit = 9999;  // extrusion stops before the count passes this

    explicit QuadStore(int capacity = kCapacity);

    // Empties the store: count 0, tag 0, highest z at its lowest.
    void clear();
    // Appends a quad with these corners, the current tag and its normal; -1 (nothing added)
    // when the store is full.
    int add(const float corners[4][3]);
    // Extrudes quad q: each corner c becomes c + scale (c - m) + distance n (m the corners' mean,
    // n the quad's normal) and four side quads join the old rim to the new one, appended in the
    // order of the rim's edges c0c1, c1c2, c2c3, c3c0 as (old a, old b, new b, new a). q and the
    // sides take the current tag and fresh normals; the highest z rises to the old c3's z.
    // Returns the index of the first side quad, or -1 (nothing changed) when q is not a quad of
    // the store or count + 5 would pass kExtrudeLimit.
    int extrude(int q, double distance, double scale);

    ExtrudeQuad& operator[](int i) { return quads[i]; }
    const ExtrudeQuad& operator[](int i) const { return quads[i]; }

    std::unique_ptr<ExtrudeQuad[]> quads;
    int capacity = 0;
    int count = 0;
    float highestZ = 0;
    uint8_t tag = 0;  // given to new and extruded quads
};

// The store every extrusion scene shares, allocated on first use and kept for the process.
QuadStore& sharedQuadStore();

// The steering inputs of variants 0 and 1: the render window's tablet values and the two
// further values kept after tabletTY (`speed` is the first of them).
struct SteeringInput {
    double tabletX = 0.5, tabletY = 0.5;
    double tabletTX = 0, tabletTY = 0;
    double speed = 0;
    double pressure = 0;
};

// Variant 0's ride over the city: a heading and a ground position that accumulate from the
// whole-number change dt of slot 10's integral between frames.
struct CitySteering {
    bool started = false;
    long long lastT = 0;
    double heading = 0;  // radians; 0 looks along -z
    double x = 0, z = 0;
    // heading += 0.00001 dt tabletTX; the position moves along the heading by
    // 0.0001 dt tabletTY hs speed. The first call only takes the clock.
    void step(double t10, const SteeringInput& in, double hs);
};

// Variant 1's flight: turning angles that accumulate from tabletTX and tabletTY, and the
// distance flown that moves the bends along the tube.
struct TubeSteering {
    bool started = false;
    long long lastT = 0;
    double yaw = 0, pitch = 0;
    double travel = 0;
    void step(double t10, const SteeringInput& in);
};

// ---- The builders: each clears the store and builds one frame's structure. ----

// Variant 0. The tile at world cell (column, row) has its height from `type` (choice of slot 14
// mod 3): 0 the constant `constantHeight`, 1 audio band (7 |row| + |column|) mod 32 times
// `bandGain`, 2 20 + 20 sin(0.002 t11 - 1.33 row + 4.65 column).
struct CityParams {
    int type = 0;
    double constantHeight = 0;  // double1 of slot 15
    double bandGain = 0;        // slider2 of slot 15 x 0.3
    const float* bands = nullptr;  // 32 band levels, null reads as silence
    double t11 = 0;             // double2 of slot 11
    double tabletTX = 0;
};
constexpr int kCityGrid = 20;       // tiles per side
constexpr double kCitySpacing = 70;  // from one tile to the next
constexpr double kCityTile = 56;     // a tile's side
constexpr double kCityGround = 0;    // the ground's height; the mirror image hangs from y = 100
// Tile height by type (see CityParams).
double cityHeight(const CityParams& p, int row, int column);
// The 20 x 20 tiles around the steering position, nearest first, each grown into a building;
// corners relative to the position.
void buildCity(QuadStore& store, const CityParams& p, const CitySteering& s);

// Variant 1: 15 rings of 8 quads along the steered path, then 120 outward extrusions (tags 0, 1,
// 2 in turn) scaled by `reach` (10 x double2 of slot 11, at least 0.1).
constexpr int kTubeRings = 15;
constexpr int kTubeSides = 8;
void buildTube(QuadStore& store, const TubeSteering& s, const SteeringInput& in, double reach);
double tubeReach(double t11);

// Variant 2: the plinth and trunk, then a tree of growth g from `t` (integer part of double2 of
// slot 10).
struct TreeParams {
    double growth = 1;  // g
    double t = 0;
};
// g = (0.001 double1 + slider1 of slot 11) x min(2, 0.001 double1 + slider1 of slot 14).
double treeGrowth(double d11, double s11, double d14, double s14);
void buildTree(QuadStore& store, const TreeParams& p);

// Variant 3: 10 rings of 8 quads around the z axis twisted by t11, every quad pushed outwards,
// every second one with fins (tag 1) and a cap (tag 2).
void buildColumn(QuadStore& store, double t11);

// Variant 4: one 200 x 200 quad grown into a walk of 150 steps over a field: towers on even
// steps (every second one with four balconies and a tag-1 top), streets on odd steps.
void buildTowers(QuadStore& store, double t11);
