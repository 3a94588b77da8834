// Suoli: a camera flying through the inside of a textured tube, a ring (torus) or a straight
// stack of cylinder rings, lit through a normal map by its GLSL program. Owns its colour
// textures, normal maps and program; the flight, the texture choice and the tube geometry are
// pure logic. Main thread.
#pragma once
#include <memory>
#include <vector>

#include "engine/Effect.h"

class Texture;

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// Where the camera is and what it looks at, from the phases p (slot 10) and q (slot 16).
struct SuoliView {
    Vec3f eye;
    Vec3f target;
};
SuoliView suoliView(float p, float q, bool cylinder);

// The phases of a frame: p and q of the camera and its target, the texture scroll.
struct SuoliPhases {
    float p = 0, q = 0, scroll = 0;
};
SuoliPhases suoliPhases(const ParamBlock& block);

// Which pictures the two texture units show: an index into the colour textures (0..1) and into
// the normal maps (0..4), or the live video; and whether the screen copy replaces either.
struct SuoliTextureChoice {
    int colour = 0;  // -1: the live video
    int normal = 0;  // -1: the live video
    bool screenOnColour = false;
    bool screenOnNormal = false;
};
SuoliTextureChoice suoliTextureChoice(const ParamBlock& block);

// The background: white (1) when choice + count of slot 12 is odd, else black (0).
float suoliBackground(const ParamBlock& block);

// One corner of the tube: texture coordinates, normal (pointing out of the tube) and position,
// in world coordinates, and the surface's directions of growing s (tangent) and growing t
// (bitangent), unit length, which span the normal map's frame.
struct TubeVertex {
    float s, t;
    float nx, ny, nz;
    float x, y, z;
    float tx, ty, tz;
    float bx, by, bz;
};
// The ring tube lying in the y = 0 plane (major radius 2, minor radius 1): sixteen quad strips of
// 34 corners each, one after the other.
std::vector<TubeVertex> torusStrips(float scroll, float uScale, float vScale);
// The straight tube along z (radius 2, from z = 80 down to -60): seven rings of fifty quads,
// four corners each.
std::vector<TubeVertex> cylinderQuads(float scroll, float uScale, float vScale);
constexpr int kTorusStripCount = 16;
constexpr int kTorusStripLength = 34;

class Suoli : public Effect {
  public:
    // Loads the seven pictures and builds the program; the render context must be current.
    Suoli();
    ~Suoli() override;
    Suoli(const Suoli&) = delete;
    Suoli& operator=(const Suoli&) = delete;

    int id() const override { return 33; }
    std::string name() const override { return "Suoli"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    // Where the program's sources are, relative to the working directory.
    static constexpr const char* kVertexShader = "shaders/suoli.vs";
    static constexpr const char* kFragmentShader = "shaders/suoli.fs";

    std::unique_ptr<Texture> colourTextures[2];  // null where a picture is missing
    std::unique_ptr<Texture> normalMaps[5];
    // Stand-ins for missing pictures: plain white, and a flat normal.
    std::unique_ptr<Texture> plainColour;
    std::unique_ptr<Texture> flatNormal;
    // The GLSL program, built when the effect loads; 0 when it could not be built (sources
    // missing, a shader that does not compile, a program that does not link): the tube is then
    // drawn by the fixed pipeline.
    int program = 0;

  private:
    // Builds the program from its two files; any failure leaves 0 without ending the show.
    void buildProgram();
    // Binds the chosen pictures on texture units 0 and 1 (copying the screen first if either
    // shows it), each unit modulating.
    void bindTextures(const ParamBlock& block);
    void setUniforms(const ParamBlock& block, const SuoliView& view, float scroll);
    void clearBackground(const ParamBlock& block);
    void drawTorus(float scroll, float uScale, float vScale, bool frames);
    void drawCylinder(float scroll, float uScale, float vScale, bool frames);
};
