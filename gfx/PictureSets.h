// The numbered picture sets an effect shows (set 1, 2, ... each holding image 1, 2, ...): finding
// the sets, decoding every picture and making the textures. decode runs on the loader thread
// without the GL context, upload with the loader context held; the owner lets the main thread
// read the sets once it has marked the load finished.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gfx/ImageLoaders.h"
#include "gfx/Texture.h"

struct PictureSets {
    static constexpr int kMaxSets = 256;
    static constexpr int kMaxImages = 256;  // per set

    // The file of an image, both numbers 1-based.
    using PathOf = std::string (*)(int set, int image);

    // Loader thread, no GL context needed. Sets are numbered from 1 without gaps: the first one
    // without a readable image 1 ends the list. Within a set, the first image that does not
    // decode ends the set. A loader's pause follows each attempt (pauseBetweenLoaderFiles).
    void decode(PathOf pathOf, DecodePicture decodePicture);
    // Loader thread, loader context current: every decoded picture becomes a texture with
    // `filterLevel`, not repeating; the textures are complete (glFinish) when this returns.
    void upload(int filterLevel);
    // decode, then upload.
    void load(PathOf pathOf, DecodePicture decodePicture, int filterLevel);

    int setCount = 0;
    std::vector<std::vector<std::unique_ptr<Texture>>> images;  // [set][image]
    std::vector<int> imageCounts;                               // images loaded per set

  private:
    std::vector<std::vector<DecodedPicture>> decoded;  // [set][image], until upload
};
