// Tarneffect: a catalogue entry that holds a texture and eight meshes and draws nothing; a layer
// showing it keeps whatever its clear switches keep (slot 3 the picture, slot 2 the depth).
// Owns its texture and meshes, loaded in the constructor. Main thread.
#pragma once
#include <memory>

#include "engine/Effect.h"
#include "gfx/Ob3Mesh.h"
#include "gfx/Texture.h"

class Tarneffect : public Effect {
  public:
    static constexpr int kMeshCount = 8;
    static constexpr const char* kTexturePath = "data/eq4.png";
    // The meshes in loading order.
    static const char* const kMeshPaths[kMeshCount];

    // Loads "data/eq4.png" (filter level 3) and the eight meshes (GL context current); a mesh
    // that cannot be read shows the fatal load message.
    Tarneffect();
    ~Tarneffect() override = default;

    int id() const override { return 17; }
    std::string name() const override { return "Tarneffect"; }
    // The standard clear and nothing else; GL state is left as it was, apart from the clear
    // colour (transparent black).
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    std::unique_ptr<Texture> texture;
    Ob3Mesh meshes[kMeshCount];
};
