// The contrast and sharpen modes of the "linedist" toggle. Main thread, render context current.
#include "gfx/ContrastSharpenPass.h"

#include <algorithm>
#include <string>

#include "gl/GlslHelpers.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/PassPrograms.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"

namespace {

constexpr int kCopyTexture = 24;
constexpr int kMaxIterations = 5;
constexpr double kCopySize = ScreenTextures::kCopySize;

// The flat 2D state over w x h with blending on, colour white.
void setBlendState(int w, int h) {
    setFlat2D(w, h);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

// The screen copy back onto itself: (0, h / 1024) at the top-left corner to (w / 1024, 0) at the
// bottom-right.
void drawCopyOverScreen(int w, int h) {
    const double s = w / kCopySize, t = h / kCopySize;
    glBegin(GL_QUADS);
    glTexCoord2d(0, t);
    glVertex2d(0, 0);
    glTexCoord2d(s, t);
    glVertex2d(w, 0);
    glTexCoord2d(s, 0);
    glVertex2d(w, h);
    glTexCoord2d(0, 0);
    glVertex2d(0, h);
    glEnd();
}

// ---- Single-draw form -------------------------------------------------------------------------
// All iterations act on each pixel alone (the copy is the screen itself), so one shader can run
// them in a row over one copy. It rounds to 8 bits wherever the blended form stores a result.
// Only the last iteration can blend the copy back (every earlier one has d < 0), so the shader
// runs n - 1 plain iterations and a last one with the blend-back opacity; a program is built for
// each n.

const char* kVertexShader = R"(#version 110
void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

const char* kFragmentShader = R"(
uniform sampler2D copy;
uniform float lastOpacity;

vec3 stored(vec3 x) { return floor(clamp(x, 0.0, 1.0) * 255.0 + 0.5) / 255.0; }

// The picture added to itself, then the copy times that added twice (the two blended quads).
vec3 boosted(vec3 c) {
    return min(2.0 * stored(c * min(c + c, 1.0)), 1.0);
}

void main() {
    vec3 c = texture2D(copy, gl_TexCoord[0].st).rgb;
    for (int i = 1; i < ITERATIONS; ++i) c = boosted(c);
    float a = floor(lastOpacity * 255.0 + 0.5) / 255.0;
    gl_FragColor = vec4(min(stored(c * a) + stored(boosted(c) * (1.0 - a)), 1.0), 1.0);
}
)";

// Built once per iteration count for the render context (which lives as long as the process);
// 0 when it cannot be built, and then the blended form runs.
GLhandleARB buildContrastProgram(int iterations) {
    const std::string fragment =
        "#version 110\n#define ITERATIONS " + std::to_string(iterations) + "\n" + kFragmentShader;
    return buildPassProgram(kVertexShader, fragment);
}

GLhandleARB contrastProgram(int iterations) {
    static bool tried[kMaxIterations + 1] = {};
    static GLhandleARB programs[kMaxIterations + 1] = {};
    if (iterations < 1 || iterations > kMaxIterations) return 0;
    if (!tried[iterations]) {
        tried[iterations] = true;
        programs[iterations] = buildContrastProgram(iterations);
    }
    return programs[iterations];
}

// One copy of the screen and one draw through the contrast shader; false where the shader is
// not available. The copy is read at its texel centres only, so it is read unfiltered (the same
// pixels for less work) and set back to its own filtering afterwards.
bool contrastPassFast(const ContrastPlan& plan) {
    const GLhandleARB program = contrastProgram(plan.iterations);
    Texture* copy = screenTexture(kCopyTexture);
    if (program == 0 || copy == nullptr) return false;
    const int w = screenWidth(), h = screenHeight();
    // GL clamps the blend-back opacity to 0..1; a value that is not a number blends nothing.
    const double last = plan.firstOpacity + (plan.iterations - 1);
    const float lastOpacity = last > 0 ? static_cast<float>(std::min(last, 1.0)) : 0.0f;
    captureScreen(kCopyTexture);
    const bool linear = copy->linear;
    copy->linear = false;
    copy->applyParameters();
    setBlendState(w, h);
    glDisable(GL_BLEND);
    gl.glUseProgramObjectARB(program);
    gl.glUniform1iARB(gl.glGetUniformLocationARB(program, "copy"), 0);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(program, "lastOpacity"), lastOpacity);
    drawCopyOverScreen(w, h);
    gl.glUseProgramObjectARB(0);
    copy->linear = linear;
    copy->applyParameters();
    return true;
}

}  // namespace

ContrastPlan contrastPlan(const ParamSlot& slot) {
    const double v = slot.slider1 + slot.slider2 * slot.double1 / 100;
    ContrastPlan plan;
    plan.firstOpacity = std::max(1 - v, -4.0);
    // d runs -4, -3, ..., so the iterations are the steps until it is no longer below 1. A value
    // that is not a number gives one iteration, as a loop that tests d < 1 afterwards would.
    plan.iterations = 1;
    for (double d = plan.firstOpacity + 1; d < 1 && plan.iterations < kMaxIterations; d += 1) {
        ++plan.iterations;
    }
    return plan;
}

void contrastPassBasic(const ContrastPlan& plan) {
    const int w = screenWidth(), h = screenHeight();
    double d = plan.firstOpacity;
    for (int i = 0; i < plan.iterations; ++i, d += 1) {
        captureScreen(kCopyTexture);
        Texture* copy = screenTexture(kCopyTexture);
        if (copy != nullptr) copy->bind();
        setBlendState(w, h);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // The picture added to itself, then twice the product of the copy and that.
        glBlendFunc(GL_ONE, GL_ONE);
        drawCopyOverScreen(w, h);
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        drawCopyOverScreen(w, h);
        // The copy blended back with opacity d; GL clamps the opacity to 0..1, so an iteration
        // with d <= 0 draws nothing here and the draw is skipped.
        if (d > 0) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(1, 1, 1, static_cast<float>(std::min(d, 1.0)));
            drawCopyOverScreen(w, h);
        }
    }
}

void contrastSharpenPass(ParamSlot& slot) {
    if (slot.choice == 1) {
        slot.name = "contrast";
        const ContrastPlan plan = contrastPlan(slot);
        if (!contrastPassFast(plan)) contrastPassBasic(plan);
    } else if (slot.choice == 2) {
        slot.name = "sharpen";
        const EngineContext& engine = engineContext();
        Effect* sharpen = engine.registry != nullptr ? engine.registry->sharpenFilter : nullptr;
        if (sharpen != nullptr) {
            // The filter has no parameters: a scratch block serves its render.
            ParamBlock scratch;
            sharpen->render(scratch);
        }
    }
    resetState();
}
