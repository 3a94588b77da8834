// Every entry of the catalogue registry leaves the GL state as a later effect may assume it: the
// state resetState() promises, and GL's own start values for everything no effect sets before
// drawing (the lighting material, the texture environment and matrix, texture generation, fog).
// Each entry draws a few frames, then a probe draws a lit quad, a textured quad and a plain
// one; its picture must match the probe drawn on the fresh state.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "effects/CatalogueRegistry.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "engine/ShowEffects.h"
#include "gfx/LayerToggles.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "tests/support/TestFiles.h"

namespace {

// A 2 x 2 texture of four colours, drawn without filtering.
GLuint makeProbeTexture() {
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255,
                                      0, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void quad(double x0, double y0, double x1, double y1) {
    glBegin(GL_QUADS);
    glNormal3d(0, 0, 1);
    glTexCoord2d(0, 0);
    glVertex3d(x0, y0, -10);
    glTexCoord2d(1, 0);
    glVertex3d(x1, y0, -10);
    glTexCoord2d(1, 1);
    glVertex3d(x1, y1, -10);
    glTexCoord2d(0, 1);
    glVertex3d(x0, y1, -10);
    glEnd();
}

// What a lit, textured or plain effect sets before it draws, and no more: resetState(), its
// projection, blending off, and, for the lit quad, light 0 as Arrows sets it.
ScreenPixels drawProbe(GLuint texture) {
    glViewport(0, 0, kW, kH);
    clearScreen(0, 0, 0);
    resetState();
    setPerspective(60, 1, 100);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);

    static const float kAmbient[4] = {0.3f, 0.3f, 0.3f, 1};
    static const float kWhite[4] = {1, 1, 1, 1};
    static const float kPosition[4] = {0, 0, 1, 0};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kWhite);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kWhite);
    glLightfv(GL_LIGHT0, GL_POSITION, kPosition);
    quad(-6, -3, -2.2, 3);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    quad(-1.9, -3, 1.9, 3);
    resetState();

    glColor4f(0.2f, 0.6f, 0.9f, 1);
    quad(2.2, -3, 6, 3);
    resetState();
    return readScreen();
}

}  // namespace

TEST(CatalogueState, EveryEntryLeavesTheStateALaterEffectAssumes) {
    useScreenTextures();
    const GLuint texture = makeProbeTexture();
    const ScreenPixels fresh = drawProbe(texture);
    snapshot("state-probe-fresh");
    // The probe shows all three quads.
    EXPECT_GT(fresh.at(160, 300).r, 100);                      // lit: grey
    EXPECT_GT(fresh.at(400, 300).r + fresh.at(400, 300).g, 200);  // textured
    EXPECT_GT(fresh.at(640, 300).b, 200);                      // plain: blue

    const std::filesystem::path previousDir = std::filesystem::current_path();
    std::filesystem::current_path(TORK_RUNTIME_DIR);
    loaderJobsReady = false;
    EffectRegistry registry;
    addCatalogueEffects(registry);
    ASSERT_EQ(registry.count, kCatalogueEffectCount);
    ModSourceTable sources;
    ScreenLayerPasses passes;
    EngineContext context;
    context.registry = &registry;
    context.sources = &sources;
    context.passes = &passes;
    EngineContext* previousEngine = theEngine;
    theEngine = &context;
    loaderJobsReady = true;
    waitForLoaderJobs();

    for (int i = 0; i < registry.count; ++i) {
        Effect* effect = registry.entries[i];
        if (effect == nullptr) continue;
        SCOPED_TRACE(testing::Message() << i << " " << effect->name());
        ParamBlock block;
        effect->describe(block);
        sources.values[kSourceTime] = 1;
        // Three frames; an effect that loads while it runs (FractalZoom) gets its set in
        // between and draws it.
        for (int frame = 0; frame < 3; ++frame) {
            block.evaluate(1000 + 40 * frame);
            effect->render(block);
            if (frame == 0) waitForLoaderJobs();
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const ScreenPixels after = drawProbe(texture);
        snapshot("state-probe-after-" + std::to_string(i));
        EXPECT_LE(maxColourDifference(fresh, after), 2)
            << effect->name() << " leaves state that changes the probe";
    }

    finishLoaderJobs();
    theEngine = previousEngine;
    glDeleteTextures(1, &texture);
    std::filesystem::current_path(previousDir);
}
