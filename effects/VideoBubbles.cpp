// VideoBubbles: the live video on texture unit 0 cut by a mask on unit 1, one small quad per
// bubble placed by the chosen pattern in a 60-degree perspective. Main thread, render context
// current.
#include "effects/VideoBubbles.h"

#include <GL/gl.h>

#include <cstdlib>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

namespace {

constexpr int kCountSlot = 13;
constexpr int kMaskSlot = 16;

int cRandom() {
    return std::rand();
}

int64_t selector(const ParamSlot& slot) {
    return static_cast<int64_t>(slot.choice) + slot.count;
}

// Unit 0 shows the video as it is; unit 1 multiplies it by the mask's colour and takes the
// mask's alpha (its mode stays modulate). Leaves unit 1 active.
void bindVideoAndMask(Texture& video, Texture* mask) {
    const float white[4] = {1, 1, 1, 1};
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    video.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
    glColor4d(1, 1, 1, 1);
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    if (mask != nullptr) {
        mask->bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
}

// One bubble: a square of half side r in the plane z = 0, both units sampling the same
// coordinates (the picture upright).
void drawBubble(double r) {
    glBegin(GL_QUADS);
    const double corners[4][4] = {{-r, -r, 0, 1}, {r, -r, 1, 1}, {r, r, 1, 0}, {-r, r, 0, 0}};
    for (const auto& c : corners) {
        gl.glMultiTexCoord2dARB(GL_TEXTURE0_ARB, c[2], c[3]);
        gl.glMultiTexCoord2dARB(GL_TEXTURE1_ARB, c[2], c[3]);
        glVertex3d(c[0], c[1], 0);
    }
    glEnd();
}

// Both texture units back to plain: no texturing or coordinate generation, modulate; unit 0
// active with an identity texture matrix; lighting off; the model-view matrix current.
void endBubbleState() {
    resetState();
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

VideoBubbles::VideoBubbles() : bubbles(kBubbleCapacity) {
    for (Bubble& b : bubbles) spawnBubble(b, cRandom);
    static const char* const kMaskPaths[kBubbleMaskCount] = {
        "data/bubblemask.png", "data/bubblemask2.png", "data/bubblemask3.png",
        "data/bubblemask4.png"};
    for (int i = 0; i < kBubbleMaskCount; ++i) {
        masks[i] = loadPngTexture(kMaskPaths[i], 3);
        if (masks[i] != nullptr) masks[i]->setRepeat(false);
    }
}

void VideoBubbles::describe(ParamBlock& block) {
    describeIdentity(block);
    static const char* const kNames[7] = {"type", "size", "xmove", "num", "rotA", "rotB", "tex"};
    for (int i = 0; i < 7; ++i) block.slots[10 + i].name = kNames[i];
}

void VideoBubbles::render(ParamBlock& block) {
    standardClear(block);
    bubbleCount = bubbleCountFor(block.slots[kCountSlot].value());
    Texture* video = theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
    if (video == nullptr) {
        endBubbleState();
        return;
    }

    // A 60-degree view, flat and alpha-blended, no depth test: later bubbles lie over earlier.
    setPerspective(60, 1, 100);
    gl.glUseProgramObjectARB(0);
    setFlatState();
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    bindVideoAndMask(*video, masks[bubbleMask(selector(block.slots[kMaskSlot]))].get());

    // Every bubble of the pattern, placed from the identity model-view.
    const BubbleSettings settings = bubbleSettings(block);
    if (basicDrawing) {
        drawBubblesBasic(settings);
    } else {
        drawBubblesBatched(settings);
    }
    endBubbleState();
}

void VideoBubbles::drawBubblesBasic(const BubbleSettings& settings) {
    for (int i = 0; i < bubbleCount; ++i) {
        const BubblePlacement p = placeBubble(settings, i, bubbleCount, bubbles[i], cRandom);
        if (!p.draw) break;
        glPushMatrix();
        glRotated(p.outerTurn, 0, 0, 1);
        glTranslated(p.x, p.y, p.z);
        glRotated(p.innerTurn, 0, 0, 1);
        drawBubble(p.radius);
        glPopMatrix();
    }
}

void VideoBubbles::drawBubblesBatched(const BubbleSettings& settings) {
    static const float kCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    vertices.clear();
    for (int i = 0; i < bubbleCount; ++i) {
        const BubblePlacement p = placeBubble(settings, i, bubbleCount, bubbles[i], cRandom);
        if (!p.draw) break;
        double corners[4][3];
        bubbleCorners(p, corners);
        for (int k = 0; k < 4; ++k) {
            vertices.push_back({static_cast<float>(corners[k][0]),
                                static_cast<float>(corners[k][1]),
                                static_cast<float>(corners[k][2]), kCoords[k][0], kCoords[k][1]});
        }
    }
    if (vertices.empty()) return;
    // One draw from client arrays; both units read the same coordinates.
    const GLsizei stride = sizeof(Vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &vertices[0].x);
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        gl.glClientActiveTextureARB(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].s);
    }
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size()));
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        gl.glClientActiveTextureARB(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}
