// The show's effect table. Constant data.
#include "engine/ShowEffects.h"

namespace {

// The position in this array is the registry index; the id column is a separate number that does
// not follow the order and can repeat (rows 10 and 13 both hold 29), so every lookup below goes by
// index.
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

// The catalogue's rows after the show's. The extrusion scenes' ids follow their variant
// (0 -> 2, 1 -> 13, 2 -> 5, 3 -> 11, 4 -> 12) and their names are their instance names.
const ShowEffectInfo kCatalogueEffects[kCatalogueEffectCount - kShowEffectCount] = {
    {"brain0", "Brain", 15},
    {"equalizer0", "Equalizer", 23},
    {"tarneffect0", "Tarneffect", 17},
    {"particles0", "Particles", 6},
    {"robot0", "Robot", 10},
    {"ubeffect0", "UBeffect", 18},
    {"fractalzoom0", "FractalZoom", 4},
    {"null0", "NullEffect", 28},
    {"midivideo0", "MidiVideoLayer", 26},
    {"videobubbles0", "VideoBubbles", 27},
    {"playman0", "Playman", 25},
    {"ribbon0", "RIBBON", 24},
    {"ExtrudeCity", "ExtrudeCity", 2},
    {"ExtrudeTube", "ExtrudeTube", 13},
    {"ExtrudeTree", "ExtrudeTree", 5},
    {"ExtrudeColumn", "ExtrudeColumn", 11},
    {"ExtrudeTowers", "ExtrudeTowers", 12},
    {"lotjuke0", "Lotjuke", 6},
};

}  // namespace

// Only the show's sixteen rows are reachable here: index 16 returns null even though the catalogue
// has a row 16.
const ShowEffectInfo* showEffectInfo(int index) {
    return index >= 0 && index < kShowEffectCount ? &kShowEffects[index] : nullptr;
}

// Returns "" rather than null for an index outside the table, so a caller can print the result
// without testing it.
const char* showEffectName(int index) {
    const ShowEffectInfo* info = showEffectInfo(index);
    return info ? info->effectName : "";
}

// Rows 0..15 come from the show table and 16..33 from kCatalogueEffects at index - 16; for
// example, 28 gives row 12, "ExtrudeCity" (kFirstExtrusionEntry), and 33 gives row 17, "lotjuke0"
// (kLotjukeEntry).
const ShowEffectInfo* catalogueEffectInfo(int index) {
    if (index >= 0 && index < kShowEffectCount) return &kShowEffects[index];
    if (index >= kShowEffectCount && index < kCatalogueEffectCount) {
        return &kCatalogueEffects[index - kShowEffectCount];
    }
    // A negative index or one of 34 or more finds no row.
    return nullptr;
}

const char* catalogueEffectName(int index) {
    const ShowEffectInfo* info = catalogueEffectInfo(index);
    return info ? info->effectName : "";
}
