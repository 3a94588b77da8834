// Building the extrusion scenes: the quad store, extrusion, steering and the five builders.
// Main thread; no GL.
#include "effects/ExtrusionBuild.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Working vector in double; corners are rounded to float only when stored, so every corner written
// from the same V3 gets the same float bits.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector gives (0, 0, 1), the same fallback as quadNormal; any other vector is scaled to
// length 1.
V3 unit(V3 a) {
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? (1 / l) * a : V3{0, 0, 1};
}
V3 corner(const ExtrudeQuad& q, int i) { return {q.c[i][0], q.c[i][1], q.c[i][2]}; }
void setCorner(float out[3], V3 v) {
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

// Appends the quad a, b, c, d.
int addQuad(QuadStore& store, V3 a, V3 b, V3 c, V3 d) {
    float corners[4][3];
    setCorner(corners[0], a);
    setCorner(corners[1], b);
    setCorner(corners[2], c);
    setCorner(corners[3], d);
    // The new quad's index, or -1 with nothing added when the store is full.
    return store.add(corners);
}

// The whole-number clock step since the previous frame; 0 on the first.
long long clockStep(double t10, bool& started, long long& lastT) {
    const double clamped = std::clamp(t10, -9.0e15, 9.0e15);  // stays a representable integer
    // Truncates towards zero, so the steering rates are per whole clock unit: clocks 1234.7 then
    // 1250.2 give steps 0 then 16. A clock running backwards gives a negative step.
    const long long t = static_cast<long long>(clamped);
    const long long dt = started ? t - lastT : 0;
    started = true;
    lastT = t;
    return dt;
}

}  // namespace

// Only corners 0, 1 and 2 set the normal, so a bent quad takes the plane of its first three
// corners. Counter-clockwise corners seen from a side give a normal towards that side: (0,0,0),
// (1,0,0), (1,1,0) give (0, 0, 1). An infinite or NaN length also falls back to (0, 0, 1).
void quadNormal(ExtrudeQuad& q) {
    const V3 n = cross(corner(q, 1) - corner(q, 0), corner(q, 2) - corner(q, 0));
    const double l = std::sqrt(dot(n, n));
    const V3 u = l > 0 && std::isfinite(l) ? (1 / l) * n : V3{0, 0, 1};
    setCorner(q.n, u);
}

// Allocates every quad up front; nothing is allocated per frame.
QuadStore::QuadStore(int size) : quads(std::make_unique<ExtrudeQuad[]>(size)), capacity(size) {
    clear();
}

void QuadStore::clear() {
    count = 0;
    tag = 0;
    // Lowest float, so the first extrusion's max always takes its z.
    highestZ = std::numeric_limits<float>::lowest();
}

int QuadStore::add(const float corners[4][3]) {
    if (count >= capacity) return -1;
    ExtrudeQuad& q = quads[count];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) q.c[i][k] = corners[i][k];
    q.tag = tag;
    quadNormal(q);
    return count++;
}

int QuadStore::extrude(int qi, double distance, double scale) {
    // Both checks come before any change, so after them the four side quads always fit and the
    // addQuad calls below cannot fail. With count at most 9994 here, at most 9998 quads remain
    // after extruding.
    if (qi < 0 || qi >= count) return -1;
    if (count + 5 > kExtrudeLimit || count + 4 > capacity) return -1;
    ExtrudeQuad& q = quads[qi];
    V3 old[4], fresh[4];
    V3 m;
    for (int i = 0; i < 4; ++i) {
        old[i] = corner(q, i);
        // m is the mean of the old corners, the point the scale acts around; it starts at (0, 0,
        // 0).
        m = m + 0.25 * old[i];
    }
    // Read before the corners move, so the push follows the quad's old facing.
    const V3 n = {q.n[0], q.n[1], q.n[2]};
    for (int i = 0; i < 4; ++i) {
        // Worked: corners (±1, ±1, 0), normal (0, 0, 1), distance 2, scale -0.5: (1, 1, 0) becomes
        // (1, 1, 0) - 0.5 (1, 1, 0) + (0, 0, 2) = (0.5, 0.5, 2). Scale 0 keeps the size; -1
        // collapses the quad to a point, whose normal then falls back to (0, 0, 1).
        fresh[i] = old[i] + scale * (old[i] - m) + distance * n;
        setCorner(q.c[i], fresh[i]);
    }
    q.tag = tag;
    quadNormal(q);
    highestZ = std::max(highestZ, static_cast<float>(old[3].z));
    const int first = count;
    // The winding (old a, old b, new b, new a) faces outwards for a positive distance: the edge
    // (0,0,0)-(1,0,0) of the unit square pushed 1 along +z gives (0,0,0), (1,0,0), (1,0,1),
    // (0,0,1), whose normal (0, -1, 0) points away from the square. A negative distance turns the
    // sides inwards.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        addQuad(*this, old[i], old[j], fresh[j], fresh[i]);
    }
    return first;
}

// Created on the first call and never deleted, so the reference stays valid until exit; every
// caller shares one store and its contents.
QuadStore& sharedQuadStore() {
    static QuadStore* store = new QuadStore();
    return *store;
}

// Worked: dt 100 and tabletTX 5 turn the heading 0.005 rad; tabletTY 200, hs 1 and speed 1 give d
// = 2, which from heading 0 changes z by -2, straight ahead.
void CitySteering::step(double t10, const SteeringInput& in, double hs) {
    const long long dt = clockStep(t10, started, lastT);
    heading += 0.00001 * dt * in.tabletTX;
    const double d = 0.0001 * dt * in.tabletTY * hs * in.speed;
    // A non-finite step leaves the position where it was.
    if (!std::isfinite(heading) || !std::isfinite(d)) return;
    x += std::sin(heading) * d;
    z -= std::cos(heading) * d;
}

void TubeSteering::step(double t10, const SteeringInput& in) {
    const long long dt = clockStep(t10, started, lastT);
    // All three are computed before any is stored, so one non-finite value leaves the whole state
    // unchanged.
    const double nextYaw = yaw + 0.00001 * dt * in.tabletTX;
    const double nextPitch = pitch + 0.00001 * dt * in.tabletTY;
    const double nextTravel = travel + static_cast<double>(dt);
    if (!std::isfinite(nextYaw) || !std::isfinite(nextPitch) || !std::isfinite(nextTravel))
        return;
    // remainder keeps the angles within about ±3.14 rad: 3.2 becomes 3.2 - 6.283184 = -3.083.
    yaw = std::remainder(nextYaw, 6.283184);
    pitch = std::remainder(nextPitch, 6.283184);
    travel = std::fmod(nextTravel, 6.283184e6);  // the bends' sines repeat long before this
}

// ---- Variant 0: the city ----

double cityHeight(const CityParams& p, int row, int column) {
    // Folds negative types into 0..2: -1 gives (-1 % 3 + 3) % 3 = 2.
    switch (((p.type % 3) + 3) % 3) {
        case 0:
            return p.constantHeight;
        case 1: {
            // Absolute values keep the index in 0..31 for negative cells: row 2, column -3 gives
            // (14 + 3) % 32 = 17, the same band as row -2, column 3.
            const int band = (7 * std::abs(row) + std::abs(column)) % 32;
            return (p.bands ? p.bands[band] : 0.0) * p.bandGain;
        }
        default:
            // Heights between 0 and 40, in a wave that moves with t11.
            return 20 + 20 * std::sin(0.002 * p.t11 - 1.33 * row + 4.65 * column);
    }
}

void buildCity(QuadStore& store, const CityParams& p, const CitySteering& s) {
    store.clear();
    struct Tile {
        int row, column;
        double x, z, distance;
    };
    // The window of tiles around the position, nearest first: where the extrusion limit cuts
    // the city short, the flat tiles are the far ones that the fog hides.
    const int baseColumn = static_cast<int>(std::floor(s.x / kCitySpacing)) - kCityGrid / 2;
    // floor rather than truncation, so positions below zero pick the cell they lie in: x = -10
    // gives floor(-0.14) = -1, and the window runs from column -11 to 8.
    const int baseRow = static_cast<int>(std::floor(s.z / kCitySpacing)) - kCityGrid / 2;
    std::vector<Tile> tiles;
    tiles.reserve(kCityGrid * kCityGrid);
    for (int r = 0; r < kCityGrid; ++r) {
        for (int c = 0; c < kCityGrid; ++c) {
            const int row = baseRow + r, column = baseColumn + c;
            // Tile centres relative to the steering position, so the eye stays at the origin and
            // the city moves under it: column 0 with x = 35 gives 0.
            const double x = (column + 0.5) * kCitySpacing - s.x;
            const double z = (row + 0.5) * kCitySpacing - s.z;
            tiles.push_back({row, column, x, z, x * x + z * z});
        }
    }
    // Stable, so tiles at equal distance keep their row-major order.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const Tile& a, const Tile& b) { return a.distance < b.distance; });
    // half is 28: 56-unit tiles at a 70-unit pitch leave 14-unit streets.
    const double half = kCityTile / 2, y = kCityGround;
    for (const Tile& t : tiles) {
        // Each tile starts at tag 0; the previous tile's extrusions left it at 2.
        store.tag = 0;
        // Corners ordered so that the tile faces up.
        const int q = addQuad(store, {t.x - half, y, t.z + half}, {t.x + half, y, t.z + half},
                              {t.x + half, y, t.z - half}, {t.x - half, y, t.z - half});
        // add fails only at capacity, and then no later tile would fit either.
        if (q < 0) break;
        const double h = cityHeight(p, t.row, t.column);
        // The building: a 2-unit step shrunk to a quarter (56 to 14) in tag 0, a plinth h/4 high
        // halved again in tag 1, then in tag 2 a body h high scaled by 0.5 to 2.5, and a 1-unit
        // cap shrunk to 0.7 whose four sides are pushed 10 out. Once the extrusion limit is
        // reached a tile keeps what it has, and later tiles get only their flat base.
        if (store.extrude(q, 2, -0.75) < 0) continue;
        store.tag = 1;
        if (store.extrude(q, h / 4, -0.5) < 0) continue;
        store.tag = 2;
        if (store.extrude(q, h, 0.5 + std::sin(0.33 * t.row * t.column + 0.02 * p.tabletTX)) < 0)
            continue;
        const int sides = store.extrude(q, 1, -0.3);
        if (sides < 0) continue;
        for (int k = 0; k < 4; ++k) store.extrude(sides + k, 10, 0);
    }
}

// ---- Variant 1: the tube ----

double tubeReach(double t11) {
    // t11 = 0.005 gives 0.05, raised to 0.1; an infinite or NaN result also gives 0.1, so the
    // spike lengths stay finite and positive.
    const double r = 10 * t11;
    return std::isfinite(r) ? std::max(0.1, r) : 0.1;
}

void buildTube(QuadStore& store, const TubeSteering& s, const SteeringInput& in, double reach) {
    store.clear();
    constexpr double kRingStep = 70, kRadius = 45;
    // The rims between the rings: 15 rings of quads lie between 16 rims along the path. Each
    // segment turns by the pen's offset from the middle of the tablet plus slow bends that
    // travel along the tube.
    constexpr int kRims = kTubeRings + 1;
    V3 centres[kRims], axes[kRims];
    // The pen in the middle (0.5) bends nothing; at the edge each rim turns 0.2 rad further than
    // the one before.
    const double bendX = 0.4 * (in.tabletX - 0.5), bendY = 0.4 * (in.tabletY - 0.5);
    V3 c = {0, 0, 0};
    for (int k = 0; k < kRims; ++k) {
        const double a = s.yaw + k * bendX + 0.35 * std::sin(0.4 * k + 0.0007 * s.travel);
        const double b = s.pitch + k * bendY + 0.3 * std::sin(0.3 * k + 0.0011 * s.travel);
        // Unit length for any a and b; a = b = 0 gives (0, 0, -1), the same forward direction as
        // the city's heading 0.
        axes[k] = {std::sin(a) * std::cos(b), std::sin(b), -std::cos(a) * std::cos(b)};
        centres[k] = c;
        // Rim k + 1 lies 70 units from rim k along axis k.
        c = c + kRingStep * axes[k];
    }
    // Centre the tube on its middle rim.
    const V3 middle = centres[kRims / 2];
    V3 ring[kRims][kTubeSides];
    for (int k = 0; k < kRims; ++k) {
        // |axes[k].y| is the sine of the pitch; beyond about 64 degrees the x axis replaces y,
        // keeping the cross product away from zero.
        const V3 up = std::fabs(axes[k].y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
        // u is unit and perpendicular to the unit axis, so v is unit as well and all three are
        // mutually perpendicular.
        const V3 u = unit(cross(axes[k], up)), v = cross(u, axes[k]);
        for (int m = 0; m < kTubeSides; ++m) {
            const double angle = 6.283184 * m / kTubeSides;
            ring[k][m] = centres[k] - middle + kRadius * std::cos(angle) * u +
                         kRadius * std::sin(angle) * v;
        }
    }
    store.tag = 0;
    for (int k = 0; k < kTubeRings; ++k) {
        for (int m = 0; m < kTubeSides; ++m) {
            const int n = (m + 1) % kTubeSides;
            // Wound so that the quad faces away from the axis.
            const V3 a = ring[k][m], b = ring[k][n], cc = ring[k + 1][n], d = ring[k + 1][m];
            // out runs from the segment's axis midpoint to the quad's diagonal midpoint; both
            // carry the shift by middle, so it cancels. Neighbouring rims use different frames, so
            // the winding is tested per quad.
            const V3 out = (0.5 * (a + cc)) - (0.5 * (centres[k] + centres[k + 1]) - middle);
            // A non-negative dot keeps a, b, cc, d; otherwise the reversed order makes the normal
            // from corners 0, 1 and 2 point outwards.
            if (dot(cross(b - a, cc - a), out) >= 0)
                addQuad(store, a, b, cc, d);
            else
                addQuad(store, d, cc, b, a);
        }
    }
    // With the shared store's room, base is 15 x 8 = 120; extrusions only append, so indices below
    // base stay ring quads.
    const int base = store.count;
    for (int i = 0; i < 120 && base > 0; ++i) {
        store.tag = static_cast<uint8_t>(i % 3);
        // For base 120, 53 shares no factor with 120, so i = 0 .. 119 visits each ring quad once:
        // 0, 53, 106, 39, ...
        const int q = (i * 53) % base;
        // Between reach and 5 x reach, rippling along i and drifting with travel.
        const double distance = reach * (3 + 2 * std::sin(0.9 * i + 0.002 * s.travel));
        const int sides = store.extrude(q, distance, -0.3);
        if (sides < 0) break;
        // Every third spike, tag 2, gets a further step at half the distance, widening by 0.4, on
        // the same quad's new end.
        if (i % 3 == 2) store.extrude(q, 0.5 * distance, 0.4);
    }
}

// ---- Variant 2: the tree ----

double treeGrowth(double d11, double s11, double d14, double s14) {
    // Only the second factor is capped: d11 = 1000, s11 = 0.5, d14 = 0, s14 = 0.6 give (1 + 0.5) x
    // 0.6 = 0.9.
    const double s = std::min(2.0, 0.001 * d14 + s14);
    return (0.001 * d11 + s11) * s;
}

namespace {

// One recursive walk over the branches; depth is the current nesting and t the clock that sways
// the lengths.
struct TreeGrower {
    QuadStore& store;
    double t = 0;
    int depth = 0;

    void branch(int q, double g, int b) {
        // Each child gets g - 1 and recursion stops at g <= 0 or NaN, so g = 2.5 gives levels 2.5,
        // 1.5 and 0.5; the cap of 7 allows at most 1 + 3 + ... + 729 = 1093 calls.
        g = std::min(g, 7.0);
        if (!(g > 0) || q < 0) return;
        depth += 1;
        const double d = depth;
        // g1 shrinks only the last, fractional level: g = 0.5 gives a branch half as long and half
        // as tapered.
        const double g1 = std::min(1.0, g);
        // The limb: 100 to 300 long over d/2 + 0.25, so between 133 and 400 at depth 1 (divisor
        // 0.75) and shorter deeper down; it widens by half.
        store.extrude(q, g1 * (100 * std::sin(1.76 * d + 2.25 * b + 0.001 * t) + 200) /
                             (d / 2 + 0.25),
                      0.5 * g1);
        // A joint 5 to 35 long, narrowing by a third; its four sides carry the children.
        const int sides =
            store.extrude(q, g1 * (15 * std::sin(d + 2 * b + 0.001 * t) + 20), -0.33 * g1);
        if (sides >= 0) {
            // Three of the four sides, rotated by b and depth so the skipped side changes: at
            // depth 1, b = 0 uses sides 1, 2, 3 and b = 1 uses 2, 3, 0.
            for (int i = 0; i < 3; ++i) branch(sides + (i + b + depth) % 4, g - 1, i);
        }
        depth -= 1;
    }
};

}  // namespace

void buildTree(QuadStore& store, const TreeParams& p) {
    store.clear();
    store.tag = 0;
    const int q = addQuad(store, {-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0});
    // Widened to 11 times, 2200 across: the plate the scene tiles at 2200 spacing. The steps after
    // it narrow the quad to 220, 110, 44 and, in tag 1, a 17.6-wide trunk.
    store.extrude(q, -300, 10);
    store.extrude(q, 300, -0.9);
    store.extrude(q, 50, -0.5);
    store.extrude(q, -300, -0.6);
    store.tag = 1;
    store.extrude(q, 250, -0.6);
    TreeGrower grower{store, std::trunc(p.t)};
    // min(inf, 7) would be 7, so without this test an infinite growth would give seven full
    // levels; it gives none.
    if (std::isfinite(p.growth)) grower.branch(q, p.growth, 0);
}

// ---- Variant 3: the column ----

void buildColumn(QuadStore& store, double t11) {
    store.clear();
    constexpr int kRings = 10, kSides = 8;
    constexpr double kRadius = 100, kHeight = 100;
    // Each level turns up to 0.25 rad further than the one below, and the sway bends levels by up
    // to 0.6 rad along a sine of the level.
    const double twist = 0.25 * std::sin(0.0007 * t11);
    const double sway = 0.6 * std::sin(0.0003 * t11);
    auto point = [&](int level, int m) {
        const double a = 6.283184 * m / kSides + level * twist + sway * std::sin(0.4 * level);
        // Rims at z = 0, 100, .. 1000 around the z axis, radius 100.
        return V3{kRadius * std::cos(a), kRadius * std::sin(a), level * kHeight};
    };
    store.tag = 0;
    // Added level by level, so quad i lies at level i / 8, side i % 8, as the loop below assumes.
    for (int k = 0; k < kRings; ++k) {
        for (int m = 0; m < kSides; ++m) {
            // Counter-clockwise seen from outside: the quad faces away from the axis.
            addQuad(store, point(k, m), point(k, m + 1), point(k + 1, m + 1), point(k + 1, m));
        }
    }
    for (int i = 0; i < kRings * kSides; ++i) {
        const int k = i / kSides, m = i % kSides;
        store.tag = 0;
        const double out = 30 + 25 * std::sin(0.5 * k + 0.8 * m + 0.0013 * t11);
        // Each quad pushed 5 to 55 outwards, narrowing by a quarter.
        const int sides = store.extrude(i, out, -0.25);
        if (sides < 0 || i % 2 == 1) continue;
        store.tag = 1;
        // s = 0 and 2: the sides from edges c0c1 and c2c3, two opposite fins.
        for (int s = 0; s < 4; s += 2)
            store.extrude(sides + s, 12 + 10 * std::sin(0.9 * i + 0.002 * t11), -0.3);
        store.tag = 2;
        // Quad i was moved by the first extrusion, so the cap grows from the end of its block.
        store.extrude(i, 15 + 10 * std::sin(0.7 * i + 0.0017 * t11), -0.5);
    }
}

// ---- Variant 4: the towers ----

namespace {

// Of the four side quads from `first`, the one whose normal is nearest to (dx, dy, dz).
int sideFacing(const QuadStore& store, int first, V3 direction) {
    // -2 is below any dot of two unit vectors, so the first side is taken at once; ties keep the
    // earlier side.
    int best = first;
    double bestDot = -2;
    for (int k = 0; k < 4; ++k) {
        const ExtrudeQuad& q = store[first + k];
        const double d = dot({q.n[0], q.n[1], q.n[2]}, direction);
        if (d > bestDot) {
            bestDot = d;
            best = first + k;
        }
    }
    return best;
}

V3 centreOf(const ExtrudeQuad& q) {
    V3 m;
    for (int i = 0; i < 4; ++i) m = m + 0.25 * corner(q, i);
    return m;
}

}  // namespace

void buildTowers(QuadStore& store, double t11) {
    store.clear();
    store.tag = 0;
    // The ground quad, facing up (+y).
    int q = addQuad(store, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, {-100, 0, -100});
    // The last tower's plinth; odd steps extend a street from one of its four sides.
    int plinth = -1;
    for (int i = 0; i < 150 && q >= 0; ++i) {
        if (i % 2 == 0) {
            // A tower: a low plinth whose sides start the streets, then the shaft.
            store.tag = 0;
            // 10 high and not narrowed, so its sides are upright walls a street can leave from.
            plinth = store.extrude(q, 10, 0);
            if (plinth < 0) break;
            // Towers between 30 and 250 high, tapering slightly.
            const double h = 140 + 110 * std::sin(0.37 * i + 0.0011 * t11);
            const int shaft = store.extrude(q, h, -0.08);
            if (shaft < 0) break;
            // Every fourth step a balcony grows from each shaft wall and q, the tower's top, gets
            // a tag-1 roof block.
            if (i % 4 == 0) {
                for (int k = 0; k < 4; ++k)
                    store.extrude(shaft + k, 8 + 6 * std::sin(0.5 * i + k), -0.6);
                store.tag = 1;
                store.extrude(q, 12, -0.4);
            }
        } else {
            // A street from the plinth in a sine-driven direction, drawn back towards the middle
            // when the walk strays; its upper face carries the next tower.
            const V3 here = centreOf(store[q]);
            double a = 2.1 * std::sin(0.23 * i + 0.0004 * t11) + 0.9 * std::sin(0.071 * i);
            V3 dir = {std::cos(a), 0, std::sin(a)};
            // Beyond 900 units from the vertical axis the street points back towards the origin.
            if (std::hypot(here.x, here.z) > 900) dir = unit(V3{-here.x, 0, -here.z});
            store.tag = 0;
            const int side = sideFacing(store, plinth, dir);
            const int street = store.extrude(side, 260, 0);
            if (street < 0) break;
            // The street's side facing most nearly +y is its top, the ground of the next tower.
            q = sideFacing(store, street, {0, 1, 0});
        }
    }
}
