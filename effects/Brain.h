// Brain: a stack of 110 scan slices drawn as additive horizontal planes, seen from above and in
// front; a bright band travels through the stack and the stack turns, driven by slot integrals.
// Owns the slice textures, loaded by its loader job. render and describe on the main thread,
// load on the loader thread.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "engine/Effect.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/Texture.h"

constexpr int kBrainSliceCount = 110;

// "data/aivo/aivo_" + the number with a leading "0" below 10 + ".jpg", n from 1.
std::string brainSlicePath(int n);
// The brightness of slice i with the band at a: 1 - |a - i|^3 / 10, at least 0.025.
double brainSliceBrightness(double a, int i);
// The band's position for slot 10's integral t10: fmod(t10 / 100, 110) (keeps the sign).
double brainBandPosition(double t10);

class Brain : public Effect, public StagedLoader {
  public:
    // Starts the loader job; nothing is drawn until it has loaded. The job must have finished
    // (or been given up by finishLoaderJobs) before the effect is destroyed, with a GL context
    // current (it deletes its textures).
    Brain();

    int id() const override { return 15; }
    std::string name() const override { return "Brain"; }
    // Nothing at all (not even the standard clear) before the load; afterwards the standard
    // clear, then every second slice, even and odd ones on alternate frames; ends with
    // resetState() and additive blending on.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread, no context: decodes the 110 slices, pausing once per tenth of a second of
    // decoding so the loading screen keeps its frames.
    void prepare(int32_t a, int32_t b, int32_t c) override;
    // Loader thread, loader context current: the slices' textures from the decoded pictures.
    void load(int32_t a, int32_t b, int32_t c) override;

    std::atomic<bool> loaded{false};
    std::unique_ptr<Texture> slices[kBrainSliceCount];

  private:
    DecodedPicture decoded[kBrainSliceCount];  // between prepare and load
};

// Flipped by every Brain render, shared by all instances: which half of the slices is drawn.
extern int brainParity;
