// Generaatio: a branching structure grown in 3D, each segment drawn as a glowing feather of four
// quad strips, with a camera that follows the newest tip. Owns its growth simulation and camera
// (effects/GeneraatioGrowth.h); no assets. Main thread.
#pragma once
#include "effects/GeneraatioGrowth.h"
#include "engine/Effect.h"

class Generaatio : public Effect {
  public:
    int id() const override { return 7; }
    std::string name() const override { return "Generaatio"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    // Draws segments begin..end-1 as feathers, in the scene state render() sets up.
    void drawSegments(int begin, int end);

    GeneraatioGrowth growth;
    GeneraatioCamera camera;

  private:
    // Segment k as four quad strips turned 45 degrees apart about its axis, in immediate mode
    // (measured faster on the software renderer than vertex arrays for this changing geometry).
    void drawFeather(int k);
};
