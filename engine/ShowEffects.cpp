// The show's effect table. Constant data.
#include "engine/ShowEffects.h"

namespace {

const ShowEffectInfo kShowEffects[kShowEffectCount] = {
    {"generaatio0", "Generaatio", 7},
    {"deepness0", "Deepness", 1},
    {"video0", "VideoLayer", 8},
    {"postlayer0", "PostLayer", 9},
    {"slideshow0", "Slideshow", 14},
    {"dist0", "DistLayer", 16},
    {"imagemosaik0", "IMosaik", 20},
    {"arrowzoom0", "Arrows", 19},
    {"grid3d", "Grid3D", 21},
    {"displacement", "Displacement", 22},
    {"sharpen0", "Sharpen", 29},
    {"achromatopsia0", "Achroma", 30},
    {"NES0", "NES", 31},
    {"Median0", "GLSL Median", 29},
    {"Suoli", "Suoli", 33},
    {"vdistort", "VDistort", 34},
};

}  // namespace

const ShowEffectInfo* showEffectInfo(int index) {
    return index >= 0 && index < kShowEffectCount ? &kShowEffects[index] : nullptr;
}

const char* showEffectName(int index) {
    const ShowEffectInfo* info = showEffectInfo(index);
    return info ? info->effectName : "";
}
