// Generaatio: a branching structure grown in 3D, each segment drawn as a glowing feather of four
// quad strips, with a camera that follows the newest tip. Owns its growth simulation and camera
// (effects/GeneraatioGrowth.h); no assets. Main thread.
#pragma once
#include <vector>

#include "effects/GeneraatioGrowth.h"
#include "engine/Effect.h"

class Generaatio : public Effect {
  public:
    int id() const override { return 7; }
    std::string name() const override { return "Generaatio"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    // Draws segments begin..end-1 as feathers, in the scene state render() sets up: every strip
    // of every feather turned on the CPU and sent as vertex arrays, a few thousand vertices a
    // draw.
    void drawSegments(int begin, int end);
    // The same feathers, strip by strip in immediate mode with each strip's turn on the
    // model-view matrix: the straightforward form the fast one is compared with.
    void drawSegmentsBasic(int begin, int end);

    GeneraatioGrowth growth;
    GeneraatioCamera camera;
    // Draws with drawSegmentsBasic instead (for comparing the two forms).
    bool straightforward = false;
    // The fast form draws the straight first half of each strip (full width along a straight
    // axis) as one quad instead of a section at a time: the same shape, its edges rounded apart
    // by a hair at a few pixels. Off: every section, as the straightforward form draws them.
    bool mergeStraightSections = true;

  private:
    // Segment k as four quad strips turned 45 degrees apart about its axis, in immediate mode.
    void drawFeather(int k);
    // Appends segment k's four strips to the arrays below, joined into one triangle strip.
    void addFeather(int k);

    // One draw's feathers: positions and colours; kept between frames so their storage is
    // reused.
    std::vector<float> positions;
    std::vector<float> colours;
};
