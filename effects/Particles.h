// Particles: the surface of a morphing figure covered with textured sprites. The figure
// ("data/robotti.lwd") steps through its morph frames, its surface becomes a point cloud sorted
// far to near, and a square sprite is drawn at every point. Owns the mesh, the cloud and five
// sprite textures, loaded in the constructor. Main thread.
#pragma once
#include <memory>
#include <vector>

#include "engine/Effect.h"
#include "gfx/Ob3Mesh.h"
#include "gfx/PointCloud.h"
#include "gfx/Texture.h"

class Particles : public Effect {
  public:
    static constexpr const char* kMeshPath = "data/robotti.lwd";
    static constexpr int kSpriteCount = 5;

    // Loads the five sprites "data/particles/0.png" .. "4.png" (RGBA, filter level 3) and the
    // figure (GL context current). A missing figure shows the fatal load message; a missing
    // sprite leaves the points untextured.
    Particles();
    ~Particles() override = default;

    int id() const override { return 6; }
    std::string name() const override { return "Particles"; }
    // After the standard clear: nothing while the figure is not loaded. Ends with resetState(),
    // blending left on with (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), flat shading and the scene's
    // projection in place.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    std::unique_ptr<Texture> sprites[kSpriteCount];
    Ob3Mesh mesh;
    PointCloud cloud;

  private:
    // One quad of half size h per cloud point, far to near, from a vertex array.
    void drawSprites(float h);

    std::vector<float> quadVertices;  // per corner: s, t, x, y, z (GL_T2F_V3F)
};
