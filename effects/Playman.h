// Playman: a lattice of 48 rotating totems, stacks of six rings each textured with the live
// video, seen through fog by one of three camera flights. On black the rings add up as light; on
// white (an odd "invert" count) they are drawn opaque and the fog fades them into white. Owns no
// assets: it draws the live video texture. Main thread.
#pragma once
#include <string>
#include <vector>

#include "effects/PlaymanLogic.h"
#include "engine/Effect.h"

class Playman : public Effect {
  public:
    int id() const override { return 25; }
    std::string name() const override { return "Playman"; }
    // Ends with fog off and resetState(); on black, additive blending stays on.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

  private:
    std::vector<PlaymanVertex> vertices;  // this frame's ring quads, kept to reuse the storage
};
