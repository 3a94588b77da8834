// The extrusion scenes: one effect class with five variants, each rebuilding a lit structure of
// quads every frame in the shared quad store (effects/ExtrusionBuild.h) and drawing it from
// vertex arrays: a city with its reflection (0), a steered tube (1), a tree over a grid (2), a
// twisting column (3) and a field of towers (4). The variant is chosen at registration; id()
// follows it and name() is the instance name. Main thread, render context current.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "effects/ExtrusionBuild.h"
#include "engine/Effect.h"

struct TabletState;
struct JoystickState;

// id() of variant v: 0 -> 2, 1 -> 13, 2 -> 5, 3 -> 11, 4 -> 12, any other -> 3.
int extrusionSceneId(int variant);

// The steering inputs: the tablet values and the first further value after tabletTY (the
// remote's x). Nothing in the system moves those, so with a joystick present its stick steers
// instead: x turns (tabletTX = 50 x), y drives (tabletTY = 2000 y at speed 1), the third axis
// bends the tube (tabletX = 0.5 + 0.5 z).
SteeringInput steeringInput(const TabletState& tablet, const JoystickState& joystick);

class ExtrusionScene : public Effect {
  public:
    // Takes the shared quad store (allocating it on first use).
    ExtrusionScene();

    int id() const override { return extrusionSceneId(variant); }
    std::string name() const override { return instanceName; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    QuadStore& store;
    CitySteering city;  // variant 0's ride, kept between frames
    TubeSteering tube;  // variant 1's flight, kept between frames

    // The vertex arrays of the store's quads, filled once per frame after building, with the
    // element lists of the quads; the outlines' lines too when `outlined`, and the reversed
    // quads (for drawTagReversed) when `mirrored`.
    void fillArrays(bool outlined, bool mirrored = false);
    // Narrows the draws that follow to the quads that can reach the screen under the current
    // projection and model-view: a quad whose bounding sphere lies wholly outside the view
    // volume, widened by `marginPixels` on each side for the width of the outlines, is left out.
    // GL would clip such a quad away whole, so the picture stays the same; the lighting, shading
    // and clipping of the rest of the structure is saved. With a tag (0..2) only that tag's quads
    // are looked at and only drawTag of that tag may follow. Off (cullHidden false) every quad is
    // drawn.
    void cullToView(double marginPixels = 4, int tag = -1);
    bool cullHidden = true;
    // Outline each edge once where quads share it: extrusion joins every side quad to its two
    // neighbours and to the moved quad along common edges, so each rim edge came twice, once in
    // each direction, and the lines are most of the city's time. Off draws every quad's whole
    // rim, the straightforward form.
    bool outlineEdgesOnce = true;
    int quadsDrawable = 0;  // quads the last cullToView kept

    // GL_QUADS of every quad with tag t (or every quad for t = -1), corners c0..c3 with texture
    // coordinates (0,0), (1,0), (1,1), (0,1) and the quad's normal; reversed: c3..c0, for
    // mirrored copies. Leaves the vertex, normal and texture-coordinate arrays enabled.
    void drawTag(int t, bool reversed = false);
    void drawAll() { drawTag(-1); }
    void drawTagReversed(int t) { drawTag(t, true); }
    // The rim of every quad (t = -1) or of those with tag t as black GL_LINES, lighting off.
    void drawOutlines(int t);
    // The lines drawOutlines(-1) would draw now.
    int outlineLines() const { return static_cast<int>(drawn->lines[3].size() / 2); }

  private:
    void renderCity(ParamBlock& block);
    void renderTube(ParamBlock& block);
    void renderTree(ParamBlock& block);
    void renderColumn(ParamBlock& block);
    void renderTowers(ParamBlock& block);

    // Element lists into the vertex arrays, by tag (3 = all).
    struct IndexLists {
        std::vector<unsigned> quads[4][2];  // forward and reversed
        std::vector<unsigned> lines[4];
        void clear();
        void add(int quad, int tag, unsigned edgeMask, bool reversed);
    };

    std::vector<float> positions, normals, texCoords;
    // Clears the edge-mask bit of every edge an earlier quad already has.
    void markSharedEdges();

    std::vector<float> spheres;  // per quad: centre x, y, z and radius
    std::vector<int> quadsOfTag[3];
    std::vector<uint8_t> edgeMasks;  // per quad: bit e set to outline edge c_e c_(e+1)
    std::vector<int> edgeTable;      // open-addressed edges seen, for outlineEdgesOnce
    float bounds[4][4] = {};     // a sphere around each tag's quads and (3) around all
    bool withReversed = false;  // fillArrays listed the reversed quads
    IndexLists all, visible;
    const IndexLists* drawn = &all;
};
