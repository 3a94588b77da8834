// The growth simulation and camera of Generaatio: segment growth, spawning near the tip, the
// live window and its compaction, the smoothed camera target. No GL; main thread.
#include "effects/GeneraatioGrowth.h"

#include <cmath>

namespace {

double length(const GrowthVec& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// `v` made unit length; a zero vector becomes (1, 0, 0).
GrowthVec normalised(const GrowthVec& v) {
    const double l = length(v);
    if (l == 0) return {1, 0, 0};
    return {v.x / l, v.y / l, v.z / l};
}

// A random number in [-1, 1) in steps of 1/500.
double randomSpread(int (*random)()) {
    return random() % 1000 / 500.0 - 1;
}

}  // namespace

GeneraatioGrowth::GeneraatioGrowth() {
    GrowthSegment& root = segments[0];
    root.direction = {0, 1, 0};
    root.birth = 1000;
    root.fullLength = 50;
}

GeneraatioGrowth::Walk GeneraatioGrowth::walk(double step) {
    growthClock += step;
    Walk result;
    result.begin = first;
    int k = first;
    // `last` grows while the walk spawns; new segments are walked in the same frame.
    for (; k <= last; ++k) {
        if (!grow(k)) break;
    }
    result.end = k;
    result.complete = k > last;
    return result;
}

bool GeneraatioGrowth::grow(int k) {
    GrowthSegment& s = segments[k];
    const double age = growthClock - s.birth;
    if (age < 0) return false;
    if (age < kGrowTime) {
        s.length = age * s.fullLength / kGrowTime;
        return true;
    }
    s.length = s.fullLength;
    if (s.children < 3 && s.lastSpawn + 200 < growthClock && last < kCapacity - 1) {
        const GrowthVec& tipPosition = segments[tip].position;
        const GrowthVec offset{s.position.x - tipPosition.x, s.position.y - tipPosition.y,
                               s.position.z - tipPosition.z};
        const double dist = length(offset);
        if (k == tip || (25 < dist && dist < 120 && random() % 100 < 5)) spawnChild(k);
    }
    return true;
}

void GeneraatioGrowth::spawnChild(int k) {
    GrowthSegment& parent = segments[k];
    parent.children += 1;
    parent.lastSpawn = growthClock;
    last += 1;
    GrowthSegment& child = segments[last];
    const double dx = randomSpread(random);
    const double dy = randomSpread(random);
    const double dz = randomSpread(random);
    child.direction = normalised({parent.direction.x + 0.5 * dx, parent.direction.y + 0.5 * dy,
                                  parent.direction.z + 0.5 * dz});
    // Branches away from the tip stay a little shorter.
    double r = random() % 10000 / 10000.0;
    if (k != tip) r *= 0.85;
    child.fullLength = 10 + 50 * r * r * r * r;
    child.birth = growthClock;
    const double reach = parent.length * 0.9;
    child.position = {parent.position.x + parent.direction.x * reach,
                      parent.position.y + parent.direction.y * reach,
                      parent.position.z + parent.direction.z * reach};
    child.length = 0;
    child.children = 0;
    child.lastSpawn = 0;
    if (k == tip && parent.children == 1) tip = last;
}

void GeneraatioGrowth::finishWalk(const Walk& walk) {
    if (!walk.complete) return;
    first = last - kLiveWindow;
    if (first < 0) first = 0;
    if (first > tip) first = tip;
    if (last >= kCapacity - 2) {
        for (int k = first; k <= last; ++k) segments[k - first] = segments[k];
        last -= first;
        tip -= first;
        first = 0;
    }
}

GrowthVec GeneraatioGrowth::tipEnd() const {
    const GrowthSegment& s = segments[tip];
    const double reach = s.length * 0.9;
    return {s.position.x + s.direction.x * reach, s.position.y + s.direction.y * reach,
            s.position.z + s.direction.z * reach};
}

void GeneraatioCamera::update(double a, const GrowthVec& tipEnd, int (*random)()) {
    double d = a - targetTime;
    if (d > kRetarget || d < 0) {
        targetFrom = targetTo;
        const double rx = random() % 40 - 20;
        const double ry = random() % 40 - 20;
        const double rz = random() % 40 - 20;
        targetTo = {tipEnd.x + rx, tipEnd.y + ry, tipEnd.z + rz};
        d = 0;
        targetTime = a;
    }
    // The raw target slides from targetFrom to targetTo; the camera eases 1/16 of the way there.
    auto ease = [&](double current, double from, double to) {
        return (15 * current + ((kRetarget - d) * from + d * to) / kRetarget) / 16;
    };
    target = {ease(target.x, targetFrom.x, targetTo.x), ease(target.y, targetFrom.y, targetTo.y),
              ease(target.z, targetFrom.z, targetTo.z)};

    const double t = 0.3 * a;
    const GrowthVec turn{std::sin(0.0002341 * t) * std::cos(0.0005151 * t), std::cos(0.0007231 * t),
                         std::sin(-0.0004317 * t)};
    const double l = length(turn);
    direction = l != 0 ? GrowthVec{turn.x / l, turn.y / l, turn.z / l} : turn;
}

GrowthVec GeneraatioCamera::eye() const {
    return {target.x + kDistance * direction.x, target.y + kDistance * direction.y,
            target.z + kDistance * direction.z};
}

GrowthVec featherSide(const GrowthVec& d) {
    return normalised({d.y + d.z, d.x + d.z, d.x + d.y});
}

void segmentColour(int k, double birth, float rgb[3]) {
    // The birth spreads the grey over (0.8 .. 1.03) x 0.2. The remainder of the truncated value,
    // taken in floating point (exact) so that late births cannot overflow an integer.
    const double spread = std::fmod(std::trunc(birth * 137), 47);
    const float c = static_cast<float>((spread / 200.0 + 0.8) * 0.2);
    if (k % 10 == 5) {
        rgb[0] = 2 * c;
        rgb[1] = 0;
        rgb[2] = 0;
    } else {
        rgb[0] = rgb[1] = rgb[2] = c;
    }
}
