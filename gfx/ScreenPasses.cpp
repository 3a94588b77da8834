// State helpers, drawing helpers, the blur pyramid and the single-draw toggle passes (warps,
// multiply, invert, blend). Main thread, render context current.
#include "gfx/ScreenPasses.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gl/GlslHelpers.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

constexpr double kCopySize = ScreenTextures::kCopySize;

// Viewport vw x vh, projection in pixels with y downwards, identity modelview.
void setPixelView(int vw, int vh) {
    glViewport(0, 0, vw, vh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, vw, vh, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// One quad over (x0, y0)-(x1, y1) (y downwards) with texture coordinates (s0, t1) at the
// top-left, (s1, t1), (s1, t0) and (s0, t0) at the bottom-left.
void drawQuad(double x0, double y0, double x1, double y1, double s0, double t0, double s1,
              double t1) {
    glBegin(GL_QUADS);
    glTexCoord2d(s0, t1);
    glVertex2d(x0, y0);
    glTexCoord2d(s1, t1);
    glVertex2d(x1, y0);
    glTexCoord2d(s1, t0);
    glVertex2d(x1, y1);
    glTexCoord2d(s0, t0);
    glVertex2d(x0, y1);
    glEnd();
}

void setAdditive(float alpha, int vw, int vh) {
    setFlat2D(vw, vh);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glShadeModel(GL_SMOOTH);
    glColor4f(1, 1, 1, alpha);
}

// The warps' grid: 32 x 32 cells over w x h of the screen copy in texture 23.
constexpr int kGrid = 32;

double bulge(double u) {
    const double d = (u - 16) / 16;
    return 1 - d * d;
}

double slope(double v) { return (v - 16) / 16; }

// Remainder truncating toward zero of a sum that may leave the int range.
int remainderOf(int64_t value, int divisor) { return static_cast<int>(value % divisor); }

}  // namespace

// ---- State helpers ----------------------------------------------------------------------------

void resetState() {
    gl.glUseProgramObjectARB(0);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
}

void setPerspective(float fovy, float zNear, float zFar) {
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, static_cast<double>(screenWidth()) / screenHeight(), zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setOrthoScreen() { setPixelView(screenWidth(), screenHeight()); }

void setCentredView(int vw, int vh) {
    glViewport(0, 0, vw, vh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-vw, vw, vh, -vh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setupFog(const float colour[4], float far) {
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, 1.0f);
    glFogf(GL_FOG_END, far);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
}

void setFlatState() {
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void setAlphaBlend(double alpha, const Texture* texture) {
    if (alpha >= 1 && (texture == nullptr || texture->opaque())) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void setFlat2D(int vw, int vh) {
    setPixelView(vw, vh);
    setFlatState();
}

void setFlatUnitSquare() {
    setFlat2D(screenWidth(), screenHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

// ---- Drawing helpers --------------------------------------------------------------------------

namespace {

// The state drawTextureQuad draws in: the flat 2D state over vw x vh, colour (c, c, c, c),
// `texture` bound with texturing on. False with texturing off for a null texture.
bool beginTextureQuad(float c, int vw, int vh, Texture* texture) {
    glDisable(GL_TEXTURE_2D);
    setFlat2D(vw, vh);
    glColor4f(c, c, c, c);
    if (texture == nullptr) return false;
    texture->bind();
    return true;
}

}  // namespace

void drawTextureQuad(float c, int vw, int vh, float s, float t, Texture* texture) {
    if (!beginTextureQuad(c, vw, vh, texture)) return;
    drawQuad(0, 0, vw, vh, 0, 0, s, t);
    resetState();
}

bool previousFrameDrawIsExact() {
    const Texture* texture = screenTexture(25);
    if (texture == nullptr || !texture->uploaded || screenWidth() != 800 || screenHeight() != 600)
        return false;
    if (texture->internalFormat != GL_RGB && texture->internalFormat != GL_RGBA) return false;
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    if (value != GL_TEXTURE0) return false;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    if (value != 0) return false;
    glGetIntegerv(GL_RENDER_MODE, &value);
    if (value != GL_RENDER) return false;
    static constexpr GLenum kMustBeOff[] = {
        GL_FOG, GL_LIGHTING, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP,
        GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH, GL_COLOR_SUM, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
        GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_CLIP_PLANE0,
        GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5};
    for (GLenum capability : kMustBeOff) {
        if (glIsEnabled(capability)) return false;
    }
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) return false;
    GLint polygonMode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) return false;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    if (value != GL_MODULATE && value != GL_REPLACE) return false;
    GLfloat matrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    for (int i = 0; i < 16; ++i) {
        if (matrix[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    }
    // Every other unit must be off, or its texture would be applied on top.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    bool othersOff = true;
    for (int unit = 1; unit < units && othersOff; ++unit) {
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        othersOff = !glIsEnabled(GL_TEXTURE_1D) && !glIsEnabled(GL_TEXTURE_2D) &&
                    !glIsEnabled(GL_TEXTURE_3D) && !glIsEnabled(GL_TEXTURE_CUBE_MAP);
    }
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    return othersOff;
}

void drawPreviousFrame(bool backBufferHoldsIt) {
    Texture* texture = screenTexture(25);
    if (!backBufferHoldsIt || !previousFrameDrawIsExact()) {
        drawTextureQuad(1.0f, 800, 600, 0.78125f, 0.5859375f, texture);
        return;
    }
    // The quad samples each texel at its centre onto the pixel it was copied from, in colour
    // white with blending off: the colours come out as they are. Only the alpha channel would
    // change (the copy has none, so the quad writes 1), and nothing reads the back buffer's
    // alpha: no blend function takes the destination's alpha, and every screen copy, screenshot
    // and recorded frame takes colour only. So the quad is left out, its state kept.
    if (beginTextureQuad(1.0f, 800, 600, texture)) resetState();
}

void drawScreenCopy(float c, int vw, int vh, Texture* texture) {
    drawTextureQuad(c, vw, vh, static_cast<float>(screenWidth() / kCopySize),
                    static_cast<float>(screenHeight() / kCopySize), texture);
}

void drawScreenDimmed(float c, int n) {
    drawScreenCopy(c, screenWidth(), screenHeight(), screenTexture(n));
}

void restoreScreen(int n) { drawScreenDimmed(1.0f, n); }

void captureScreen(int n) {
    Texture* texture = screenTexture(n);
    if (texture == nullptr) return;
    texture->bind();
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, screenWidth(), screenHeight());
}

void drawTextureFit(int vw, int vh, Texture* texture) {
    setFlat2D(vw, vh);
    if (texture != nullptr) {
        texture->bind();
        drawQuad(0, 0, vw, vh, 0, 0, 1, 1);
    }
    glDepthMask(GL_TRUE);
}

void drawTextureAdditive(float alpha, int vw, int vh, Texture* texture) {
    setAdditive(alpha, vw, vh);
    if (texture != nullptr) {
        texture->bind();
        drawQuad(0, 0, vw, vh, 0, 0, 1, 1);
    }
    glDepthMask(GL_TRUE);
}

void drawTextureRectAdditive(float alpha, float x0, float y0, float x1, float y1, int vw, int vh,
                             Texture* texture) {
    setAdditive(alpha, vw, vh);
    if (texture == nullptr) return;
    texture->bind();
    drawQuad(x0, y0, x1, y1, 0, 0, 1, 1);
}

void drawTextureWavy(float alpha, float phase, int vw, int vh, Texture* texture) {
    setAdditive(alpha, vw, vh);
    if (texture == nullptr) return;
    texture->bind();
    auto vertex = [&](int u, int v) {
        glTexCoord2d(u / 32.0 + 0.02 * std::sin(1.7 * (32 - v) + phase),
                     (32 - v) / 32.0 + 0.02 * std::sin(1.1 * u + phase));
        glVertex2d(u * static_cast<double>(vw) / kGrid, v * static_cast<double>(vh) / kGrid);
    };
    glBegin(GL_QUADS);
    for (int v = 0; v < kGrid; ++v) {
        for (int u = 0; u < kGrid; ++u) {
            vertex(u, v);
            vertex(u + 1, v);
            vertex(u + 1, v + 1);
            vertex(u, v + 1);
        }
    }
    glEnd();
}

void drawTextureTiled(float a, float b, Texture* texture) {
    setFlatUnitSquare();
    glColor4f(1, 1, 1, 1);
    if (texture != nullptr) {
        texture->bind();
        drawQuad(0, 0, 1, 1, 0, 0, a, b);
    }
    resetState();
}

void drawTiles(float c, int vw, int vh, int cols, int rows, int n, int64_t pattern) {
    setFlat2D(vw, vh);
    Texture* texture = screenTexture(n);
    if (texture != nullptr && cols > 0 && rows > 0) {
        texture->bind();
        const double s = vw / kCopySize, t = vh / kCopySize;
        const float dim = c * static_cast<float>((pattern / 7) % 2 * 0.4 + 0.1);
        const int columnStep = pattern % 4 > 1 ? 1 : 0;
        const int cellStep = pattern % 3 == 1 ? 1 : 0;
        int k = 0;
        // Edges as multiples of the exact cell size, so that cols columns fill vw exactly.
        for (int i = 0; static_cast<double>(vw) * i / cols < vw; ++i) {
            k += columnStep;
            const double x0 = static_cast<double>(vw) * i / cols;
            const double x1 = static_cast<double>(vw) * (i + 1) / cols;
            for (int j = 0; static_cast<double>(vh) * j / rows < vh; ++j) {
                const double y0 = static_cast<double>(vh) * j / rows;
                const double y1 = static_cast<double>(vh) * (j + 1) / rows;
                const float shade = k % 2 == 0 ? c : dim;
                glColor4f(shade, shade, shade, shade);
                drawQuad(x0, y0, x1, y1, 0, 0, s, t);
                k += cellStep;
            }
        }
    }
    resetState();
}

void buildPyramid() {
    Texture* copy = screenTexture(23);
    Texture* level2 = screenTexture(2);
    Texture* level3 = screenTexture(3);
    if (copy == nullptr || level2 == nullptr || level3 == nullptr) return;
    glViewport(0, 0, 512, 256);
    drawScreenCopy(1.0f, 512, 256, copy);
    level2->copyFromFramebuffer();
    glViewport(0, 0, 256, 256);
    drawTextureFit(256, 256, level2);
    level3->copyFromFramebuffer();
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    for (int i = 4; i <= 9; ++i) {
        const int side = 1 << (11 - i);
        drawTextureFit(side, side, level3);
        if (Texture* level = screenTexture(i)) level->copyFromFramebuffer();
    }
    glViewport(0, 0, screenWidth(), screenHeight());
}

// ---- Single-draw toggle passes ----------------------------------------------------------------

namespace {

// The warps' shared frame: the screen copied into texture 23, drawn white in flat 2D state as
// one 32 x 32 grid of quads, row by row, corners in the order (u, v), (u + 1, v), (u + 1, v + 1),
// (u, v + 1). `corner(u, v, cu, cv, c, x, y, s, t)` gives the position and texture coordinates of
// corner c, at grid point (cu, cv), of cell (u, v). The quads go to GL as one vertex array.
template <typename Corner>
void drawWarp(Corner corner) {
    const int w = screenWidth(), h = screenHeight();
    captureScreen(23);
    setFlat2D(w, h);
    glColor4f(1, 1, 1, 1);
    if (Texture* copy = screenTexture(23)) copy->bind();
    constexpr int kVertices = kGrid * kGrid * 4;
    static GLdouble positions[kVertices][2];
    static GLdouble coords[kVertices][2];
    constexpr int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    int n = 0;
    for (int v = 0; v < kGrid; ++v) {
        for (int u = 0; u < kGrid; ++u) {
            for (int c = 0; c < 4; ++c, ++n) {
                corner(u, v, u + kCorners[c][0], v + kCorners[c][1], c, positions[n][0],
                       positions[n][1], coords[n][0], coords[n][1]);
            }
        }
    }
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_DOUBLE, 0, positions);
    glTexCoordPointer(2, GL_DOUBLE, 0, coords);
    glDrawArrays(GL_QUADS, 0, kVertices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    resetState();
}

double gridS(int u) { return u * (screenWidth() / kCopySize) / kGrid; }
double gridT(int v) { return (kGrid - v) * (screenHeight() / kCopySize) / kGrid; }
double gridX(int u) { return u * static_cast<double>(screenWidth()) / kGrid; }
double gridY(int v) { return v * static_cast<double>(screenHeight()) / kGrid; }

}  // namespace

void lineDistPass(ParamBlock& block) {
    const double a = block.slots[7].double1;
    drawWarp([a](int, int v, int cu, int cv, int, double& x, double& y, double& s, double& t) {
        x = gridX(cu) + a * bulge(cu) * bulge(cv);
        y = gridY(cv) + a * slope(cv) * bulge(cu);
        s = gridS(cu);
        // The upper and lower edges of each cell exchange their texture rows.
        t = gridT(cv == v ? v + 1 : v);
    });
}

void bouncePass(ParamBlock& block) {
    const double a = block.slots[6].double1;
    double r[9];
    for (int i = 1; i <= 8; ++i) r[i] = (std::rand() % 4096) / 2048.0 - 1;
    // The random pair each corner of a cell moves by: (x, y) factors for corners in the order
    // (u, v), (u + 1, v), (u + 1, v + 1), (u, v + 1).
    const double rx[4] = {r[7], r[8], r[6], r[5]};
    const double ry[4] = {r[3], r[1], r[2], r[4]};
    drawWarp([&](int, int, int cu, int cv, int c, double& x, double& y, double& s, double& t) {
        x = gridX(cu) + a * rx[c] * bulge(cu) * bulge(cv);
        y = gridY(cv) + a * ry[c] * slope(cv) * bulge(cu);
        s = gridS(cu);
        t = gridT(cv);
    });
}

void multiplyBefore(ParamBlock& block) {
    const ParamSlot& slot = block.slots[8];
    const int k = remainderOf(std::llabs(static_cast<int64_t>(slot.choice) + slot.count), 3);
    Texture* texture = screenTexture(0);
    if (k == 0) {
        drawTextureTiled(2, 2, texture);
    } else if (k == 1) {
        drawTextureTiled(1, 2, texture);
    } else {
        drawTextureTiled(2, 1, texture);
    }
}

void multiplyAfter() {
    captureScreen(23);
    drawScreenCopy(1.0f, 512, 256, screenTexture(23));
    if (Texture* target = screenTexture(0)) target->copyFromFramebuffer();
    restoreScreen(23);
}

void invertPass(ParamBlock& block) {
    const ParamSlot& slot = block.slots[9];
    const float x = slot.choice % 2 != 0 ? static_cast<float>(slot.double1) : 1.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
    glColor4f(x, x, x, 1);
    glDisable(GL_TEXTURE_2D);
    drawQuad(0, 0, 1, 1, 0, 0, 1, 1);
    resetState();
}

void blendBack(double a, double b, int mode, int n) {
    const int w = screenWidth(), h = screenHeight();
    glDisable(GL_TEXTURE_2D);
    setFlat2D(w, h);
    glEnable(GL_BLEND);
    switch (remainderOf(static_cast<int64_t>(mode) + 400000, 4)) {
        case 0:
            glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
            break;
        case 1:
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case 2:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 3:
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_COLOR);
            break;
        default:  // a mode below -400000 keeps the blend function as it was
            break;
    }
    glColor4d(a, a, a, b);
    if (Texture* texture = screenTexture(n)) {
        texture->bind();
        drawQuad(0, 0, w, h, 0, 0, w / kCopySize, h / kCopySize);
    }
    resetState();
}
