// Lotjuke: a square tube of 100 segments receding into the screen, bent sideways by the audio
// levels and waved up and down over time. Owns nothing; reads the audio analyser's state through
// the engine context. Main thread.
#pragma once
#include <string>

#include "engine/Effect.h"

class ParamBlock;

// The tube's set-up of a block: id and name, slots 10-17 "?", 18 "input", 19 "dist", slot 15's
// choice 10. Applied by describe, and by render to a block that was not set up for it.
void setUpLotjukeBlock(ParamBlock& block, int id, const std::string& name);

class Lotjuke : public Effect {
  public:
    int id() const override { return 6; }
    std::string name() const override { return "Lotjuke"; }
    // Sets the block up on first use, then draws the tube with depth test, writes and culling on
    // and flat grey quads; the state is left so.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
};
