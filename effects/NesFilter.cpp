// "NES": slots 10 and 11 drive "val" and "palette". Main thread.
#include "effects/NesFilter.h"

#include "engine/ParamBlock.h"

// Sets the slider defaults: "val" starts at 0.5 and "palette" at 0.
void NesFilter::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[10].name = "val";
    block.slots[10].slider1 = 0.5;
    block.slots[11].name = "palette";
    block.slots[11].slider1 = 0.0;
}

void NesFilter::setUniforms(const ParamBlock& block) {
    program.setSampler("texture", 0);
    // Each frame the live slot readings go to the shader narrowed to float, with "texture" on unit
    // 0.
    program.setFloat("val", static_cast<float>(block.slots[10].value()));
    program.setFloat("palette", static_cast<float>(block.slots[11].value()));
}
