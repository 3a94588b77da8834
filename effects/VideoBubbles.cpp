// VideoBubbles: the live video on texture unit 0 cut by a mask on unit 1, one small quad per
// bubble placed by the chosen pattern in a 60-degree perspective. Main thread, render context
// current.
#include "effects/VideoBubbles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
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

// The mask level GL_LINEAR_MIPMAP_NEAREST reads for a bubble at `corners` (view coordinates,
// the square facing the viewer) in the 60-degree view of a window `height` pixels high: the
// longer of the mask-texel steps per pixel along x and along y, log2 rounded to the nearest level
// (halves down), 0 .. levels - 1.
int bubbleMaskLevel(const double corners[4][3], int height, int maskSize, int levels) {
    const double z = -(corners[0][2] + corners[2][2]) / 2;
    if (z <= 0) return 0;
    const double k = height / 2.0 / (std::tan(3.14159265358979323846 / 6) * z);
    // Pixels per unit step of s (corner 0 to 1) and of t (corner 3 to 0).
    const double sx = (corners[1][0] - corners[0][0]) * k, sy = (corners[1][1] - corners[0][1]) * k;
    const double tx = (corners[0][0] - corners[3][0]) * k, ty = (corners[0][1] - corners[3][1]) * k;
    const double det = sx * ty - tx * sy;
    if (det == 0) return levels - 1;
    const double dsdx = ty / det, dsdy = -tx / det, dtdx = -sy / det, dtdy = sx / det;
    const double rho = maskSize * std::max(std::hypot(dsdx, dtdx), std::hypot(dsdy, dtdy));
    const double lambda = std::log2(rho);
    if (lambda <= 0.5) return 0;
    return std::min(levels - 1, static_cast<int>(std::ceil(lambda + 0.5)) - 1);
}

// Whether the square at `corners` (view coordinates) lies wholly beyond one side of the view
// volume of `projection` (column-major): such a bubble covers no pixel.
bool outsideView(const double corners[4][3], const double projection[16]) {
    int beyond[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        double clip[4];
        for (int r = 0; r < 4; ++r) {
            clip[r] = projection[r] * corners[k][0] + projection[4 + r] * corners[k][1] +
                      projection[8 + r] * corners[k][2] + projection[12 + r];
        }
        // A hair inside the planes still counts as inside.
        const double w = clip[3] * (1 + 1e-6) + 1e-9;
        for (int axis = 0; axis < 3; ++axis) {
            if (clip[axis] > w) ++beyond[2 * axis];
            if (clip[axis] < -w) ++beyond[2 * axis + 1];
        }
    }
    for (int side : beyond) {
        if (side == 4) return true;
    }
    return false;
}

}  // namespace

VideoBubbles::~VideoBubbles() {
    if (bakedFramebuffer != 0 && gl.glDeleteFramebuffers != nullptr) {
        gl.glDeleteFramebuffers(1, &bakedFramebuffer);
    }
}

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
    Texture* mask = masks[bubbleMask(selector(block.slots[kMaskSlot]))].get();
    bindVideoAndMask(*video, mask);

    // Every bubble of the pattern, placed from the identity model-view.
    const BubbleSettings settings = bubbleSettings(block);
    if (basicDrawing) {
        drawBubblesBasic(settings);
    } else {
        drawBubblesBatched(settings, *video, mask);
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

void VideoBubbles::drawBubblesBatched(const BubbleSettings& settings, Texture& video,
                                      Texture* mask) {
    static const float kCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const int maskLevels =
        mask != nullptr && mask->mipmapped
            ? static_cast<int>(std::log2(std::max(mask->width, mask->height))) + 1
            : 1;
    const bool baking = bakedMask && mask != nullptr;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    vertices.clear();
    vertexLevels.clear();
    int levelsUsed = 0;
    for (int i = 0; i < bubbleCount; ++i) {
        const BubblePlacement p = placeBubble(settings, i, bubbleCount, bubbles[i], cRandom);
        if (!p.draw) break;
        double corners[4][3];
        bubbleCorners(p, corners);
        if (outsideView(corners, projection)) continue;
        for (int k = 0; k < 4; ++k) {
            vertices.push_back({static_cast<float>(corners[k][0]),
                                static_cast<float>(corners[k][1]),
                                static_cast<float>(corners[k][2]), kCoords[k][0], kCoords[k][1]});
        }
        if (baking) {
            const int level = bubbleMaskLevel(corners, viewport[3], mask->width, maskLevels);
            vertexLevels.push_back(level);
            levelsUsed = std::max(levelsUsed, level + 1);
        }
    }
    if (vertices.empty()) return;
    // Bubbles at mask level 0 keep the two units: there the mask is magnified or nearly so, and
    // its edges cross too few video texels for the product of the two to be read as one.
    const bool useCopy = baking && levelsUsed > 1 && makeBakedCopy(video, maskLevels);
    if (useCopy) {
        // Each level the bubbles read (again where the video has changed since), then those
        // bubbles' t moved into their level's strip.
        std::vector<bool> used(levelsUsed, false);
        for (int level : vertexLevels) used[level] = true;
        for (int level = 1; level < levelsUsed; ++level) {
            if (used[level] && bakedFrom[level] != std::make_pair(video.version, mask->version)) {
                bakeStrip(video, *mask, level);
                bakedFrom[level] = {video.version, mask->version};
            }
        }
        const float h = static_cast<float>(bakedStrip * bakedLevels);
        const float rows = static_cast<float>(video.height);
        for (size_t v = 0; v < vertices.size(); ++v) {
            const int level = vertexLevels[v / 4];
            if (level == 0) continue;
            const float first = static_cast<float>(level * bakedStrip + 1);
            vertices[v].t = (first + vertices[v].t * rows) / h;
        }
    }
    // Draws from client arrays, both units reading the same coordinates: all bubbles at once, or
    // each run of bubbles that reads the baked copy (or not) in turn.
    const GLsizei stride = sizeof(Vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &vertices[0].x);
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        gl.glClientActiveTextureARB(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].s);
    }
    const int quads = static_cast<int>(vertices.size() / 4);
    for (int first = 0; first < quads;) {
        int end = first + 1;
        if (useCopy) {
            const bool fromCopy = vertexLevels[first] > 0;
            while (end < quads && (vertexLevels[end] > 0) == fromCopy) ++end;
            if (fromCopy) {
                gl.glActiveTextureARB(GL_TEXTURE1_ARB);
                glDisable(GL_TEXTURE_2D);
                gl.glActiveTextureARB(GL_TEXTURE0_ARB);
                baked->bind();
            } else {
                bindVideoAndMask(video, mask);
            }
        } else {
            end = quads;
        }
        glDrawArrays(GL_QUADS, first * 4, (end - first) * 4);
        first = end;
    }
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        gl.glClientActiveTextureARB(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool VideoBubbles::makeBakedCopy(const Texture& video, int levels) {
    const int strip = video.height + 2;
    if (baked != nullptr && bakedWidth == video.width && bakedStrip == strip &&
        bakedLevels == levels) {
        return bakedFramebuffer != 0;
    }
    if (gl.glGenFramebuffers == nullptr) return false;
    if (bakedFramebuffer != 0) gl.glDeleteFramebuffers(1, &bakedFramebuffer);
    bakedFramebuffer = 0;
    bakedWidth = video.width;
    bakedStrip = strip;
    bakedLevels = levels;
    bakedFrom.assign(levels, {0, 0});
    // Cleared to transparent black: the empty rows between the strips stay so.
    const size_t bytes = static_cast<size_t>(bakedWidth) * strip * levels * 4;
    baked = std::make_unique<Texture>(std::unique_ptr<unsigned char[]>(new unsigned char[bytes]()),
                                      bakedWidth, strip * levels, 32, 2);
    baked->setRepeat(false);
    baked->upload();
    bakedFramebuffer = textureFramebuffer(baked->glName);
    return bakedFramebuffer != 0;
}

void VideoBubbles::bakeStrip(Texture& video, Texture& mask, int level) {
    GLint previous = 0, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, bakedFramebuffer);
    glViewport(0, level * bakedStrip + 1, video.width, video.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_BLEND);
    // The units as bindVideoAndMask left them, the mask read at `level` alone.
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    video.bind();
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    mask.bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glBegin(GL_QUADS);
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : kCorners) {
        gl.glMultiTexCoord2dARB(GL_TEXTURE0_ARB, c[0], c[1]);
        gl.glMultiTexCoord2dARB(GL_TEXTURE1_ARB, c[0], c[1]);
        glVertex2d(c[0] * 2 - 1, c[1] * 2 - 1);
    }
    glEnd();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_BLEND);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
