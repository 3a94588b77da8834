// Finding and loading the numbered picture sets (see PictureSets.h). Loader thread, loader
// context current.
#include "gfx/PictureSets.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Leaves the drawing thread room between files.
constexpr auto kLoadPause = std::chrono::milliseconds(25);

bool fileReadable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

void PictureSets::load(PathOf pathOf, LoadTexture loadTexture, int filterLevel) {
    int sets = 0;
    while (sets < kMaxSets && fileReadable(pathOf(sets + 1, 1))) ++sets;
    setCount = sets;
    imageCounts.assign(sets, 0);
    images.clear();
    images.resize(sets);

    for (int j = 0; j < sets; ++j) {
        for (int k = 0; k < kMaxImages; ++k) {
            std::unique_ptr<Texture> image = loadTexture(pathOf(j + 1, k + 1), filterLevel);
            const bool ok = image != nullptr;
            if (ok) {
                image->setRepeat(false);
                images[j].push_back(std::move(image));
                imageCounts[j] += 1;
            }
            std::this_thread::sleep_for(kLoadPause);
            if (!ok) break;
        }
    }
    glFinish();  // the textures are complete before the drawing context uses them
}
