// ViewVolume: planes w + x, w - x, w + y, w - y, w + z, w - z of a clip matrix. Pure.
#include "gfx/ViewVolume.h"

#include <cmath>

ViewVolume ViewVolume::fromClip(const float clip[16]) {
    auto row = [clip](int r, int c) { return static_cast<double>(clip[c * 4 + r]); };
    ViewVolume v;
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 4; ++c) {
            v.planes[2 * k][c] = row(3, c) + row(k, c);
            v.planes[2 * k + 1][c] = row(3, c) - row(k, c);
        }
    }
    for (double* p : v.planes) {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length == 0) {  // a degenerate plane rules nothing out
            p[3] = 1;
            continue;
        }
        for (int c = 0; c < 4; ++c) p[c] /= length;
    }
    return v;
}

void ViewVolume::multiply(const float a[16], const float b[16], float out[16]) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[k * 4 + r]) * b[c * 4 + k];
            out[c * 4 + r] = static_cast<float>(sum);
        }
    }
}

bool ViewVolume::sphereOutside(double x, double y, double z, double radius) const {
    for (const double* p : planes) {
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < -radius) return true;
    }
    return false;
}
