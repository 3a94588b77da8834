// MidiVideoLayer: VideoLayer played from a MIDI keyboard. For every note that MIDI input 0
// holds it draws one rectangle of the live video or of an image set, placed across the window by
// the note number and faded by the note's velocity. Owns the image textures, loaded by its
// loader job at start-up. render and describe on the main thread, load on the loader thread.
#pragma once
#include <atomic>
#include <string>

#include "effects/MidiVideoLayerLogic.h"
#include "engine/Effect.h"
#include "gfx/LoaderJob.h"
#include "gfx/PictureSets.h"

class MidiVideoLayer : public Effect, public StagedLoader {
  public:
    // Starts the loader job, as VideoLayer does. The job must have finished (or been given up
    // by finishLoaderJobs) before the effect is destroyed, with a GL context current.
    MidiVideoLayer();

    int id() const override { return 26; }
    std::string name() const override { return "MidiVideoLayer"; }
    // Draws over the picture below (describe keeps colour and depth); ends with resetState().
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread, no context: decodes every image of the sets (beside other jobs' uploads).
    void prepare(int32_t, int32_t, int32_t) override;
    // Loader thread, loader context current: the textures, then `loaded`.
    void load(int32_t, int32_t, int32_t) override;

    std::atomic<bool> loaded{false};  // set once every image is in place
    bool loadStarted = false;
    PictureSets pictures;  // the PNG sets of videoLayerImagePath

  private:
    // The texture of `picture`: the live video texture or a loaded image; null when none.
    Texture* pictureTexture(const VideoLayerPicture& picture) const;
};
