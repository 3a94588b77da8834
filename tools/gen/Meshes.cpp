// Construction of the show's 3D objects (see Meshes.h): lathe surfaces, rounded boxes, swept
// tubes and subdivided spheres, combined with affine transforms; the figure is posed by
// forward kinematics once per morph frame.
#include "tools/gen/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "tools/gen/GenCommon.h"

namespace {

// Degrees-to-radians conversion and the angle steps of the lathe and the knot use this
// single-precision value of pi.
constexpr float kPi = 3.14159265f;

float rad(float degrees) {
    return degrees * kPi / 180.0f;
}

// Affine transform: 3 x 3 linear part and a translation.
struct Affine {
    // Stored row by row, so `apply` computes m · v + t.
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float t[3] = {0, 0, 0};

    GenVertex apply(const GenVertex& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + t[0],
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + t[1],
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + t[2]};
    }
    // this * other (other applied first).
    Affine operator*(const Affine& o) const {
        // The composed translation is m · o.t + t, so the translation of `o` is rotated and scaled
        // by this transform. In poseFigure, scale(0.85) * translate(0, rootY, 0) * rotY(yaw)
        // applies the yaw first and the scale last.
        Affine r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            r.t[i] = m[i][0] * o.t[0] + m[i][1] * o.t[1] + m[i][2] * o.t[2] + t[i];
        }
        return r;
    }
    static Affine translate(float x, float y, float z) {
        Affine a;
        a.t[0] = x, a.t[1] = y, a.t[2] = z;
        return a;
    }
    static Affine scale(float x, float y, float z) {
        Affine a;
        a.m[0][0] = x, a.m[1][1] = y, a.m[2][2] = z;
        return a;
    }
    static Affine rotX(float degrees) {
        Affine a;
        float c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
        a.m[1][1] = c, a.m[1][2] = -s, a.m[2][1] = s, a.m[2][2] = c;
        return a;
    }
    static Affine rotY(float degrees) {
        Affine a;
        float c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
        a.m[0][0] = c, a.m[0][2] = s, a.m[2][0] = -s, a.m[2][2] = c;
        return a;
    }
    // Right-handed rotation about z: rotZ(90) takes (1, 0, 0) to (0, 1, 0). rotX and rotY follow
    // the same rule about their own axes.
    static Affine rotZ(float degrees) {
        Affine a;
        float c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
        a.m[0][0] = c, a.m[0][1] = -s, a.m[1][0] = s, a.m[1][1] = c;
        return a;
    }
};

// Appends `part` to `mesh`, transformed.
void append(GenMesh& mesh, const GenMesh& part, const Affine& transform) {
    // Every index of `part` is shifted by the vertex count `mesh` had before the copy. If `mesh`
    // holds 10 vertices, a part face (0, 1, 2) becomes (10, 11, 12). Texture coordinates are
    // copied unchanged.
    const int base = static_cast<int>(mesh.vertices.size());
    for (const GenVertex& v : part.vertices) mesh.vertices.push_back(transform.apply(v));
    for (GenFace f : part.faces) {
        f.i0 += base, f.i1 += base, f.i2 += base;
        mesh.faces.push_back(f);
    }
}

GenFace face(int a, int b, int c, float sa, float ta, float sb, float tb, float sc, float tc) {
    GenFace f;
    f.i0 = a, f.i1 = b, f.i2 = c;
    f.s0 = sa, f.t0 = ta, f.s1 = sb, f.t1 = tb, f.s2 = sc, f.t2 = tc;
    return f;
}

// Surface of revolution about the y axis. `profile` holds (radius, y) pairs from the top down;
// a radius of 0 makes a single pole vertex. `segments` sides around; texture u goes around
// (0..uRepeat), v down the profile by arc length.
GenMesh lathe(const std::vector<std::array<float, 2>>& profile, int segments, float uRepeat = 1) {
    GenMesh mesh;
    // arc[k] is the profile length from the top down to point k. `total` falls back to 1 when
    // every point coincides, so the divisions below never divide by zero.
    std::vector<float> arc(profile.size(), 0.0f);
    for (size_t k = 1; k < profile.size(); ++k)
        arc[k] = arc[k - 1] +
                 std::hypot(profile[k][0] - profile[k - 1][0], profile[k][1] - profile[k - 1][1]);
    const float total = arc.back() > 0 ? arc.back() : 1.0f;
    // first[k] is the index of the first vertex of ring k. A pole ring holds one vertex, and any
    // other ring holds `segments` vertices starting at angle 0 on +x and turning towards +z.
    std::vector<int> first(profile.size());
    for (size_t k = 0; k < profile.size(); ++k) {
        first[k] = static_cast<int>(mesh.vertices.size());
        const float r = profile[k][0], y = profile[k][1];
        if (r <= 0) {
            mesh.vertices.push_back({0, y, 0});
            continue;
        }
        for (int j = 0; j < segments; ++j) {
            float a = 2 * kPi * j / segments;
            mesh.vertices.push_back({r * std::cos(a), y, r * std::sin(a)});
        }
    }
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        // Next to a pole the quad collapses. With a pole on top a == b, so only the triangle (a,
        // c, d) is emitted; with a pole below c == d, so only (a, b, c) is emitted. Example:
        // profile (0, 10), (5, 10), (5, 0) with 4 segments gives 9 vertices and 4 + 8 triangles,
        // with v = 1, 2/3 and 0 at the three points because arc = 0, 5, 15.
        const bool poleA = profile[k][0] <= 0, poleB = profile[k + 1][0] <= 0;
        if (poleA && poleB) continue;
        const float va = 1 - arc[k] / total, vb = 1 - arc[k + 1] / total;
        for (int j = 0; j < segments; ++j) {
            const int jn = (j + 1) % segments;
            const float ua = uRepeat * j / segments, ub = uRepeat * (j + 1) / segments;
            const int a = poleA ? first[k] : first[k] + j;
            const int b = poleA ? first[k] : first[k] + jn;
            const int c = poleB ? first[k + 1] : first[k + 1] + jn;
            const int d = poleB ? first[k + 1] : first[k + 1] + j;
            if (!poleA) mesh.faces.push_back(face(a, b, c, ua, va, ub, va, ub, vb));
            if (!poleB) mesh.faces.push_back(face(a, c, d, ua, va, ub, vb, ua, vb));
        }
    }
    return mesh;
}

}  // namespace

GenMesh buildRoundedBox(float hx, float hy, float hz, float r) {
    // Lattice positions along each axis in -1..1: the flat middle and two steps of rounding.
    const float h[3] = {hx, hy, hz};
    float grid[3][6];
    for (int axis = 0; axis < 3; ++axis) {
        // The rounding fraction is capped at 0.95 of each half-size. For hx = 250 and r = 45, a =
        // 0.18, which gives the lattice -1, -0.946, -0.82, 0.82, 0.946, 1.
        float a = std::min(0.95f, r / h[axis]);
        const float t[6] = {-1, -(1 - 0.3f * a), -(1 - a), 1 - a, 1 - 0.3f * a, 1};
        for (int i = 0; i < 6; ++i) grid[axis][i] = t[i];
    }
    GenMesh mesh;
    // Lattice points are shared through this map, so the six faces join at common edges. A 6 × 6 ×
    // 6 lattice has 216 − 64 = 152 surface points, and those are the only vertices created.
    std::map<std::tuple<int, int, int>, int> index;
    auto vertex = [&](int i, int j, int k) {
        auto key = std::make_tuple(i, j, k);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        float p[3] = {grid[0][i] * hx, grid[1][j] * hy, grid[2][k] * hz};
        float q[3];
        float d[3], len = 0;
        for (int c = 0; c < 3; ++c) {
            // The lattice point is clamped into an inner box that is `rr` smaller on every side.
            // If it lies outside that box, it is pushed to distance `rr` from its clamped point.
            // For buildBox the corner (250, 250, 250) clamps to (205, 205, 205), and the offset of
            // length about 77.9 is shortened to 45, giving about (231, 231, 231). A face centre
            // such as (250, 0, 0) stays where it is.
            float lim = h[c] - std::min(r, 0.95f * h[c]);
            q[c] = std::fmax(-lim, std::fmin(lim, p[c]));
            d[c] = p[c] - q[c];
            len += d[c] * d[c];
        }
        len = std::sqrt(len);
        // The rounding radius is limited by the smallest half-size, so all edges are rounded
        // equally, even when one axis would allow more.
        float rr = std::min(r, 0.95f * std::min({hx, hy, hz}));
        GenVertex v{p[0], p[1], p[2]};
        if (len > 0) v = {q[0] + rr * d[0] / len, q[1] + rr * d[1] / len, q[2] + rr * d[2] / len};
        int id = static_cast<int>(mesh.vertices.size());
        mesh.vertices.push_back(v);
        index[key] = id;
        return id;
    };
    // Six faces; for the face along axis a with sign s, the in-plane axes b, c satisfy
    // e_b x e_c = e_a, so cells walked (b, c) -> (b+1, c) -> (b+1, c+1) face outward for s > 0.
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (int s = 0; s < 2; ++s) {
            // Each face is a 5 × 5 grid of cells, which gives 6 × 25 × 2 = 300 triangles. Texture
            // coordinates map the in-plane lattice from -1..1 to 0..1.
            for (int u = 0; u < 5; ++u) {
                for (int v = 0; v < 5; ++v) {
                    int ids[4];
                    const int cu[4] = {u, u + 1, u + 1, u}, cv[4] = {v, v, v + 1, v + 1};
                    for (int n = 0; n < 4; ++n) {
                        int ijk[3];
                        ijk[a] = s ? 5 : 0;
                        ijk[b] = cu[n];
                        ijk[c] = cv[n];
                        ids[n] = vertex(ijk[0], ijk[1], ijk[2]);
                    }
                    float su[4], tv[4];
                    for (int n = 0; n < 4; ++n) {
                        su[n] = 0.5f + 0.5f * grid[b][cu[n]];
                        tv[n] = 0.5f + 0.5f * grid[c][cv[n]];
                    }
                    if (s) {
                        mesh.faces.push_back(
                            face(ids[0], ids[1], ids[2], su[0], tv[0], su[1], tv[1], su[2], tv[2]));
                        mesh.faces.push_back(
                            face(ids[0], ids[2], ids[3], su[0], tv[0], su[2], tv[2], su[3], tv[3]));
                    } else {
                        mesh.faces.push_back(
                            face(ids[0], ids[2], ids[1], su[0], tv[0], su[2], tv[2], su[1], tv[1]));
                        mesh.faces.push_back(
                            face(ids[0], ids[3], ids[2], su[0], tv[0], su[3], tv[3], su[2], tv[2]));
                    }
                }
            }
        }
    }
    return mesh;
}

GenMesh buildBox() {
    return buildRoundedBox(250, 250, 250, 45);
}

GenMesh buildCannon() {
    GenMesh mesh;
    // Pedestal: an octagonal foot with a stepped collar.
    append(mesh,
           lathe({{0, 2700},
                  {1500, 2700},
                  {1600, 2600},
                  {1600, 2350},
                  {1250, 2200},
                  {1150, 1900},
                  {1250, 1850},
                  {1250, 1700},
                  {0, 1700}},
                 8, 2),
           Affine::rotY(22.5f));
    // Turret: a rounded housing with side plates.
    append(mesh, buildRoundedBox(1100, 550, 1000, 220), Affine::translate(0, 1150, 0));
    // Both side plates are the same rounded box, placed at x = ±1200 beside the turret housing,
    // which has half-width 1100.
    append(mesh, buildRoundedBox(180, 450, 700, 80), Affine::translate(-1200, 1100, 0));
    append(mesh, buildRoundedBox(180, 450, 700, 80), Affine::translate(1200, 1100, 0));
    // Barrel along -y: breech, long tapered tube with reinforcing rings, muzzle brake.
    append(
        mesh,
        lathe({{0, 900},     {520, 900},   {560, 780},   {560, 420},   {470, 380},   {430, 200},
               {430, -300},  {480, -340},  {480, -480},  {410, -520},  {380, -1500}, {430, -1540},
               {430, -1640}, {370, -1680}, {340, -2700}, {470, -2760}, {470, -3050}, {420, -3100},
               {420, -3250}, {500, -3300}, {500, -3500}, {300, -3520}, {0, -3420}},
              24, 3),
        Affine());
    // Hydraulic rams either side of the barrel.
    for (float side : {-1.0f, 1.0f}) {
        // The two rams are mirrored in x at ±760 and set back to z = -250. Each is a 12-sided
        // lathe from y = 1500 down to -1100.
        append(mesh,
               lathe({{0, 1500},
                      {170, 1500},
                      {170, 200},
                      {110, 150},
                      {110, -900},
                      {150, -950},
                      {150, -1100},
                      {0, -1100}},
                     12),
               Affine::translate(side * 760, 0, -250));
    }
    return mesh;
}

GenMesh buildArrow() {
    // An 8-sided lathe with its pole tip at y = 100. The profile widens to the head at radius 46,
    // narrows to a shaft of radius 16, flares to a tail of 34 and closes in a second pole at y =
    // -92.
    return lathe({{0, 100}, {46, 28}, {16, 32}, {16, -72}, {34, -100}, {14, -100}, {0, -92}}, 8);
}

GenMesh buildKnot() {
    // (p, q) = (2, 3) torus knot swept by a circle; frame from the curve's derivative and the
    // direction to the knot's centre line.
    const int along = 192, around = 12;
    // The curve stays at a distance of 130 to 390 from the z axis, because r runs from 1 to 3 and
    // is scaled by 130. It also rises and falls by ±130 in z.
    const float knotRadius = 260, tubeRadius = 62;
    auto curve = [&](float t) {
        float r = 2 + std::cos(3 * t);
        return GenVertex{knotRadius * 0.5f * r * std::cos(2 * t),
                         knotRadius * 0.5f * r * std::sin(2 * t),
                         knotRadius * 0.5f * -std::sin(3 * t)};
    };
    GenMesh mesh;
    for (int i = 0; i < along; ++i) {
        float t = 2 * kPi * i / along;
        // The tangent comes from a forward difference with step 0.001 in t. The normal is the
        // inward direction to the z axis with its tangent component removed, and the binormal is
        // tangent × normal.
        GenVertex p = curve(t), pn = curve(t + 0.001f);
        float tx = pn.x - p.x, ty = pn.y - p.y, tz = pn.z - p.z;
        float tl = std::sqrt(tx * tx + ty * ty + tz * tz);
        tx /= tl, ty /= tl, tz /= tl;
        // Normal: towards the z axis, made perpendicular to the tangent.
        float nx = -p.x, ny = -p.y, nz = 0;
        float dot = nx * tx + ny * ty + nz * tz;
        nx -= dot * tx, ny -= dot * ty, nz -= dot * tz;
        float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= nl, ny /= nl, nz /= nl;
        float bx = ty * nz - tz * ny, by = tz * nx - tx * nz, bz = tx * ny - ty * nx;
        for (int j = 0; j < around; ++j) {
            float a = 2 * kPi * j / around;
            float c = std::cos(a) * tubeRadius, s = std::sin(a) * tubeRadius;
            mesh.vertices.push_back(
                {p.x + c * nx + s * bx, p.y + c * ny + s * by, p.z + c * nz + s * bz});
        }
    }
    // Both indices wrap around, so the last ring joins the first and the tube closes. 192 × 12
    // rings give 2304 vertices and 4608 triangles, and u repeats the texture 8 times along the
    // knot.
    for (int i = 0; i < along; ++i) {
        for (int j = 0; j < around; ++j) {
            int in = (i + 1) % along, jn = (j + 1) % around;
            int a = i * around + j, b = in * around + j, c = in * around + jn, d = i * around + jn;
            float u0 = 8.0f * i / along, u1 = 8.0f * (i + 1) / along;
            float v0 = static_cast<float>(j) / around, v1 = static_cast<float>(j + 1) / around;
            mesh.faces.push_back(face(a, c, b, u0, v0, u1, v1, u1, v0));
            mesh.faces.push_back(face(a, d, c, u0, v0, u0, v1, u1, v1));
        }
    }
    return mesh;
}

GenMesh buildUvSphere(float radius, int stacks, int slices) {
    std::vector<std::array<float, 2>> profile;
    for (int k = 0; k <= stacks; ++k) {
        float a = kPi * k / stacks;
        // The end radii are set to exactly 0, because the sine of the float pi is not exactly zero
        // and lathe only makes a pole for radius <= 0. The result has 2 + (stacks − 1) × slices
        // vertices, for example 738 for 24 × 32.
        float r = k == 0 || k == stacks ? 0.0f : radius * std::sin(a);
        profile.push_back({r, radius * std::cos(a)});
    }
    return lathe(profile, slices);
}

GenMesh buildIcoSphere(float radius, int subdivisions) {
    // Starts from the 12 corners of an icosahedron built on the golden ratio and its 20 triangles,
    // then projects them onto the unit sphere.
    const float g = (1 + std::sqrt(5.0f)) / 2;
    std::vector<GenVertex> v = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                                {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                                {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    std::vector<std::array<int, 3>> tris = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    auto normalise = [](GenVertex p) {
        float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return GenVertex{p.x / l, p.y / l, p.z / l};
    };
    for (GenVertex& p : v) p = normalise(p);
    for (int s = 0; s < subdivisions; ++s) {
        // The midpoint map is rebuilt every pass and is keyed by the sorted index pair, so the two
        // triangles that share an edge share its new vertex. Each pass splits every triangle into
        // four. After n passes there are 20 × 4^n faces and 10 × 4^n + 2 vertices, which is 1280
        // and 642 for n = 3.
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            v.push_back(
                normalise({(v[a].x + v[b].x) / 2, (v[a].y + v[b].y) / 2, (v[a].z + v[b].z) / 2}));
            int id = static_cast<int>(v.size()) - 1;
            mid[key] = id;
            return id;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& t : tris) {
            int ab = middle(t[0], t[1]), bc = middle(t[1], t[2]), ca = middle(t[2], t[0]);
            next.push_back({t[0], ab, ca});
            next.push_back({t[1], bc, ab});
            next.push_back({t[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        tris.swap(next);
    }
    GenMesh mesh;
    for (const GenVertex& p : v)
        mesh.vertices.push_back({p.x * radius, p.y * radius, p.z * radius});
    // Spherical texture coordinates per corner; a face that straddles the seam takes its u
    // values from the same side so the picture does not run backwards across it.
    for (const auto& t : tris) {
        float u[3], w[3];
        for (int n = 0; n < 3; ++n) {
            const GenVertex& p = v[t[n]];
            // u is the longitude from atan2, and w is the latitude from asin of y. The clamp keeps
            // asin defined when rounding takes y slightly past ±1.
            u[n] = 0.5f + std::atan2(p.z, p.x) / (2 * kPi);
            w[n] = 0.5f + std::asin(std::fmax(-1.0f, std::fmin(1.0f, p.y))) / kPi;
        }
        float hi = std::fmax(u[0], std::fmax(u[1], u[2])),
              lo = std::fmin(u[0], std::fmin(u[1], u[2]));
        // A spread above one half means the face crosses the seam. For example, u = 0.98, 0.02,
        // 0.03 becomes 0.98, 1.02, 1.03, so the texture keeps running the same way.
        if (hi - lo > 0.5f)
            for (float& x : u)
                if (x < 0.5f) x += 1.0f;
        mesh.faces.push_back(face(t[0], t[1], t[2], u[0], w[0], u[1], w[1], u[2], w[2]));
    }
    return mesh;
}

namespace {

// One pose of the figure: joint angles in degrees and the height of the hips.
struct Pose {
    float rootY, rootYaw, bend, twist, headYaw, headPitch;
    float lArmF, lArmR, lElbow, rArmF, rArmR, rElbow;
    float lHipF, lHipR, lKnee, rHipF, rHipR, rKnee;
};

Pose poseOf(int frame) {
    // Frame 0, the rest pose, and any frame without a case below keep these values: arms 12° out
    // to the side with elbows bent 10°, and hips 3° forward.
    Pose p{0, 0, 0, 0, 0, 0, 0, 12, 10, 0, 12, 10, 0, 3, 0, 0, 3, 0};
    if (frame >= 1 && frame <= 4) {  // walk cycle
        // The phase steps 90° per frame. At frame 2 (s = 1, c ≈ 0) the left hip swings 28° forward
        // with its knee at about 8°, the right hip swings back with its knee at 45°, and the root
        // does not drop. At frame 1 (s = 0, c = 1) both knees are at 28° and the root drops by 12.
        float s = std::sin(kPi / 2 * (frame - 1)), c = std::cos(kPi / 2 * (frame - 1));
        p.lHipF = 28 * s, p.rHipF = -28 * s;
        p.lKnee = s < 0 ? 45 : 8 + 20 * std::fabs(c), p.rKnee = s > 0 ? 45 : 8 + 20 * std::fabs(c);
        p.lArmF = -30 * s, p.rArmF = 30 * s, p.lElbow = 30, p.rElbow = 30;
        p.rootY = -12 * std::fabs(c), p.twist = 8 * s, p.bend = 6;
    } else if (frame == 5) {  // arms up
        p.lArmR = 165, p.rArmR = 165, p.lElbow = 5, p.rElbow = 5, p.headPitch = -15, p.rootY = 10;
    } else if (frame == 6) {  // crouch, fists in
        p.lArmR = 40, p.rArmR = 40, p.lArmF = 40, p.rArmF = 40, p.lElbow = 110, p.rElbow = 110;
        p.lHipF = 55, p.rHipF = 55, p.lKnee = 95, p.rKnee = 95, p.bend = 25, p.rootY = -110;
        p.headPitch = 15;
    } else if (frame >= 7 && frame <= 14) {  // dance: eight steps
        // k runs from 0 to 7, and `side` alternates -1, 1, starting at -1. At k = 1 the torso
        // twists 25°, the left arm rises 150° with both elbows at 70°, the left leg kicks to 60°
        // with a 70° knee, and the root drops 35.
        int k = frame - 7;
        float side = (k % 2) ? 1.0f : -1.0f;
        p.twist = 25 * side;
        p.rootYaw = 12 * std::sin(kPi / 4 * k);
        p.headYaw = -20 * side;
        p.lArmR = (k % 4 < 2) ? 150 : 60, p.rArmR = (k % 4 < 2) ? 60 : 150;
        p.lArmF = 30 * side, p.rArmF = -30 * side;
        p.lElbow = 20 + 50 * (k % 3), p.rElbow = 120 - 50 * (k % 3);
        p.lHipR = k == 3 ? 40 : 6, p.rHipR = k == 7 ? 40 : 6;
        p.lHipF = k == 1 ? 60 : 10 * side, p.rHipF = k == 5 ? 60 : -10 * side;
        p.lKnee = k == 1 ? 70 : 15, p.rKnee = k == 5 ? 70 : 15;
        p.rootY = (k % 2) ? -35 : 5;
        p.bend = 10 * ((k + 1) % 2);
    } else if (frame == 15) {  // wave
        p.rArmR = 145, p.rElbow = 50, p.rArmF = -10, p.headYaw = 20, p.twist = -10, p.lElbow = 25;
    }
    return p;
}

struct Part {
    // `half` holds half-extents, so a box spans centre ± half on each axis in the joint's space.
    GenVertex centre, half;  // box in the joint's space
    std::array<unsigned char, 4> colour;
};

void addBox(GenMorphMesh& mesh, std::vector<std::vector<GenVertex>>& frames, const Affine& joint,
            const Part& part, int frame) {
    static const int corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Outward triangles of the eight corners.
    static const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    // `base` is the index of this box's first vertex in this frame. poseFigure adds the boxes in
    // the same order for every frame, so a box occupies the same indices in each frame. The faces,
    // colours and uvs recorded once, at frame 0, therefore fit all frames.
    const int base = static_cast<int>(frames[frame].size());
    for (const auto& c : corner) {
        GenVertex p{part.centre.x + c[0] * part.half.x, part.centre.y + c[1] * part.half.y,
                    part.centre.z + c[2] * part.half.z};
        frames[frame].push_back(joint.apply(p));
    }
    if (frame != 0) return;
    for (const auto& c : corner) {
        mesh.colours.push_back(part.colour);
        // The per-vertex uv takes the corner's x and y signs, mapped to 0 or 1. The face texture
        // coordinates are zero, because the ".lwd" format stores none.
        mesh.vertexUv.push_back({0.5f + 0.5f * c[0], 0.5f + 0.5f * c[1]});
    }
    for (const auto& q : quads) {
        mesh.faces.push_back(face(base + q[0], base + q[1], base + q[2], 0, 0, 0, 0, 0, 0));
        mesh.faces.push_back(face(base + q[0], base + q[2], base + q[3], 0, 0, 0, 0, 0, 0));
    }
}

void poseFigure(GenMorphMesh& mesh, std::vector<std::vector<GenVertex>>& frames, int frame) {
    const Pose p = poseOf(frame);
    const std::array<unsigned char, 4> steel{96, 136, 204, 255}, dark{70, 72, 84, 255},
        silver{205, 208, 218, 255}, orange{236, 146, 44, 255}, light{246, 196, 96, 255},
        grey{150, 154, 166, 255}, eye{255, 240, 60, 255};
    // The chain runs from world to torso and from torso to head, arms and legs. Each child
    // multiplies its parent on the left of its own offset and rotations, so the parent's motion
    // carries every child.
    const Affine world = Affine::scale(0.85f, 0.85f, 0.85f) * Affine::translate(0, p.rootY, 0) *
                         Affine::rotY(p.rootYaw);
    addBox(mesh, frames, world, {{0, 0, 0}, {110, 50, 70}, dark}, frame);
    const Affine torso =
        world * Affine::translate(0, 50, 0) * Affine::rotY(p.twist) * Affine::rotX(-p.bend);
    addBox(mesh, frames, torso, {{0, 150, 0}, {150, 150, 90}, steel}, frame);
    addBox(mesh, frames, torso, {{0, 150, 92}, {90, 70, 8}, silver}, frame);  // chest plate
    const Affine head =
        torso * Affine::translate(0, 305, 0) * Affine::rotY(p.headYaw) * Affine::rotX(p.headPitch);
    addBox(mesh, frames, head, {{0, 20, 0}, {35, 25, 35}, dark}, frame);  // neck
    addBox(mesh, frames, head, {{0, 110, 0}, {78, 70, 75}, silver}, frame);
    addBox(mesh, frames, head, {{-32, 120, 77}, {16, 10, 5}, eye}, frame);
    addBox(mesh, frames, head, {{32, 120, 77}, {16, 10, 5}, eye}, frame);
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float f = left ? p.lArmF : p.rArmF, r = left ? p.lArmR : p.rArmR;
        const float e = left ? p.lElbow : p.rElbow;
        // rotZ(side × r) swings each arm outward away from the body. For the left arm with r =
        // 165, rotZ(-165) turns the hanging direction (0, -1, 0) into about (-0.26, 0.97, 0),
        // which points up and slightly out to the left.
        const Affine shoulder = torso * Affine::translate(side * 185.0f, 270, 0) *
                                Affine::rotZ(side * r) * Affine::rotX(-f);
        addBox(mesh, frames, shoulder, {{0, 0, 0}, {45, 40, 45}, dark}, frame);
        addBox(mesh, frames, shoulder, {{0, -105, 0}, {35, 95, 35}, orange}, frame);
        // The elbow joint sits 200 below the shoulder, and the knee joint sits 225 below the hip.
        // The forearm and shin bend about their joint's x axis.
        const Affine elbow = shoulder * Affine::translate(0, -200, 0) * Affine::rotX(-e);
        addBox(mesh, frames, elbow, {{0, -85, 0}, {30, 85, 30}, light}, frame);
        addBox(mesh, frames, elbow, {{0, -200, 0}, {40, 32, 40}, grey}, frame);

        const float hf = left ? p.lHipF : p.rHipF, hr = left ? p.lHipR : p.rHipR;
        const float k = left ? p.lKnee : p.rKnee;
        const Affine hip = world * Affine::translate(side * 70.0f, -50, 0) *
                           Affine::rotZ(side * hr) * Affine::rotX(-hf);
        addBox(mesh, frames, hip, {{0, -110, 0}, {50, 110, 55}, orange}, frame);
        const Affine knee = hip * Affine::translate(0, -225, 0) * Affine::rotX(k);
        addBox(mesh, frames, knee, {{0, -100, 0}, {42, 100, 46}, grey}, frame);
        addBox(mesh, frames, knee, {{0, -218, 28}, {50, 22, 80}, dark}, frame);
    }
}

}  // namespace

GenMorphMesh buildRobot() {
    GenMorphMesh mesh;
    const int frameCount = 16;
    // Starts 16 empty position lists, well within the 64-frame limit of ".lwd": rest, four walk
    // frames, arms up, crouch, eight dance steps and a wave. Each pass appends all 21 boxes, so
    // every frame holds 168 positions, and the faces hold 252 triangles.
    mesh.frames.assign(frameCount, {});
    for (int frame = 0; frame < frameCount; ++frame) poseFigure(mesh, mesh.frames, frame);
    return mesh;
}

GenMorphMesh buildLwdSphere() {
    GenMesh sphere = buildUvSphere(300, 16, 24);
    GenMorphMesh mesh;
    mesh.frames.push_back(sphere.vertices);
    mesh.faces = sphere.faces;
    for (const GenVertex& v : sphere.vertices) {
        // lat runs from 0 at the bottom pole to 1 at the top. It drives hue, brightness and the
        // upward t coordinate, so the colour shifts gradually from the bottom pole to the top.
        float lat = 0.5f + 0.5f * v.y / 300.0f;
        float lon = 0.5f + std::atan2(v.z, v.x) / (2 * kPi);
        Rgb c = hsv(0.55f + 0.35f * lat, 0.7f, 0.6f + 0.4f * lat);
        mesh.colours.push_back({static_cast<unsigned char>(255 * c.r),
                                static_cast<unsigned char>(255 * c.g),
                                static_cast<unsigned char>(255 * c.b), 255});
        mesh.vertexUv.push_back({lon, lat});
    }
    return mesh;
}

double signedVolume(const std::vector<GenVertex>& p, const std::vector<GenFace>& faces) {
    double volume = 0;
    for (const GenFace& f : faces) {
        const GenVertex &a = p[f.i0], &b = p[f.i1], &c = p[f.i2];
        // Sums det(a, b, c) / 6, the signed volume of the tetrahedron each face forms with the
        // origin. For a closed mesh whose faces wind outward the total is its positive volume, and
        // reversed winding makes it negative. Doubles keep the large products exact enough.
        volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                  6.0;
    }
    return volume;
}

bool generateMeshes(const std::string& dataDir) {
    const std::string d = dataDir + "/";
    bool ok = writeOb3(d + "deepness/loota2.ob3", buildBox());
    // Each write is evaluated before `&& ok`, so a failure does not skip the remaining files. The
    // function returns false if any of them failed.
    ok = writeOb3(d + "deepness/tykki.ob3", buildCannon()) && ok;
    ok = writeOb3(d + "arrowzoom/nuoli.ob3", buildArrow()) && ok;
    ok = writeOb3(d + "knot2.ob3", buildKnot()) && ok;
    ok = writeOb3(d + "pallo.ob3", buildUvSphere(300, 24, 32)) && ok;
    ok = writeOb3(d + "pallo2.ob3", buildIcoSphere(300, 3)) && ok;
    ok = writeLwd(d + "robotti.lwd", buildRobot()) && ok;
    ok = writeLwd(d + "pallo.lwd", buildLwdSphere()) && ok;
    return ok;
}
