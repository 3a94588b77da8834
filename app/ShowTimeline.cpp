// The show timeline. Integer division and remainder truncate toward zero, as C++ does, so the
// fifth row yields preset -2 for t in 25500..26000.
#include "app/ShowTimeline.h"

ShowPick showTimeline(int32_t t) {
    if (t < 1100) return {0, 0};
    if (t < 12000) return {0, 1};
    if (t < 20500) return {3, 8};
    if (t < 25500) return {0, 2};
    if (t < 39500) return {5, ((t - 32000) / 3000) % 4};
    if (t < 39800) return {0, 1};
    if (t < 40250) return {7, 1};
    if (t < 42500) return {4, 3};
    if (t < 43000) return {5, 2};
    if (t < 48000) return {3, 3};
    if (t < 58000) return {0, 1};
    if (t > 65000 && t < 70000) return {2, (t - 65000) / 1000};
    return {((t / 10000) % 2) * 3, (t / 1650) % 8};
}
