// The pyramid passes "Glow", "Glow2" and "Mosaik": their straightforward forms (one full-window
// draw per level and offset) and the fast forms that give the same picture in one combined draw
// (glow2 in a fine and a coarse one).
// Main thread, render context current.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "gl/GlslHelpers.h"
#include "engine/ParamBlock.h"
#include "gfx/PassPrograms.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"

namespace {

// The weight of a draw as the framebuffer takes it: the vertex colour clamped to 0..1 and held in
// 8 bits (0..255).
float weight(float alpha) {
    if (!(alpha > 0)) return 0;  // also a value that is not a number
    return std::round(std::min(alpha, 1.0f) * 255);
}

// Sets a pyramid level's filter flag and applies it.
void setLevelFilter(Texture* level, bool linear) {
    if (level == nullptr) return;
    level->linear = linear;
    level->applyParameters();
}

// The flat 2D state of a combined draw over the screen: blending off, colour white.
void beginCombinedDraw(GLhandleARB program) {
    setFlat2D(screenWidth(), screenHeight());
    glColor4f(1, 1, 1, 1);
    gl.glUseProgramObjectARB(program);
}

// Binds `texture` to `unit` for the combining shader (texturing enables do not matter to it).
void bindUnit(int unit, Texture* texture) {
    gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->glName : 0);
}

// Unbinds units 1 .. units - 1, selects unit 0 and leaves the program.
void endCombinedDraw(int units) {
    for (int unit = units - 1; unit >= 1; --unit) bindUnit(unit, nullptr);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    gl.glUseProgramObjectARB(0);
}

// One quad over the screen with texture coordinates (0, 1) at the top-left to (1, 0).
void drawScreenQuad() {
    const int w = screenWidth(), h = screenHeight();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2i(0, 0);
    glTexCoord2f(1, 1);
    glVertex2i(w, 0);
    glTexCoord2f(1, 0);
    glVertex2i(w, h);
    glTexCoord2f(0, 0);
    glVertex2i(0, h);
    glEnd();
}

// The state the last additive level draw of a straightforward form leaves: additive blending in
// colour (1, 1, 1, alpha), `texture` bound with texturing on, depth writes as given.
void leaveAdditiveState(float alpha, Texture* texture, bool depthWrites) {
    drawTextureRectAdditive(alpha, 0, 0, 0, 0, screenWidth(), screenHeight(), nullptr);
    if (texture != nullptr) texture->bind();
    glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
}

}  // namespace

// ---- Glow -------------------------------------------------------------------------------------

GlowPlan glowPlan(int choice, float x) {
    GlowPlan plan;
    const int mode = static_cast<int>((static_cast<int64_t>(choice) + 448) % 7);
    if (mode < 0) return plan;
    plan.draw = true;
    auto levels = [&](int last, auto alphaOf) {
        plan.lastLevel = last;
        for (int i = 9; i >= last; --i) plan.alpha[i] = alphaOf(i);
    };
    switch (mode) {
        case 0:
            plan.base = 0.3f * x;
            levels(2, [&](int) { return 0.5f * x; });
            break;
        case 1:
            plan.base = 0.1f * x;
            levels(4, [&](int i) { return 0.8f * x * static_cast<float>(i / 6); });
            break;
        case 2:
            plan.base = 0.3f * x;
            plan.nearest = true;
            levels(2, [&](int) { return 0.5f * x; });
            break;
        case 3:
            plan.base = 0.1f * x;
            plan.nearest = true;
            levels(4, [&](int) { return 0.65f * x; });
            break;
        case 4:
            plan.base = 0.1f * x;
            levels(2, [&](int) { return 0.6f * x; });
            break;
        case 5:
            plan.base = 0.2f * (2 - x);
            levels(2, [&](int i) { return 0.03f * ((2 - x) * (9 - i) + (x - 1) * (i - 2)); });
            break;
        default: {  // 6: the glow spread over the levels around 9x
            const float h = 9 * x;
            plan.base = h < 0 ? (1 - h) / 4 : std::max(0.0f, (4 - std::fabs(h)) / 16);
            levels(2, [&](int i) {
                if (i == 9 && h > 9) return (h - 8) / 4;
                return std::max(0.0f, (4 - std::fabs(h - (i - 1))) / 16);
            });
            break;
        }
    }
    return plan;
}

void glowPassBasic(ParamBlock& block, float x) {
    const GlowPlan plan = glowPlan(block.slots[1].choice, x);
    captureScreen(23);
    buildPyramid();
    if (!plan.draw) {
        // The pyramid overwrote the lower-left of the screen: put the picture back unchanged.
        restoreScreen(23);
        return;
    }
    drawScreenDimmed(plan.base, 23);
    for (int i = 9; i >= plan.lastLevel; --i) {
        Texture* level = screenTexture(i);
        setLevelFilter(level, !plan.nearest);
        drawTextureAdditive(plan.alpha[i], screenWidth(), screenHeight(), level);
        if (plan.nearest && level != nullptr) level->linear = true;  // flag only, not applied
    }
}

void glowPass(ParamBlock& block, float x) {
    const GlowPlan plan = glowPlan(block.slots[1].choice, x);
    unsigned terms = weight(plan.base) > 0 ? 1u : 0u;
    for (int i = 9; plan.draw && i >= plan.lastLevel; --i) {
        if (weight(plan.alpha[i]) > 0 && screenTexture(i) != nullptr) terms |= 1u << i;
    }
    PassPrograms* programs = passPrograms();
    const GLhandleARB program = plan.draw && programs ? programs->glow(terms) : 0;
    if (program == 0) {
        glowPassBasic(block, x);
        return;
    }
    captureScreen(23);
    buildPyramid();
    for (int i = 9; i >= plan.lastLevel; --i) {
        Texture* level = screenTexture(i);
        setLevelFilter(level, !plan.nearest);
        if (plan.nearest && level != nullptr) level->linear = true;  // as the basic form leaves it
    }

    beginCombinedDraw(program);
    int units = 0;
    if (terms & 1u) {
        bindUnit(units, screenTexture(23));
        setProgramSampler(program, "base", units++);
        setProgramVec2(program, "baseScale",
                       static_cast<float>(screenWidth() / double(ScreenTextures::kCopySize)),
                       static_cast<float>(screenHeight() / double(ScreenTextures::kCopySize)));
        setProgramFloat(program, "baseWeight", weight(plan.base));
    }
    for (int i = 9; i >= 2; --i) {
        if (!(terms & (1u << i))) continue;
        const std::string n = std::to_string(i);
        bindUnit(units, screenTexture(i));
        setProgramSampler(program, ("level" + n).c_str(), units++);
        setProgramFloat(program, ("weight" + n).c_str(), weight(plan.alpha[i]));
    }
    drawScreenQuad();
    endCombinedDraw(units);
    leaveAdditiveState(plan.alpha[plan.lastLevel], screenTexture(plan.lastLevel), true);
}

// ---- Glow2 ------------------------------------------------------------------------------------

namespace {

constexpr int kGrid = 32;

// The phases of a level's three wavy draws: the nearest one, then the two linear ones.
constexpr int kWavyDraws = 3;
double wavyPhase(int draw, int level, double timeMs) {
    const double d = 1025.5 * level;
    switch (draw) {
        case 0: return d + 1325 + timeMs / 712.7;
        case 1: return d + timeMs / 400;
        default: return d + 552 - timeMs / 373.4;
    }
}

// The weights of a level's four draws, as fractions of the slot's value c.
constexpr float kNearestWavy = 0.1f, kPlain = 0.25f, kFirstWavy = 0.25f, kSecondWavy = 0.15f;

// The pyramid built from a fresh screen copy, then the screen cleared to black with depth writes
// on and the depth test off.
void beginGlow2() {
    captureScreen(23);
    buildPyramid();
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace

void glow2PassBasic(ParamBlock& block) {
    const float c = static_cast<float>(block.slots[4].value());
    const double t = block.timeMs;
    const int w = screenWidth(), h = screenHeight();
    beginGlow2();
    for (int i = 2; i <= 8; ++i) {
        Texture* level = screenTexture(i);
        setLevelFilter(level, false);
        drawTextureWavy(kNearestWavy * c, static_cast<float>(wavyPhase(0, i, t)), w, h, level);
        setLevelFilter(level, true);
        drawTextureAdditive(kPlain * c, w, h, level);
        drawTextureWavy(kFirstWavy * c, static_cast<float>(wavyPhase(1, i, t)), w, h, level);
        drawTextureWavy(kSecondWavy * c, static_cast<float>(wavyPhase(2, i, t)), w, h, level);
    }
    glDepthMask(GL_TRUE);
}

void glow2Pass(ParamBlock& block) {
    PassPrograms* programs = passPrograms();
    const GLhandleARB fine = programs ? programs->glow2() : 0;
    const GLhandleARB coarse = programs ? programs->glow2Coarse() : 0;
    const GLhandleARB coarser = programs ? programs->glow2Coarser() : 0;
    bool levelsPresent = true;
    for (int i = 2; i <= 8; ++i) levelsPresent = levelsPresent && screenTexture(i) != nullptr;
    const int w = screenWidth(), h = screenHeight();
    const int coarseW = (w + 1) / 2, coarseH = (h + 1) / 2;
    const int coarserW = (w + 3) / 4, coarserH = (h + 3) / 4;
    const GLuint coarseTexture = programs ? programs->glow2CoarseTexture(0, coarseW, coarseH) : 0;
    const GLuint coarserTexture =
        programs ? programs->glow2CoarseTexture(1, coarserW, coarserH) : 0;
    if (fine == 0 || coarse == 0 || coarser == 0 || coarseTexture == 0 || coarserTexture == 0 ||
        !levelsPresent ||
        gl.glClientActiveTextureARB == nullptr) {
        glow2PassBasic(block);
        return;
    }
    const float c = static_cast<float>(block.slots[4].value());
    const double t = block.timeMs;
    beginGlow2();
    for (int i = 2; i <= 8; ++i) setLevelFilter(screenTexture(i), true);
    const float nearestWavy = weight(kNearestWavy * c), plain = weight(kPlain * c),
                firstWavy = weight(kFirstWavy * c), secondWavy = weight(kSecondWavy * c);

    if (nearestWavy > 0 || plain > 0 || firstWavy > 0 || secondWavy > 0) {
        // The 28 draws of the straightforward form in three: the linear draws of levels 3 .. 8
        // vary slowly over the screen (a texel of level 3 spans three pixels, one of level 6
        // twenty-five), so those of levels 6 .. 8 are summed at a quarter of the resolution into
        // a texture, those of levels 3 .. 5 and that sum at half the resolution into another,
        // each read back linear; the fine draw adds every
        // level's nearest wavy draw (sharp texel edges) and level 2's linear draws at full
        // resolution. Both follow the wavy grid of the straightforward form: per grid point the
        // nearest and the two linear wavy coordinates of every level and the plain coordinates.
        constexpr int kPoints = (kGrid + 1) * (kGrid + 1);
        static float positions[kPoints][2];
        static float wavyCoords[kWavyDraws][7][kPoints][2];
        static float plainCoords[kPoints][2];
        static float fineCoords[5][kPoints][4];
        static float coarseCoords[4][kPoints][4];
        static float coarserCoords[4][kPoints][4];
        static GLuint indices[kGrid * kGrid * 4];
        auto wavy = [](int u, int v, float phase, float* out) {
            out[0] = static_cast<float>(u / 32.0 + 0.02 * std::sin(1.7 * (32 - v) + phase));
            out[1] = static_cast<float>((32 - v) / 32.0 + 0.02 * std::sin(1.1 * u + phase));
        };
        float phases[kWavyDraws][7];
        for (int draw = 0; draw < kWavyDraws; ++draw) {
            for (int i = 2; i <= 8; ++i) phases[draw][i - 2] = static_cast<float>(wavyPhase(draw, i, t));
        }
        for (int v = 0; v <= kGrid; ++v) {
            for (int u = 0; u <= kGrid; ++u) {
                const int p = v * (kGrid + 1) + u;
                positions[p][0] = static_cast<float>(u * static_cast<double>(w) / kGrid);
                positions[p][1] = static_cast<float>(v * static_cast<double>(h) / kGrid);
                for (int draw = 0; draw < kWavyDraws; ++draw) {
                    for (int l = 0; l < 7; ++l) wavy(u, v, phases[draw][l], wavyCoords[draw][l][p]);
                }
                plainCoords[p][0] = static_cast<float>(u / 32.0);
                plainCoords[p][1] = static_cast<float>((32 - v) / 32.0);
            }
        }
        // Two coordinate pairs a set.
        auto pack = [](float (*set)[4], const float (*a)[2], const float (*b)[2]) {
            for (int p = 0; p < kPoints; ++p) {
                set[p][0] = a[p][0];
                set[p][1] = a[p][1];
                set[p][2] = b ? b[p][0] : 0;
                set[p][3] = b ? b[p][1] : 0;
            }
        };
        // Fine draw: the nearest coordinates of levels 2 .. 8 in sets 0 .. 3 (xy, zw), the plain
        // coordinates in zw of set 3, level 2's two linear wavy coordinates in set 4.
        pack(fineCoords[0], wavyCoords[0][0], wavyCoords[0][1]);
        pack(fineCoords[1], wavyCoords[0][2], wavyCoords[0][3]);
        pack(fineCoords[2], wavyCoords[0][4], wavyCoords[0][5]);
        pack(fineCoords[3], wavyCoords[0][6], plainCoords);
        pack(fineCoords[4], wavyCoords[1][0], wavyCoords[2][0]);
        // Coarse and coarser draws: level i's two linear wavy coordinates in set i - 3 (i - 6),
        // the plain ones in set 3.
        for (int i = 3; i <= 5; ++i) pack(coarseCoords[i - 3], wavyCoords[1][i - 2], wavyCoords[2][i - 2]);
        for (int i = 6; i <= 8; ++i) pack(coarserCoords[i - 6], wavyCoords[1][i - 2], wavyCoords[2][i - 2]);
        pack(coarseCoords[3], plainCoords, nullptr);
        pack(coarserCoords[3], plainCoords, nullptr);
        // The grid's quads never change: indexed once.
        constexpr int n = kGrid * kGrid * 4;
        static const bool indexed = [] {
            int k = 0;
            for (int v = 0; v < kGrid; ++v) {
                for (int u = 0; u < kGrid; ++u) {
                    const GLuint p = static_cast<GLuint>(v * (kGrid + 1) + u);
                    indices[k++] = p;
                    indices[k++] = p + 1;
                    indices[k++] = p + 1 + (kGrid + 1);
                    indices[k++] = p + (kGrid + 1);
                }
            }
            return true;
        }();
        (void)indexed;

        auto drawGrid = [&](float (*coords)[kPoints][4], int sets) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, positions);
            for (int set = 0; set < sets; ++set) {
                gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + set);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(4, GL_FLOAT, 0, coords[set]);
            }
            glDrawElements(GL_QUADS, n, GL_UNSIGNED_INT, indices);
            for (int set = sets - 1; set >= 0; --set) {
                gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + set);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            glDisableClientState(GL_VERTEX_ARRAY);
        };
        auto setWeights = [&](GLhandleARB program) {
            setProgramFloat(program, "nearestWeight", nearestWavy);
            setProgramFloat(program, "plainWeight", plain);
            setProgramFloat(program, "wavyWeight", firstWavy);
            setProgramFloat(program, "secondWeight", secondWavy);
        };

        // The coarser sum, then the coarse one, into the lower-left corner of the cleared screen
        // (the whole view mapped there), each copied into its texture; the fine draw then covers
        // every pixel.
        beginCombinedDraw(coarser);
        glViewport(0, 0, coarserW, coarserH);
        for (int i = 6; i <= 8; ++i) {
            bindUnit(i - 6, screenTexture(i));
            setProgramSampler(coarser, ("level" + std::to_string(i)).c_str(), i - 6);
        }
        setWeights(coarser);
        drawGrid(coarserCoords, 4);
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + 6);
        glBindTexture(GL_TEXTURE_2D, coarserTexture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, coarserW, coarserH);

        gl.glUseProgramObjectARB(coarse);
        glViewport(0, 0, coarseW, coarseH);
        for (int i = 3; i <= 5; ++i) {
            bindUnit(i - 3, screenTexture(i));
            setProgramSampler(coarse, ("level" + std::to_string(i)).c_str(), i - 3);
        }
        setProgramSampler(coarse, "coarser", 6);
        setWeights(coarse);
        drawGrid(coarseCoords, 4);
        bindUnit(0, nullptr);
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + 7);
        glBindTexture(GL_TEXTURE_2D, coarseTexture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, coarseW, coarseH);
        glViewport(0, 0, w, h);

        gl.glUseProgramObjectARB(fine);
        for (int i = 2; i <= 8; ++i) {
            bindUnit(i - 2, screenTexture(i));
            setProgramSampler(fine, ("level" + std::to_string(i)).c_str(), i - 2);
        }
        setProgramSampler(fine, "coarse", 7);
        setWeights(fine);
        drawGrid(fineCoords, 5);
        endCombinedDraw(8);
    }
    leaveAdditiveState(kSecondWavy * c, screenTexture(8), true);
}

// ---- Mosaic -----------------------------------------------------------------------------------

MosaicPlan mosaicPlan(const ParamBlock& block) {
    const ParamSlot& slot = block.slots[5];
    float a = static_cast<float>(11 - (slot.double1 * 0.4 + slot.slider1));
    if (!(a >= 4)) a = 4;  // also catches a value that is not a number
    if (a > 9) a = 9;
    MosaicPlan plan;
    plan.k = static_cast<int>(a);
    plan.f = std::fmod(a, 1.0f);
    return plan;
}

namespace {

void beginMosaic() {
    glDisable(GL_FOG);
    captureScreen(23);
    buildPyramid();
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

bool mosaicFootprintFits(const Texture* level, float step) {
    if (level == nullptr || level->repeat) return false;
    // The taps span 2 x step pixels, which is 2 x step x size / screen texels; a margin keeps
    // rounding of the coordinates from ever reaching a whole texel.
    return 2 * step * level->width < 0.99 * screenWidth() &&
           2 * step * level->height < 0.99 * screenHeight();
}

void mosaicPassBasic(ParamBlock& block) {
    const MosaicPlan plan = mosaicPlan(block);
    const int k = plan.k, w = screenWidth(), h = screenHeight();
    Texture* fine = screenTexture(k);
    Texture* coarse = screenTexture(k - 1);
    beginMosaic();
    auto drawPair = [&](int dx, int dy) {
        drawTextureRectAdditive(plan.f / 16, dx * (k - 2), dy * (k - 2), dx * (k - 2) + w,
                                dy * (k - 2) + h, w, h, fine);
        drawTextureRectAdditive((1 - plan.f) / 16, dx * (k - 3), dy * (k - 3), dx * (k - 3) + w,
                                dy * (k - 3) + h, w, h, coarse);
    };
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            setLevelFilter(fine, false);
            setLevelFilter(coarse, false);
            drawPair(dx, dy);
            setLevelFilter(fine, true);
            setLevelFilter(coarse, true);
            drawPair(dx, dy);
        }
    }
}

void mosaicPass(ParamBlock& block) {
    const MosaicPlan plan = mosaicPlan(block);
    const int k = plan.k;
    Texture* levels[2] = {screenTexture(k), screenTexture(k - 1)};
    const float weights[2] = {weight(plan.f / 16), weight((1 - plan.f) / 16)};
    const float steps[2] = {static_cast<float>(k - 2), static_cast<float>(k - 3)};
    unsigned terms = 0;
    for (int b = 0; b < 2; ++b) {
        if (weights[b] > 0 && levels[b] != nullptr) terms |= 1u << b;
    }
    PassPrograms* programs = passPrograms();
    // The combined draw needs the taps of each level within a texel of each other; on a screen
    // under about 512 pixels high they are not, and the straightforward form draws instead.
    GLhandleARB program = 0;
    if (programs && terms) {
        bool fits = true;
        for (int b = 0; b < 2; ++b) {
            if (terms & (1u << b)) fits = fits && mosaicFootprintFits(levels[b], steps[b]);
        }
        if (fits) program = programs->mosaic(terms);
    }
    if (program == 0) {
        mosaicPassBasic(block);
        return;
    }
    beginMosaic();
    setLevelFilter(levels[0], true);
    setLevelFilter(levels[1], true);

    beginCombinedDraw(program);
    setProgramVec2(program, "screen", static_cast<float>(screenWidth()),
                   static_cast<float>(screenHeight()));
    const char* names[2] = {"K", "K1"};
    int units = 0;
    for (int b = 0; b < 2; ++b) {
        if (!(terms & (1u << b))) continue;
        const std::string n = names[b];
        bindUnit(units, levels[b]);
        setProgramSampler(program, ("level" + n).c_str(), units++);
        setProgramFloat(program, ("weight" + n).c_str(), weights[b]);
        setProgramFloat(program, ("step" + n).c_str(), steps[b]);
    }
    drawScreenQuad();
    endCombinedDraw(units);
    leaveAdditiveState((1 - plan.f) / 16, levels[1], false);
}
