// Playman: clear to black or white, then the totems' ring quads through linear fog from the
// chosen camera. Main thread, render context current.
#include "effects/Playman.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "input/VideoCapture.h"

namespace {

constexpr int kTimerSlot = 10;
constexpr int kCameraSlot = 11;
constexpr int kInvertSlot = 12;
constexpr int kFovSlot = 13;

int64_t selector(const ParamSlot& slot) {
    return static_cast<int64_t>(slot.choice) + slot.count;
}

// The standard clear in grey level v: colour unless slot 3 keeps it, depth unless slot 2 does.
void clearTo(const ParamBlock& block, float v) {
    glClearColor(v, v, v, v);
    glDepthMask(GL_TRUE);
    GLbitfield mask = 0;
    if (!block.slots[3].on()) mask |= GL_COLOR_BUFFER_BIT;
    if (!block.slots[2].on()) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask) glClear(mask);
    glClearColor(0, 0, 0, 0);
}

// Perspective with depth test, depth writes and back-face culling; the live video bound (white
// untextured rings without a video capture); on black additive blending, on white none.
void beginRingState(double fov, bool white) {
    setPerspective(static_cast<float>(fov), 0.1f, 1000);
    gl.glUseProgramObjectARB(0);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    if (theVideoCapture != nullptr && theVideoCapture->texture != nullptr) {
        theVideoCapture->texture->bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (white) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
}

// Linear fog from 100 to 700 units into grey level v.
void beginFog(float v) {
    const float colour[4] = {v, v, v, v};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, 100);
    glFogf(GL_FOG_END, 700);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
}

void applyCamera(const PlaymanCamera& cam) {
    if (!cam.set) return;
    gluLookAt(cam.eye[0], cam.eye[1], cam.eye[2], cam.centre[0], cam.centre[1], cam.centre[2],
              cam.up[0], cam.up[1], cam.up[2]);
}

// Every quad of `vertices` in one draw from client arrays; leaves the arrays disabled.
void drawQuads(const std::vector<PlaymanVertex>& vertices) {
    if (vertices.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_DOUBLE, sizeof(PlaymanVertex), &vertices[0].s);
    glVertexPointer(3, GL_DOUBLE, sizeof(PlaymanVertex), &vertices[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void Playman::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[kTimerSlot].name = "timer";
    block.slots[kCameraSlot].name = "cam";
    block.slots[kInvertSlot].name = "invert";
    block.slots[kFovSlot].name = "fov";
    block.slots[kFovSlot].slider1 = 70;
}

void Playman::render(ParamBlock& block) {
    // Black or white, by the parity of the "invert" count.
    const bool white = playmanWhite(selector(block.slots[kInvertSlot]));
    const float v = white ? 1.0f : 0.0f;
    clearTo(block, v);

    const ParamSlot& fov = block.slots[kFovSlot];
    beginRingState(fov.slider1 + fov.double1, white);
    beginFog(v);
    glColor3d(1, 1, 1);

    // The camera flight and the totems at this moment of the timer.
    const double timer = block.slots[kTimerSlot].double2;
    const double t = 0.0001 * timer;
    applyCamera(playmanCamera(selector(block.slots[kCameraSlot]), t));
    const double startAngle = 0.0003 * 3.141592 * timer;
    vertices.clear();
    for (const PlaymanRing& ring : playmanRings(t)) appendRingQuads(ring, startAngle, vertices);
    drawQuads(vertices);

    glDisable(GL_FOG);
    resetState();
}
