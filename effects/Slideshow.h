// Slideshow: still images of numbered image sets, one at a time, panning vertically and
// cross-fading to the next at the end of each period; set 0 shows the live video instead. Owns
// the image textures, loaded by its loader job at start-up. render and describe on the main
// thread, load on the loader thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Effect.h"
#include "gfx/LoaderJob.h"
#include "gfx/PictureSets.h"

// What one of the two passes of a frame draws. Pure: drives the render and the tests.
struct SlideshowPass {
    bool draw = false;      // false: the pass draws nothing
    double alpha = 0;       // opacity (above 1 acts as 1)
    bool useVideo = false;  // the live video texture instead of an image
    int set = -1;           // set index whose geometry (and image) is used
    int image = -1;         // image index in that set; -1 when the set has no images
    double xOffset = 0;     // quad centre and half size in the view of 2W x 2H units
    double yOffset = 0;
    double halfHeight = 0;
};

// Pass p (0 or 1) for the clock T (slot 10's integral x 0.0001), the set and image selectors
// (choice + count of slots 11 and 12), the images loaded per set and the window size W x H.
SlideshowPass slideshowPass(int p, double t, int64_t setSel, int64_t imgSel,
                            const std::vector<int>& imageCounts, int w, int h);

// "data/slideset<set>/image<image>.jpg", both numbers 1-based.
std::string slideImagePath(int set, int image);

class Slideshow : public Effect, public StagedLoader {
  public:
    // Starts the loader job; the images arrive once the application lets loading begin. The
    // job must have finished (or been given up by finishLoaderJobs) before the effect is
    // destroyed.
    Slideshow();

    int id() const override { return 14; }
    std::string name() const override { return "Slideshow"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread, no context: finds the sets and decodes every image.
    void prepare(int32_t a, int32_t b, int32_t c) override;
    // Loader thread, loader context current: makes the decoded images textures.
    void load(int32_t a, int32_t b, int32_t c) override;

    std::atomic<bool> loaded{false};  // set by load() once every image is in place
    bool loadStarted = false;
    PictureSets pictures;  // the JPEG sets of slideImagePath

  private:
    void drawPass(const SlideshowPass& pass, int w, int h);
};
