// VideoBubbles: up to 10000 small masked windows onto the live video, each a square showing the
// video through a mask picture's alpha, in one of four patterns: a ring, rising and swaying
// bubbles, a spiral into depth or a tunnel. Owns the bubble records and the four masks, loaded in
// the constructor. Main thread.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/VideoBubblesLogic.h"
#include "engine/Effect.h"
#include "gfx/Texture.h"
#include "gl/GlTable.h"

class VideoBubbles : public Effect {
  public:
    // Makes every bubble from the C library's random numbers and loads the masks (render context
    // current); a missing mask shows the video unmasked.
    VideoBubbles();

    int id() const override { return 27; }
    std::string name() const override { return "VideoBubbles"; }
    // Ends with resetState() and both texture units plain (no texturing, modulate); blending is
    // left on.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    std::vector<Bubble> bubbles;                       // kBubbleCapacity records
    std::unique_ptr<Texture> masks[kBubbleMaskCount];  // "data/bubblemask.png", 2, 3, 4
    int bubbleCount = 0;                               // bubbles drawn by the last render
    // Draws each bubble with its own matrix push, turns and immediate-mode quad, the
    // straightforward form. Off: every corner is placed on the CPU and all bubbles go in one
    // draw, the same picture at a fraction of the cost (kept for a test that compares both).
    bool basicDrawing = false;
    // The batched form reads the video and the mask through two units. On: the mask is
    // multiplied into a copy of the video (a strip for each mask level from 1 up that the
    // bubbles' sizes pick, made again when the video or the mask changes) and those bubbles read
    // that copy alone, one lookup where there were two; within the visual tolerance of the
    // two-unit form (kept for a test that compares both).
    bool bakedMask = true;

    ~VideoBubbles() override;

  private:
    // One vertex of the batched form: position, then the coordinates both units sample.
    struct Vertex {
        float x, y, z;
        float s, t;
    };
    void drawBubblesBasic(const BubbleSettings& settings);
    void drawBubblesBatched(const BubbleSettings& settings, Texture& video, Texture* mask);
    // The copy of the video with strips 0 .. levels - 1 for `video` x mask level; false where
    // there is no framebuffer to draw it in.
    bool makeBakedCopy(const Texture& video, int levels);
    // Draws `video` x `mask` at mask level `level` into strip `level` of the copy.
    void bakeStrip(Texture& video, Texture& mask, int level);

    std::vector<Vertex> vertices;   // this frame's corners, kept to reuse the storage
    std::vector<int> vertexLevels;  // the mask level of each bubble of `vertices`
    // The baked copy: strips of the video's size with an empty row above and below each (as the
    // clamped video's border), `bakedFramebuffer` drawing into it.
    std::unique_ptr<Texture> baked;
    GLuint bakedFramebuffer = 0;
    int bakedWidth = 0, bakedStrip = 0, bakedLevels = 0;
    // What each strip holds: the versions of the video and of the mask (0, 0: nothing yet).
    std::vector<std::pair<uint64_t, uint64_t>> bakedFrom;
};
