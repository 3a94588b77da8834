// Morph steps of Particles and Robot. Pure logic.
#include "effects/MeshMorphLogic.h"

#include <cmath>
#include <cstdlib>

// The limits sit just under the int64 maximum (about 9.223e18), so the cast below never sees an
// out-of-range value.
int64_t truncClock(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9.2e18) return INT64_C(9200000000000000000);
    if (x <= -9.2e18) return -INT64_C(9200000000000000000);
    return static_cast<int64_t>(x);
}

MorphStep particlesMorph(double clock) {
    // For example, clock 12345 gives ms 2469 and second 2, hence frames 3 and 4 with t 0.469.
    const int64_t ms = truncClock(clock * 0.2);
    const int64_t second = ms / 1000;
    MorphStep s;
    s.frameA = static_cast<int>(second % 10 + 1);
    s.frameB = static_cast<int>((second + 1) % 10 + 1);
    s.t = static_cast<double>(ms % 1000) / 1000;
    return s;
}

int particlesSprite(int choice) {
    // Working in long long keeps llabs from overflowing on the most negative int.
    return static_cast<int>(std::llabs(static_cast<long long>(choice)) % 5);
}

int robotSelector(int choice, int count, int n) {
    const long long sum = static_cast<long long>(choice) + count;
    return static_cast<int>(std::llabs(sum) % n);
}

MorphStep robotMorph(double clock, int range) {
    // For example, clock 1700 gives ms 3400, k 3 and t 0.4. Range 0 then gives frameA 3 % 4 + 1 =
    // 4 and frameB 0 + 1 = 1, so the range wraps around.
    const int64_t ms = truncClock(clock * 2);
    const int64_t k = ms / 1000;
    MorphStep s;
    s.t = static_cast<double>(ms % 1000) / 1000;
    // first frame, number of frames in the range; the remainders keep the sign of k.
    int64_t first = 0, length = 1;
    switch (range) {
        case 0:
            first = 1, length = 4;
            break;
        case 1:
            first = 5, length = 2;
            break;
        case 2:
            first = 7, length = 8;
            break;
        case 3:
            first = 0, length = 15;
            break;
        case 4:
            first = 0, length = 0;
            break;
        default:
            first = 0, length = 5;
            break;
    }
    // Range 4 holds frame 0 and also keeps the modulo below from dividing by zero.
    if (length == 0) {
        s.frameA = s.frameB = 0;
    } else {
        s.frameA = static_cast<int>(k % length + first);
        s.frameB = static_cast<int>((k + 1) % length + first);
    }
    return s;
}

int wrapMorphFrame(int frame, int frameCount) {
    if (frameCount <= 0) return 0;
    // The remainder keeps the sign of frame; for example, -1 with 5 frames gives -1, which becomes
    // 4.
    const int r = frame % frameCount;
    return r < 0 ? r + frameCount : r;
}
