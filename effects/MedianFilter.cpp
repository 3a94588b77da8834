// "GLSL Median": slot 10's value / 100 is the radius in texture coordinates, the same in both
// directions. Main thread.
#include "effects/MedianFilter.h"

#include "engine/ParamBlock.h"

void MedianFilter::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[10].name = "Radius";
    block.slots[10].slider1 = 1.0;
}

void MedianFilter::setUniforms(const ParamBlock& block) {
    const float radius = static_cast<float>(block.slots[10].value() * 0.01);
    program.setSampler("texture", 0);
    program.setFloat("radiusx", radius);
    program.setFloat("radiusy", radius);
}
