// ShaderFilterEffect: the base of the GLSL filter effects. Each frame it copies what the layers
// below have drawn into screen texture 24 and draws it back over the whole window through its
// fragment shader. Owns its program, built on the first frame it is drawn. Main thread.
#pragma once
#include "engine/Effect.h"
#include "gfx/ShaderProgram.h"

class ShaderFilterEffect : public Effect {
  public:
    // The vertex shader every filter uses.
    static constexpr const char* kVertexShader = "shaders/basic.vs";

    ShaderProgram program;  // not built until the first render

    // The filter pass: never clears (slots 2 and 3 are ignored) and covers the whole window.
    // Leaves the state of resetState(): no program, texturing off, texture unit 0 active.
    void render(ParamBlock& block) override;

  protected:
    // The fragment shader's path ("shaders/sharpen.fs").
    virtual const char* fragmentShader() const = 0;
    // Sets the sampler uniform to unit 0, then the float uniforms in their order; the program is
    // in use.
    virtual void setUniforms(const ParamBlock& block) = 0;
    // True for a shader that reads the copy only at whole texels: the pass then reads it with
    // nearest filtering for the draw (the same pixels at about half the cost on a software
    // renderer) and sets linear filtering back afterwards.
    virtual bool sampleNearest() const { return false; }

    // Size of the screen copy the filter samples (1024 x 1024).
    static float copyWidth();
    static float copyHeight();
};
