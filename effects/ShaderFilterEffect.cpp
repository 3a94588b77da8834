// The filter pass shared by the GLSL filter effects. Main thread, render context current.
#include "effects/ShaderFilterEffect.h"

#include "gl/GlslHelpers.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"

namespace {

constexpr int kCopyTexture = 24;

// Switches the copy's filtering (leaves it bound).
void setLinear(Texture& copy, bool linear) {
    copy.linear = linear;
    copy.applyParameters();
}

}  // namespace

void ShaderFilterEffect::render(ParamBlock& block) {
    // 1. The program is built once, on the first frame the filter is drawn.
    if (!program.built()) program.build(kVertexShader, fragmentShader());
    resetState();

    // 2. Copy the picture so far and filter it back over the whole window.
    captureScreen(kCopyTexture);
    Texture* copy = screenTexture(kCopyTexture);
    if (copy != nullptr) copy->bind();
    program.use();
    setUniforms(block);
    if (copy != nullptr) bindTextureUnit(copy->glName, 0, GL_TEXTURE_2D);
    const bool nearest = copy != nullptr && copy->linear && sampleNearest();
    if (nearest) setLinear(*copy, false);
    drawScreenCopy(1.0f, screenWidth(), screenHeight(), copy);

    gl.glUseProgramObjectARB(0);
    if (nearest) setLinear(*copy, true);
    resetState();
}

float ShaderFilterEffect::copyWidth() {
    const Texture* copy = screenTexture(kCopyTexture);
    return static_cast<float>(copy != nullptr ? copy->width : ScreenTextures::kCopySize);
}

float ShaderFilterEffect::copyHeight() {
    const Texture* copy = screenTexture(kCopyTexture);
    return static_cast<float>(copy != nullptr ? copy->height : ScreenTextures::kCopySize);
}
