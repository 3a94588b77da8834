// PostLayer: post-processing over what the layers below have drawn. Lays a coloured or black
// veil over the window and repeats the picture as a 7 x 6 grid of tiles; with its default slots
// it clears nothing. No state beyond the Effect base. Main thread.
#pragma once
#include "engine/Effect.h"

class PostLayer : public Effect {
  public:
    int id() const override { return 9; }
    std::string name() const override { return "PostLayer"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
};

// The veil's colour and opacity from the slots: slot 11's value is the opacity, a negative one
// giving a black veil; slots 14, 13 and 12 give red, green and blue (slot 12, named "red",
// drives blue, and slot 14, named "blue", drives red).
struct PostVeil {
    float red = 0, green = 0, blue = 0, alpha = 0;
};
PostVeil postVeil(const ParamBlock& block);
