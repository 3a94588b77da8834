// Finding, decoding and uploading the numbered picture sets (see PictureSets.h). Loader thread.
#include "gfx/PictureSets.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>

#include "gfx/LoaderJob.h"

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

void PictureSets::decode(PathOf pathOf, DecodePicture decodePicture) {
    int sets = 0;
    while (sets < kMaxSets && fileReadable(pathOf(sets + 1, 1))) ++sets;
    setCount = sets;
    decoded.clear();
    decoded.resize(sets);
    for (int j = 0; j < sets; ++j) {
        for (int k = 0; k < kMaxImages; ++k) {
            DecodedPicture picture = decodePicture(pathOf(j + 1, k + 1));
            const bool ok = !picture.empty();
            if (ok) decoded[j].push_back(std::move(picture));
            pauseBetweenLoaderFiles(kLoadPause);
            if (!ok) break;
        }
    }
}

void PictureSets::upload(int filterLevel) {
    imageCounts.assign(setCount, 0);
    images.clear();
    images.resize(setCount);
    for (int j = 0; j < setCount && j < static_cast<int>(decoded.size()); ++j) {
        for (DecodedPicture& picture : decoded[j]) {
            std::unique_ptr<Texture> image = makePictureTexture(std::move(picture), filterLevel);
            if (image == nullptr) break;
            image->setRepeat(false);
            images[j].push_back(std::move(image));
            imageCounts[j] += 1;
        }
    }
    decoded.clear();
    glFinish();  // the textures are complete before the drawing context uses them
}

void PictureSets::load(PathOf pathOf, DecodePicture decodePicture, int filterLevel) {
    decode(pathOf, decodePicture);
    upload(filterLevel);
}
