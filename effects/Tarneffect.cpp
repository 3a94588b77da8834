// Tarneffect: loads its assets and draws nothing. Main thread, render context current.
#include "effects/Tarneffect.h"

#include <string>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/StandardClear.h"

// Paths ending in ".lwd" go to the LWD loader, all others to the OB3 loader; the same sphere file
// fills two slots.
const char* const Tarneffect::kMeshPaths[kMeshCount] = {
    "data/deepness/tykki.ob3", "data/knot2.ob3",           "data/pallo.ob3",  "data/pallo.ob3",
    "data/robotti.lwd",        "data/deepness/loota2.ob3", "data/pallo2.ob3", "data/pallo.lwd",
};

Tarneffect::Tarneffect() {
    texture = loadPngTexture(kTexturePath, 3);
    for (int i = 0; i < kMeshCount; ++i) {
        const std::string path = kMeshPaths[i];
        // The test needs more than four characters and is case-sensitive, so a path that is
        // exactly ".lwd", or one ending in ".LWD", is loaded as OB3.
        const bool lwd = path.size() > 4 && path.compare(path.size() - 4, 4, ".lwd") == 0;
        if (lwd) {
            meshes[i].loadLwd(path);
        } else {
            meshes[i].loadOb3(path);
        }
    }
}

void Tarneffect::describe(ParamBlock& block) {
    describeIdentity(block);
    // Slots 10 and 11 are only named; render reads neither.
    block.slots[10].name = "timer";
    block.slots[11].name = "zoom";
}

void Tarneffect::render(ParamBlock& block) {
    standardClear(block);
}
