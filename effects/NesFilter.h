// "NES": the GLSL filter that reduces the picture drawn so far toward a small home-console
// palette; slot 10 says how far, slot 11 picks the palette. Main thread.
#pragma once
#include "effects/ShaderFilterEffect.h"

class NesFilter : public ShaderFilterEffect {
  public:
    int id() const override { return 31; }
    std::string name() const override { return "NES"; }
    void describe(ParamBlock& block) override;

  protected:
    const char* fragmentShader() const override { return "shaders/nescolors.fs"; }
    void setUniforms(const ParamBlock& block) override;
};
