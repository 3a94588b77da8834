// Particles: morph the figure, sample its surface into a depth-sorted point cloud and draw a
// blended sprite at every point. Main thread, render context current.
#include "effects/Particles.h"

#include <cstdio>

#include "effects/MeshMorphLogic.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"

Particles::Particles() {
    // Builds each sprite path from its index, 0 to 4; a sprite that fails to load stays null, and
    // render then draws untextured quads.
    for (int k = 0; k < kSpriteCount; ++k) {
        char path[64];
        std::snprintf(path, sizeof path, "data/particles/%d.png", k);
        sprites[k] = loadPngTexture(path, 3);
    }
    mesh.loadLwd(kMeshPath);
}

void Particles::describe(ParamBlock& block) {
    describeIdentity(block);
    const char* names[10] = {"timer", "texture", "blend", "",      "x",
                             "y",     "x2",      "y2",    "press", "draw"};
    // names[i] goes to slot 10 + i, so render reads "timer" at 10, "texture" at 11, "press" at 18
    // and "draw" at 19.
    for (int i = 0; i < 10; ++i) block.slots[10 + i].name = names[i];
}

void Particles::render(ParamBlock& block) {
    setPerspective(60, 10, 30000);
    standardClear(block);
    // Returns after the clear, so an unloaded figure still leaves a cleared window.
    if (!mesh.allocated) return;
    glColor4f(1, 1, 1, 1);
    glTranslatef(0, 0, -1000);

    // The figure's pose of this moment.
    const MorphStep step = particlesMorph(block.slots[10].double2);
    mesh.morph(wrapMorphFrame(step.frameA, mesh.frameCount),
               wrapMorphFrame(step.frameB, mesh.frameCount), step.t);

    // Its surface as points, far to near.
    const ParamSlot& draw = block.slots[19];
    // The "draw" slot's two sliders, scaled by 0.3 and 0.1, set the sampling; the sort must follow
    // so the sprites go far to near.
    cloud.sampleMesh(mesh, draw.slider1 * 0.3, draw.slider2 * 0.1);
    cloud.sortByDepth();

    // Blended sprites without depth.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Texture* sprite = sprites[particlesSprite(block.slots[11].choice)].get();
    if (sprite != nullptr) {
        sprite->bind();
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glColor4f(1, 1, 1, 1);
    // The half size is 60 times the "press" slider: 0.5 gives 30 units, a 60-unit square per
    // point.
    drawSprites(static_cast<float>(60 * block.slots[18].slider1));
    resetState();
}

void Particles::drawSprites(float h) {
    const int n = cloud.pointCount;
    if (n == 0) return;
    // Five floats per corner, four corners per point: 1000 points need 20000 floats; the vector
    // keeps its storage between frames.
    quadVertices.resize(static_cast<size_t>(n) * 4 * 5);
    float* v = quadVertices.data();
    const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
    for (int i = 0; i < n; ++i) {
        const CloudPoint& p =
            cloud.points[static_cast<size_t>(cloud.order[static_cast<size_t>(i)])];
        for (const float* c : corners) {
            *v++ = c[2];
            *v++ = c[3];
            *v++ = p.x + c[0] * h;
            *v++ = p.y + c[1] * h;
            *v++ = p.z;
        }
    }
    // glInterleavedArrays enables the vertex and texture-coordinate arrays itself, so both are
    // disabled after the draw.
    glInterleavedArrays(GL_T2F_V3F, 0, quadVertices.data());
    glDrawArrays(GL_QUADS, 0, n * 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
