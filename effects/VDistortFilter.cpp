// "VDistort": the copy's size for the texel size, slots 11 and 12 for "power" and "metallic"
// (their base values stay at the slot default 1.0; slot 10 is unused). Main thread.
#include "effects/VDistortFilter.h"

#include "engine/ParamBlock.h"

void VDistortFilter::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[11].name = "Power";
    block.slots[12].name = "Metallic";
}

void VDistortFilter::setUniforms(const ParamBlock& block) {
    program.setSampler("noiseTex", 0);
    program.setFloat("width", copyWidth());
    program.setFloat("height", copyHeight());
    program.setFloat("power", static_cast<float>(block.slots[11].value()));
    program.setFloat("metallic", static_cast<float>(block.slots[12].value()));
}
