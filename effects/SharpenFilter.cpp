// "Sharpen": its uniforms carry only the size of the screen copy (for the texel size). Main thread.
#include "effects/SharpenFilter.h"

#include "engine/ParamBlock.h"

void SharpenFilter::describe(ParamBlock& block) {
    describeIdentity(block);
}

void SharpenFilter::setUniforms(const ParamBlock&) {
    program.setSampler("noiseTex", 0);
    program.setFloat("width", copyWidth());
    program.setFloat("height", copyHeight());
}
