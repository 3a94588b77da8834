// The numbered picture sets an effect shows (set 1, 2, ... each holding image 1, 2, ...): finding
// the sets and loading every picture as a texture. load runs on the loader thread; the owner lets
// the main thread read the sets once it has marked the load finished.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gfx/Texture.h"

struct PictureSets {
    static constexpr int kMaxSets = 256;
    static constexpr int kMaxImages = 256;  // per set

    // The file of an image, both numbers 1-based.
    using PathOf = std::string (*)(int set, int image);
    // A texture loader of gfx/ImageLoaders.h: null when the file is missing or does not decode.
    using LoadTexture = std::unique_ptr<Texture> (*)(const std::string& path, int filterLevel);

    // Loader thread, loader context current. Sets are numbered from 1 without gaps: the first one
    // without a readable image 1 ends the list. Within a set, the first image that does not load
    // ends the set. Each image is loaded with `filterLevel`, not repeating, with a short pause
    // after each file; the textures are complete (glFinish) when this returns.
    void load(PathOf pathOf, LoadTexture loadTexture, int filterLevel);

    int setCount = 0;
    std::vector<std::vector<std::unique_ptr<Texture>>> images;  // [set][image]
    std::vector<int> imageCounts;                               // images loaded per set
};
