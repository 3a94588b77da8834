// PointCloud: the surface of an Ob3Mesh as a cloud of points. Every triangle is filled with rows
// of points whose spacing follows a density with some randomness; the points can be put in depth
// order. Owns its point arrays, which grow by doubling and are reused from frame to frame. Pure
// logic (no GL); the main thread uses it.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

class Ob3Mesh;

struct CloudPoint {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0xFFFFFF;  // always white: the three low bytes 255, the top byte 0
};

class PointCloud {
  public:
    static constexpr int kFirstCapacity = 1000;
    static constexpr uint32_t kWhite = 0xFFFFFF;
    // The bound on one sampling's work, so that any density or jitter a slot gives (up to
    // infinite) makes a frame in bounded time. kMaxPoints: the most points a cloud holds, about
    // a quarter of a million, which its one user draws as sprites in about a second on the
    // software renderer (a window of 800 x 600 is covered many times over long before). kMaxSteps:
    // the most rows and points one sampling walks through, counting the rows that add nothing
    // (an infinite density makes rows that never advance).
    static constexpr int kMaxPoints = 1 << 18;
    static constexpr int64_t kMaxSteps = int64_t{1} << 20;

    PointCloud();
    virtual ~PointCloud() = default;

    // Empties the cloud (the arrays are kept) and gives the next sampling its full work bound.
    void clear() {
        pointCount = 0;
        stepsLeft = kMaxSteps;
    }
    // Stores `point` at pointCount; grows first when pointCount >= capacity - 1. False (nothing
    // stored) once the cloud holds kMaxPoints.
    bool append(const CloudPoint& point);
    bool full() const { return pointCount >= kMaxPoints; }
    // True once the sampling since the last clear() has used its work bound (or filled the
    // cloud): it adds nothing more.
    bool exhausted() const { return full() || stepsLeft <= 0; }
    // Fills the cloud from the mesh's current positions: sorts the mesh's faces by depth and
    // covers each face, in that order, with rows of points (density: points per 50 units along a
    // row and rows per 100 units of the two chosen edges; jitter: the spread of the density from
    // face to face and from row to row). Stops where the work bound runs out (see kMaxSteps).
    void sampleMesh(Ob3Mesh& mesh, double density, double jitter);
    // The face step of sampleMesh for one triangle (a face with an edge of length 0 adds nothing);
    // it draws on the work bound left since the last clear().
    void sampleTriangle(const float* p0, const float* p1, const float* p2, double density,
                        double jitter);
    // order = 0 .. pointCount - 1, stably sorted by ascending trunc(z x 256): far points first
    // for a camera looking down -z.
    void sortByDepth();

    // Reseeds the random source (tests use it for repeatable jitter).
    void seed(uint32_t value) { random.seed(value); }

    std::vector<int> order;          // capacity entries; the first pointCount after sortByDepth
    std::vector<CloudPoint> points;  // capacity entries; the first pointCount in use
    int pointCount = 0;
    int capacity = -1;      // -1 before the first allocation
    std::vector<int> keys;  // capacity entries: the sort keys

  private:
    // New capacity 2 x capacity, at least 1000; the points in use are kept.
    void grow();
    // A non-negative random integer, as the C library's rand() gives.
    int nextRandom();
    // Rows between edge A0->A1 (length la) and edge B0->B1 (length lb).
    void fillBetween(const double* a0, const double* a1, double la, const double* b0,
                     const double* b1, double lb, double u, double jitter);
    // Points along the segment S->E at density f.
    void fillSegment(const double* s, const double* e, double f);

    std::minstd_rand random{1};
    int64_t stepsLeft = kMaxSteps;  // rows and points the sampling may still walk through
};
