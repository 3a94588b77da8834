// The numbered picture sets an effect shows (set 1, 2, ... each holding image 1, 2, ...): finding
// the sets, decoding every picture and making the textures, from the effect's numbered files or
// from the performer's own picture folder (--pictures). decode runs on the loader thread without
// the GL context, upload with the loader context held; the owner lets the main thread read the
// sets once it has marked the load finished. The picture folder is chosen on the main thread
// before any effect is made.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gfx/ImageLoaders.h"
#include "gfx/Texture.h"

// The performer's own pictures: the files of set 1, 2, ..., each set's in order.
struct PictureFolder {
    std::string folder;
    std::vector<std::vector<std::string>> sets;
    int pictureCount() const;
};

// The largest side a picture from the performer's folder keeps: larger ones are scaled down to
// fit (the show's own pictures are at most 1024 x 1024), so a folder of photographs costs
// little memory.
constexpr int kOwnPictureMaxSide = 1024;

// Lists the pictures of `dir`: its loose pictures form set 1, then each subfolder, in name order,
// is the next set holding its own pictures in name order (names compared with their digit runs
// as numbers, so "2.jpg" comes before "10.jpg"; hidden files and deeper folders are passed over).
// A picture is any file whose bytes start as PNG or JPEG, whatever its name; a file named as a
// picture whose bytes are neither costs one line. False, with `error` set to one line, when the
// folder cannot be read or holds no picture at all. At most kMaxSets sets of kMaxImages.
bool scanPictureFolder(const std::string& dir, PictureFolder& out, std::string& error);
// Every PictureSets loads `folder` from now on instead of its numbered files; an empty folder
// (no sets) goes back to the numbered files. Main thread, before the effects are made.
void usePictureFolder(PictureFolder folder);
const PictureFolder& pictureFolderInUse();

// `picture` scaled down to fit kOwnPictureMaxSide on both sides, its proportions kept; a picture
// that fits is returned unchanged. Any thread.
DecodedPicture fitOwnPicture(DecodedPicture picture);

struct PictureSets {
    static constexpr int kMaxSets = 256;
    static constexpr int kMaxImages = 256;  // per set

    // The file of an image, both numbers 1-based.
    using PathOf = std::string (*)(int set, int image);

    // Loader thread, no GL context needed. Sets are numbered from 1 without gaps: the first one
    // without a readable image 1 ends the list. Within a set, the first image that does not
    // decode ends the set. A loader's pause follows each attempt (pauseBetweenLoaderFiles).
    // With a picture folder in use its sets are loaded instead: a picture that does not decode
    // is left out with one line naming it, and the rest of its set still loads.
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
    void decodeOwn(const PictureFolder& own, DecodePicture decodePicture);

    std::vector<std::vector<DecodedPicture>> decoded;  // [set][image], until upload
};
