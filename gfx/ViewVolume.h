// ViewVolume: the six planes of a GL view volume taken from a clip matrix, to leave out geometry
// that cannot reach the screen before it is drawn. Pure; any thread.
#pragma once

struct ViewVolume {
    // Plane k: a x + b y + c z + d >= 0 inside, normalised so that (a, b, c) has length 1.
    double planes[6][4] = {};

    // From `clip` (column-major, as glGetFloatv returns matrices) mapping the caller's
    // coordinates to clip space, e.g. projection x model-view.
    static ViewVolume fromClip(const float clip[16]);
    // The product a x b of two column-major matrices.
    static void multiply(const float a[16], const float b[16], float out[16]);

    // True when the sphere lies wholly outside one of the planes (nothing of it can be seen).
    bool sphereOutside(double x, double y, double z, double radius) const;
};
