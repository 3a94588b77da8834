// DistLayer: the picture of the lower layers cut into sixteen horizontal bands that are pasted
// back, flipped, at drifting heights and thicknesses, optionally with thin black borders.
// Stateless; uses screen texture 24. Main thread.
#pragma once
#include "engine/Effect.h"

class DistLayer : public Effect {
  public:
    int id() const override { return 16; }
    std::string name() const override { return "DistLayer"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
};

// One band of the copy: taken from source offset `source`, pasted at screen position `top`
// (both in screen units 0..1 from the top), `height` high, at grey `grey`.
struct DistBand {
    double source = 0;
    double top = 0;
    double height = 0;
    float grey = 1;
};

// Band i (0..15) for the integrals t10, t11 and t12 of slots 10, 11 and 12.
DistBand distBand(int i, double t10, double t11, double t12);
