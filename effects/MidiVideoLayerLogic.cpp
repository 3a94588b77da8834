// MidiVideoLayer's note spread, strength and quad layout. Pure logic, main thread.
#include "effects/MidiVideoLayerLogic.h"

#include <cmath>

double midiNoteSpread(int note) {
    return (note - 63.5) / 63.5;
}

double midiNoteStrength(double blendReading, float velocity) {
    return blendReading * velocity;
}

VideoLayerQuads midiNoteQuads(const VideoLayerPicture& picture, int note, double moveX,
                              double moveY, VideoLayerShake shake, bool doubled) {
    const double hw = picture.halfWidth;
    double hh = picture.halfHeight;
    const double x0 = std::trunc(moveX * hw * shake.jx * (note - 63.5) / 63.5 + picture.x0);
    double y0 = std::trunc(0 - moveY * hh * shake.jy);

    VideoLayerQuads out;
    auto add = [&] { out.quads[out.count++] = {x0 - hw, y0 - hh, x0 + hw, y0 + hh}; };
    if (doubled) {
        // Two half-height copies, the second starting at the middle of the first.
        hh = hh / 2;
        add();
        y0 = std::trunc(y0 + hh);
    }
    add();
    return out;
}
