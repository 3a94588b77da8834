// "Achroma": slots 10..12 drive "bri", "intensity" and "fade"; "xmul" and "ymul" map the texture
// coordinates of the default 800 x 600 window onto 0..1. Main thread.
#include "effects/AchromaFilter.h"

#include "engine/ParamBlock.h"

void AchromaFilter::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[10].name = "brightness";
    block.slots[10].slider1 = 0.5;
    block.slots[11].name = "intensity";
    block.slots[11].slider1 = 3.0;
    block.slots[12].name = "fade";
    block.slots[12].slider1 = 0.65;
}

void AchromaFilter::setUniforms(const ParamBlock& block) {
    program.setSampler("texture", 0);
    program.setFloat("bri", static_cast<float>(block.slots[10].value()));
    program.setFloat("intensity", static_cast<float>(block.slots[11].value()));
    program.setFloat("fade", static_cast<float>(block.slots[12].value()));
    program.setFloat("xmul", 800 / copyWidth());
    program.setFloat("ymul", 600 / copyHeight());
}
