// The screen-space helpers and passes: GL state resets, full-window and tiled texture draws,
// screen copies, the blur pyramid, and the passes behind the layer toggles (glow, glow2, mosaic,
// bounce, line distortion, multiply, invert, blend). They draw into the back buffer through the
// textures of `theScreenTextures`; w x h is its screen size. Main thread, render context current.
#pragma once
#include <cstdint>

class ParamBlock;
class Texture;

// ---- State helpers ----------------------------------------------------------------------------

// No program, texture unit 0 active with nothing bound and texturing off, colour white, depth
// writes, culling (back faces) and depth test on. Blending and the matrices are left as they are.
void resetState();
// Depth writes, culling and depth test on; perspective projection with the screen's aspect;
// identity modelview.
void setPerspective(float fovy, float zNear, float zFar);
// Viewport w x h, projection in pixels with y downwards, identity modelview.
void setOrthoScreen();
// Viewport vw x vh, a projection of 2 vw x 2 vh units centred on the window with y downwards,
// identity modelview.
void setCentredView(int vw, int vh);
// Depth writes, culling and depth test on; linear fog from 1 to `far` in `colour` (RGBA).
void setupFog(const float colour[4], float far);
// No depth writes, culling, depth test or blending; flat shading. Viewport, matrices, texturing
// and colour are left as they are.
void setFlatState();
// Alpha blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) for `texture` (null: untextured)
// modulated by a colour of alpha `alpha`. Where every fragment comes out opaque (alpha at least 1
// and an opaque texture) that blend gives the fragment unchanged, so blending is switched off
// instead and the draw does not read the pixels below. The blend function is set either way.
void setAlphaBlend(double alpha, const Texture* texture);
// The flat 2D state: viewport vw x vh, projection in pixels with y downwards, identity modelview,
// and setFlatState().
void setFlat2D(int vw, int vh);
// The flat 2D state over the whole screen with the unit square as projection: (0, 0) at the
// top-left, (1, 1) at the bottom-right.
void setFlatUnitSquare();

// ---- Drawing helpers --------------------------------------------------------------------------
// The 2D ones set the flat 2D state (setFlat2D).

// Draws `texture` over vw x vh in colour (c, c, c, c), texture coordinates (0, t) at the top-left
// to (s, 0) at the bottom-right; ends with resetState(). A null texture leaves the 2D state set
// and texturing off, and draws nothing.
void drawTextureQuad(float c, int vw, int vh, float s, float t, Texture* texture);
// The previous frame, screen texture 25, drawn back over the 800 x 600 view at the start of a
// frame: drawTextureQuad(1, 800, 600, 0.78125, 0.5859375, screen texture 25), state and all.
// With `backBufferHoldsIt` (nothing has drawn into the back buffer since that copy was taken)
// and the state in which the quad copies each texel to its own pixel unchanged
// (previousFrameDrawIsExact), the quad's colours are those the pixels already have and it is
// left out; the state is left as the quad leaves it. (The quad would also set alpha to 1, which
// nothing reads: see drawPreviousFrame.)
void drawPreviousFrame(bool backBufferHoldsIt);
// Whether the quad of drawPreviousFrame would now give each pixel the colour of its own texel:
// an 800 x 600 screen, and nothing in the state that would change a texel on its way (fog,
// lighting, tests, texture generation or matrix, other texture units, a program, clip planes,
// a colour mask, logic operations).
bool previousFrameDrawIsExact();
// drawTextureQuad of a w x h screen copy (coordinates up to w / 1024, h / 1024).
void drawScreenCopy(float c, int vw, int vh, Texture* texture);
// The screen copy in screen texture n over the whole screen at brightness c.
void drawScreenDimmed(float c, int n);
void restoreScreen(int n);
// Copies the lower-left w x h pixels of the read buffer into screen texture n (left bound, with
// texturing on).
void captureScreen(int n);
// The whole texture in the current colour over vw x vh; leaves it bound with texturing on and
// depth writes on. A null texture draws nothing.
void drawTextureFit(int vw, int vh, Texture* texture);
// As drawTextureFit, added with weight `alpha` (blending GL_SRC_ALPHA, GL_ONE, smooth shading);
// leaves blending on.
void drawTextureAdditive(float alpha, int vw, int vh, Texture* texture);
// As drawTextureAdditive over the rectangle (x0, y0)-(x1, y1) of a vw x vh viewport; depth
// writes stay off.
void drawTextureRectAdditive(float alpha, float x0, float y0, float x1, float y1, int vw, int vh,
                             Texture* texture);
// Additive draw on a 32 x 32 grid whose texture coordinates waver with `phase`; depth writes
// stay off, blending on.
void drawTextureWavy(float alpha, float phase, int vw, int vh, Texture* texture);
// `texture` repeated a x b times over the screen; ends with resetState().
void drawTextureTiled(float a, float b, Texture* texture);
// A cols x rows grid of copies of the screen copy in texture n, some dimmed by `pattern`; ends
// with resetState().
void drawTiles(float c, int vw, int vh, int cols, int rows, int n, int64_t pattern);
// Levels 2 .. 9 of the blur pyramid from the screen copy in texture 23 (512 x 256 down to 4 x 4);
// overwrites the lower-left 512 x 256 pixels of the back buffer, which callers redraw.
void buildPyramid();

// ---- Toggle passes ----------------------------------------------------------------------------
// `block` is the layer's block of its current effect; each pass reads its toggle slot.

// "Glow" (slot 1): the screen dimmed plus blurred levels by mode (choice + 448) rem 7, amount x.
// Leaves additive blending and texturing on (a negative mode leaves the state of resetState()).
void glowPass(ParamBlock& block, float x);
// "Glow2" (slot 4): wavering and plain blurred levels on black; leaves additive blending on.
void glow2Pass(ParamBlock& block);
// "Mosaik" (slot 5): two neighbouring pyramid levels cross-faded and softened on black; leaves
// blending and texturing on, depth writes off.
void mosaicPass(ParamBlock& block);
// "bounce" (slot 6): the screen in jittering tiles; ends with resetState().
void bouncePass(ParamBlock& block);
// "linedist" (slot 7, choice 0): 32 mirrored bands bent as one sheet; ends with resetState().
void lineDistPass(ParamBlock& block);
// "multiply" (slot 8): before the effect, the tiled copy of the previous output; after it, a new
// 512 x 256 copy into texture 0.
void multiplyBefore(ParamBlock& block);
void multiplyAfter();
// "invert" (slot 9): full inversion for an even choice, by double1 for an odd one.
void invertPass(ParamBlock& block);
// "Blend" (slot 0): screen texture n drawn back at brightness a and opacity b with blend mode
// (mode + 400000) rem 4; ends with resetState().
void blendBack(double a, double b, int mode, int n);

// ---- Straightforward forms --------------------------------------------------------------------
// One full-window draw per level and offset, exactly as the passes are laid out. The passes above
// give the same picture with one combined draw (levels summed in a shader, zero weights skipped;
// glow2 sums its coarse levels at half the resolution, a picture no viewer tells apart) and fall
// back to these where the shaders are not available.
void glowPassBasic(ParamBlock& block, float x);
void glow2PassBasic(ParamBlock& block);
void mosaicPassBasic(ParamBlock& block);

// What a glow mode draws: the base brightness and the alpha of each pyramid level from 9 down to
// `lastLevel`, and whether the levels are sampled nearest.
struct GlowPlan {
    bool draw = false;  // false for a negative mode: the screen is only restored
    float base = 0;
    int lastLevel = 2;
    bool nearest = false;
    float alpha[10] = {};  // indexed by level 2 .. 9
};
GlowPlan glowPlan(int choice, float x);

// The mosaic's pyramid levels: level k mixed with k - 1 by fraction f of a = 11 - (double1 * 0.4
// + slider1), limited to 4 .. 9.
struct MosaicPlan {
    int k = 4;
    float f = 0;
};
MosaicPlan mosaicPlan(const ParamBlock& block);
// Whether the nine taps of a mosaic level drawn `step` pixels apart lie less than one texel apart
// on each axis, so that the fast mosaic reads each pixel's taps from 3 x 3 texels (a clamped
// level at the current screen size).
bool mosaicFootprintFits(const Texture* level, float step);
