// NullEffect: an effect that draws nothing at all, not even the standard clear; a layer showing
// it leaves the picture untouched. Catalogue effect, not in the show's registry. Main thread.
#pragma once
#include "engine/Effect.h"

class NullEffect : public Effect {
  public:
    int id() const override { return 28; }
    std::string name() const override { return "NullEffect"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
};
