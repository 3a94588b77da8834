// VideoLayer: one textured rectangle, the live video or a still image of the numbered PNG image
// sets, moved, scaled, rotated, faded, doubled and shaken by its slots. Owns the image textures,
// loaded by its loader job at start-up. render and describe on the main thread, load on the
// loader thread.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "effects/VideoLayerLogic.h"
#include "engine/Effect.h"
#include "gfx/LoaderJob.h"
#include "gfx/PictureSets.h"

// "data/imageset<set>/image<image>.png", both numbers 1-based.
std::string videoLayerImagePath(int set, int image);
// Draws each quad as GL_QUADS with the bound picture upright (texture row t = 1 along the top).
void drawPictureQuads(const VideoLayerQuads& quads);

class VideoLayer : public Effect, public StagedLoader {
  public:
    // Starts the loader job; the images arrive once the application lets loading begin. The job
    // must have finished (or been given up by finishLoaderJobs) before the effect is destroyed,
    // and the effect is destroyed with a GL context current (it deletes its textures).
    VideoLayer();

    int id() const override { return 8; }
    std::string name() const override { return "VideoLayer"; }
    // Draws over the picture below (describe keeps colour and depth); ends with resetState()
    // when it drew, and leaves the state untouched apart from the clear when it did not.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread, no context: finds the sets and decodes every image.
    void prepare(int32_t a, int32_t b, int32_t c) override;
    // Loader thread, loader context current: makes the decoded images textures.
    void load(int32_t a, int32_t b, int32_t c) override;

    std::atomic<bool> loaded{false};  // set by load() once every image is in place
    bool loadStarted = false;
    PictureSets pictures;  // the PNG sets of videoLayerImagePath

  private:
    // The texture of `picture`: the live video texture or a loaded image; null when there is
    // none (no picture, or no video capture).
    Texture* pictureTexture(const VideoLayerPicture& picture) const;
};
