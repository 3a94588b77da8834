// Equalizer: an audio spectrum display, one textured bar per analyser band drawn in perspective
// over a background picture, each as high as its band's level or, switched on, as its level
// relative to a slowly falling peak. Owns its seven pictures, loaded in the constructor. Main
// thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "effects/EqualizerLogic.h"
#include "engine/Effect.h"
#include "gfx/Texture.h"

class Equalizer : public Effect {
  public:
    // Loads the pictures (render context current); a missing picture draws nothing in its place.
    Equalizer();

    int id() const override { return 23; }
    std::string name() const override { return "Equalizer"; }
    // Ends with resetState(), blending left on.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    std::unique_ptr<Texture> barTextures[kEqualizerPictureCount];  // "data/eq1.png" .. eq6
    std::unique_ptr<Texture> background;                           // "data/eqbg.png"
    std::vector<float> peaks;  // one per band; empty until the first render
};
