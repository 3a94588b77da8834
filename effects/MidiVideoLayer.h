// MidiVideoLayer: VideoLayer played from a MIDI keyboard. For every note that MIDI input 0
// holds it draws one rectangle of the live video or of an image set, placed across the window by
// the note number and faded by the note's velocity. Owns the image textures, loaded by its
// loader job at start-up. render and describe on the main thread, load on the loader thread.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "effects/MidiVideoLayerLogic.h"
#include "engine/Effect.h"
#include "gfx/LoaderJob.h"
#include "gfx/PictureSets.h"
#include "gl/GlTable.h"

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
    // Draws every note's rectangle(s) as its own blended draw, the straightforward form. Off:
    // up to kLayersPerDraw rectangles are summed by one program in one draw (a run of notes
    // showing the same opaque picture at the same place is one lookup), within the rounding of
    // the blended draws (kept for a test that compares both).
    bool basicDrawing = false;
    static constexpr int kLayersPerDraw = 8;

    ~MidiVideoLayer() override;

  private:
    // One rectangle of the summed form: its picture, its corners in note-view units and the
    // weights of the blends it stands for (see layerFragment in the source).
    struct Layer {
        Texture* texture;
        PictureQuad quad;
        double sum;   // colour share: the strength squared, or a run's combined share
        double keep;  // 1 - the share of the picture below that is kept
    };
    // Adds the note's rectangle(s) with strength `a`, joining it to the last layer when that
    // shows the same opaque picture at the same place.
    void addLayers(const VideoLayerQuads& quads, Texture& texture, double a);
    // Draws `layers` in draws of up to kLayersPerDraw, in the note view.
    void drawLayers();
    // Builds the programs for 1 .. kLayersPerDraw layers once; false where any did not build.
    bool layerProgramsReady();

    std::vector<Layer> layers;                  // this frame's, kept to reuse the storage
    GLhandleARB programs[kLayersPerDraw] = {};  // programs[i] sums i + 1 layers
    bool programsTried = false;
    // The texture of `picture`: the live video texture or a loaded image; null when none.
    Texture* pictureTexture(const VideoLayerPicture& picture) const;
};
