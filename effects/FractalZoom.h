// FractalZoom: an endless zoom through a numbered sequence of pictures, five of them drawn as
// nested squares each twice the size of the one inside. Owns the textures of one animation set;
// the set that slot 14 asks for is loaded by a loader job started from render while the previous
// set keeps playing. render and describe on the main thread, load on a loader thread; the set
// lock guards the set between them.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "effects/FractalZoomLogic.h"
#include "engine/Effect.h"
#include "gfx/Texture.h"

class FractalZoom : public Effect, public EffectLoader {
  public:
    // Starts no loading: the first render asks for its set.
    FractalZoom() = default;
    // Releases the set (GL context current). Destroy only once no load job is running (after
    // finishLoaderJobs() at exit).
    ~FractalZoom() override;

    int id() const override { return 4; }
    std::string name() const override { return "FractalZoom"; }
    // Starts loading the set slot 14 asks for when it is not the one shown and no load is under
    // way (a fixed-step run waits for that load, so the set shows from this frame on); then
    // draws the shown set, if any. Clears only the depth buffer. Leaves depth test,
    // depth writes and culling on, blending and texturing as the blend mode left them.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread, loader context current: loads set `set` image by image, then swaps it in.
    void load(int32_t a, int32_t set, int32_t c) override;

    // Number of the shown set plus one, 0 while none is; and its images (entries may be null).
    int currentSet() const;
    int frameCount() const;
    bool loading() const { return busy; }

  private:
    void draw(const ParamBlock& block);

    mutable std::mutex setLock;  // guards shownSet, frames
    int shownSet = 0;
    std::vector<std::unique_ptr<Texture>> frames;
    std::atomic<bool> busy{false};  // a set load is under way
};
