// Deepness: a 3D flight down a tunnel of additive light tubes, with rings of tumbling
// environment-mapped boxes, two cannons at the tunnel's ends, dark and bright shells and pulsing
// light rings. Owns its meshes and textures, loaded on a loader thread; draws on the main thread.
#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "effects/DeepnessLogic.h"
#include "engine/Effect.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/Ob3Mesh.h"
#include "gfx/Texture.h"
#include "gfx/ViewVolume.h"

class Deepness : public Effect, public StagedLoader {
  public:
    // Starts the loader job at once; the effect draws nothing until the job has loaded.
    Deepness();
    // Releases the meshes and textures (GL context current). Destroy only once the loader job
    // has finished or has been given up by finishLoaderJobs().
    ~Deepness() override;

    int id() const override { return 1; }
    std::string name() const override { return "Deepness"; }
    // Nothing at all (not even the standard clear) before loading has finished. Leaves texture
    // unit 0 active with texturing, blending and lighting off, depth writes and depth test on,
    // culling off once a tube was drawn, and the scene's projection in place.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread, no context: decodes the pictures and reads the meshes.
    void prepare(int32_t a, int32_t b, int32_t c) override;
    // Loader thread, loader context current: textures, box seeds, the meshes' display lists;
    // then sets `loaded`.
    void load(int32_t a, int32_t b, int32_t c) override;

    // Draw the tubes of an element from one vertex array per run of tubes that share a texture
    // and a blend function, leaving out additive tubes whose alpha is 0 or less (they add
    // nothing); off draws each tube on its own, as the straightforward form.
    bool batchTubes = true;
    // Leave out the boxes that lie wholly outside the view (a box is some 300 triangles, and
    // most of a frame's time went into boxes nobody sees); off draws all 640.
    bool cullHiddenBoxes = true;
    // Draw boxes that are thin on screen from coarse forms of the box mesh (the rounding of
    // the edges left out where it spans less than a pixel or so); off draws every box in full.
    bool coarseBoxes = true;
    int boxesDrawn = 0;   // boxes the last frame drew
    int boxesCoarse = 0;  // of them, drawn from a coarse form

    // Loader-thread work on the GL context, written before `loaded` is set.
    std::atomic<bool> loaded{false};
    bool loadStarted = false;
    BoxSeed boxSeeds[kDeepnessRings];
    Ob3Mesh boxMesh;                            // "data/deepness/loota2.ob3"
    float boxRadius = 0;                        // farthest box vertex from the box's origin
    GLuint boxListFine = 0, boxListCoarse = 0;  // the coarse forms' blended-normal lists
    Ob3Mesh cannonMesh;                         // "data/deepness/tykki.ob3"
    std::unique_ptr<Texture> highlightTexture;  // sphere-mapped on texture unit 1
    std::unique_ptr<Texture> baseTexture;       // screen-projected on texture unit 0
    std::unique_ptr<Texture> glowTextureA;      // light tubes, warp shells
    std::unique_ptr<Texture> glowTextureB;      // burn rings
    std::unique_ptr<Texture> noiseTexture;      // space shells, nearest filtering

  private:
    // What prepare decoded, until load makes the textures.
    DecodedPicture highlightPicture, basePicture, glowPictureA, glowPictureB, noisePicture;
    bool boxMeshRead = false;
    bool cannonMeshRead = false;

    void drawScene(ParamBlock& block);
    void placeCamera(const ParamBlock& block, const DeepnessInputs& in);
    void drawBoxRings(const ParamBlock& block, const DeepnessInputs& in);
    void drawCannons(const DeepnessInputs& in);
    void drawBurnRings(const ParamBlock& block, const DeepnessInputs& in);
    void drawLightTubes(const ParamBlock& block);
    void drawShells(const ParamBlock& block, const DeepnessInputs& in);

    // The box material: the base texture projected from the screen on unit 0 plus the sphere-
    // mapped highlight on unit 1 (added signed); sets the perspective. Leaves unit 1 active.
    void beginBoxMaterial(const ParamBlock& block, float fov);
    // Texture generation and texturing off on both units, lighting off, texture matrix of unit 0
    // reset; leaves unit 0 active and the model-view matrix current.
    void endBoxMaterial();
    // Ring i of 20 boxes with twist `twist`.
    void drawBoxRing(const ParamBlock& block, double twist, int i, const DeepnessInputs& in,
                     const ViewVolume& view, double pixelsPerUnit);
    // An open prism of |n| flat sides around the z axis: additive for n > 0, darkening for
    // n <= 0. Leaves blending off and depth writes off. A tube whose picture did not load is
    // left out (untextured it would cover the tunnel in flat white or black).
    void drawTube(const TubeSpec& tube);
    // The tubes in order: batched or one by one (see batchTubes).
    void drawTubes(const std::vector<TubeSpec>& list);
    // One run of tubes with the same texture and blend function from `batch`.
    void drawTubeBatch(Texture* texture, bool additive, size_t vertices);
    Texture* tubeTexture(TubeTexture which) const;

    LoaderJob* job = nullptr;
    std::vector<TubeSpec> tubes;  // scratch list of the tubes of one element
    std::vector<float> batch;     // scratch: x, y, z, u, v, r, g, b, a per tube corner
};
