// The combining shaders of the fast glow, glow2 and mosaic passes (one full-window draw summing the
// weighted pyramid levels), owned by the ScreenTextures set and built on first use, and the program
// builder all fast passes share. Main thread, render context current.
#pragma once
#include <map>
#include <string>

#include "gl/GlTable.h"

class PassPrograms {
public:
    PassPrograms() = default;
    ~PassPrograms();
    PassPrograms(const PassPrograms&) = delete;
    PassPrograms& operator=(const PassPrograms&) = delete;

    // Each gives the program, or 0 where it cannot be built (the pass then draws its
    // straightforward form). A failed build is not retried.

    // Glow: bit 0 of `terms` samples the dimmed screen copy, bit i (2 .. 9) pyramid level i.
    GLhandleARB glow(unsigned terms);
    // Glow2, fine draw: levels 2 .. 8 sampled nearest at their first wavy coordinates, level 2
    // linear unbent and at its two other wavy coordinates, plus the coarse sum read linear.
    GLhandleARB glow2();
    // Glow2, coarse draw (at half resolution): levels 3 .. 5 linear unbent and at their second
    // and third wavy coordinates, plus the coarser draw's sum.
    GLhandleARB glow2Coarse();
    // Glow2, coarser draw (at a quarter of the resolution): levels 6 .. 8 likewise.
    GLhandleARB glow2Coarser();
    // The textures the coarse (`which` 0) and coarser (1) draws are copied into, `width` x
    // `height` (made again at another size); 0 for an empty size.
    GLuint glow2CoarseTexture(int which, int width, int height);
    // Mosaic: bit 0 samples level k, bit 1 level k - 1, at nine offsets, nearest and linear,
    // from the 3 x 3 texels the nine taps share; only for levels whose taps lie less than a
    // texel apart (mosaicFootprintFits).
    GLhandleARB mosaic(unsigned terms);

private:
    std::map<unsigned, GLhandleARB> glowPrograms;
    std::map<unsigned, GLhandleARB> mosaicPrograms;
    GLhandleARB glow2Program = 0;
    bool glow2Built = false;
    GLhandleARB glow2CoarseProgram = 0;
    bool glow2CoarseBuilt = false;
    GLhandleARB glow2CoarserProgram = 0;
    bool glow2CoarserBuilt = false;
    struct SumTexture {
        GLuint name = 0;
        int width = 0, height = 0;
    };
    SumTexture sumTextures[2];
};

// The programs of the current screen texture set (created on first use); null without a set.
PassPrograms* passPrograms();

// Compiles and links a vertex and a fragment shader silently: 0 where GL has no shader objects,
// fewer than `unitsNeeded` texture image units or `coordsNeeded` coordinate sets, or the program
// does not build (the pass then draws its straightforward form).
GLhandleARB buildPassProgram(const std::string& vertex, const std::string& fragment,
                             GLint unitsNeeded = 1, GLint coordsNeeded = 1);

// Sets sampler uniform `name` of `program` to texture unit `unit`, float uniforms likewise.
void setProgramSampler(GLhandleARB program, const char* name, int unit);
void setProgramFloat(GLhandleARB program, const char* name, float value);
void setProgramVec2(GLhandleARB program, const char* name, float x, float y);
