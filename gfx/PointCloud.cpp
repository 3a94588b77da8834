// PointCloud: sampling a mesh surface into rows of points and sorting them by depth. Pure logic;
// main thread.
#include "gfx/PointCloud.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "gfx/Ob3Mesh.h"

namespace {

double distance(const double* a, const double* b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The point a + t (b - a).
void lerp(const double* a, const double* b, double t, double* out) {
    for (int c = 0; c < 3; ++c) out[c] = a[c] + t * (b[c] - a[c]);
}

// z x 256 truncated toward zero, held inside int.
int depthKey(float z) {
    const double k = static_cast<double>(z) * 256.0;
    if (!(k > INT_MIN)) return INT_MIN;
    if (k >= INT_MAX) return INT_MAX;
    return static_cast<int>(k);
}

}  // namespace

PointCloud::PointCloud() {
    grow();
}

void PointCloud::grow() {
    const int newCapacity = std::max(2 * capacity, kFirstCapacity);
    points.resize(static_cast<size_t>(newCapacity));
    order.assign(static_cast<size_t>(newCapacity), 0);
    keys.assign(static_cast<size_t>(newCapacity), 0);
    capacity = newCapacity;
}

bool PointCloud::append(const CloudPoint& point) {
    if (full()) return false;
    if (pointCount >= capacity - 1) grow();
    points[static_cast<size_t>(pointCount)] = point;
    pointCount += 1;
    return true;
}

int PointCloud::nextRandom() {
    return static_cast<int>(random() & 0x7FFFFFFF);
}

void PointCloud::sampleMesh(Ob3Mesh& mesh, double density, double jitter) {
    clear();
    if (!mesh.allocated) return;
    mesh.sortFacesByDepth();
    const std::vector<float>& p = mesh.positions;
    for (int f : mesh.faceOrder) {
        if (exhausted()) return;
        const MeshFace& face = mesh.faces[static_cast<size_t>(f)];
        sampleTriangle(&p[static_cast<size_t>(face.i0) * 3], &p[static_cast<size_t>(face.i1) * 3],
                       &p[static_cast<size_t>(face.i2) * 3], density, jitter);
    }
}

void PointCloud::sampleTriangle(const float* p0, const float* p1, const float* p2, double density,
                                double jitter) {
    const double q0[3] = {p0[0], p0[1], p0[2]};
    const double q1[3] = {p1[0], p1[1], p1[2]};
    const double q2[3] = {p2[0], p2[1], p2[2]};
    const double l01 = distance(q0, q1), l12 = distance(q1, q2), l02 = distance(q0, q2);
    if (l01 <= 0 || l12 <= 0 || l02 <= 0) return;

    const double u = density + 0.2 * jitter * ((nextRandom() % 1000) - 500) / 500.0;
    const double dA = std::fabs(l01 - l12), dB = std::fabs(l12 - l02), dC = std::fabs(l01 - l02);
    // Two edges that meet in one corner: the pair whose lengths differ least is avoided so the
    // rows run between the most unequal sides.
    if (dC > dA && dC > dB) {
        fillBetween(q0, q1, l01, q2, q1, l12, u, jitter);  // meeting in i1
    } else if (dB > dA && dB > dC) {
        fillBetween(q0, q1, l01, q0, q2, l02, u, jitter);  // starting together in i0
    } else {
        fillBetween(q0, q2, l02, q1, q2, l12, u, jitter);  // meeting in i2
    }
}

void PointCloud::fillBetween(const double* a0, const double* a1, double la, const double* b0,
                             const double* b1, double lb, double u, double jitter) {
    const double n = (la + lb) * u / 100;
    if (n <= 0) return;
    const double step = 1 / n;
    // A row that does not advance t (an infinite or huge n) still uses up the bound.
    for (double t = step / 2; t < 1 && !exhausted(); t += step) {
        stepsLeft -= 1;
        const double f = u + jitter * ((nextRandom() % 1000) - 500) / 500.0;
        double s[3], e[3];
        lerp(a0, a1, t, s);
        lerp(b0, b1, t, e);
        fillSegment(s, e, f);
    }
}

void PointCloud::fillSegment(const double* s, const double* e, double f) {
    const double m = distance(s, e) * f / 50;
    if (m <= 0) return;
    const double step = 1 / m;
    for (double t = step / 2; t < 1; t += step) {
        if (stepsLeft <= 0) return;
        stepsLeft -= 1;
        double q[3];
        lerp(s, e, t, q);
        if (!append({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                     kWhite})) {
            return;
        }
    }
}

void PointCloud::sortByDepth() {
    for (int i = 0; i < pointCount; ++i) {
        order[static_cast<size_t>(i)] = i;
        keys[static_cast<size_t>(i)] = depthKey(points[static_cast<size_t>(i)].z);
    }
    // A stable sort by key gives the same order as an insertion sort, without its quadratic
    // worst case.
    std::stable_sort(order.begin(), order.begin() + pointCount, [this](int a, int b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
}
