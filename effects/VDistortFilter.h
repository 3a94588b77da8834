// "VDistort": the GLSL filter that bends the picture drawn so far along its own relief and gives
// it a metallic sheen; slot 11 is the strength, slot 12 the sheen. Main thread.
#pragma once
#include "effects/ShaderFilterEffect.h"

class VDistortFilter : public ShaderFilterEffect {
  public:
    int id() const override { return 34; }
    std::string name() const override { return "VDistort"; }
    void describe(ParamBlock& block) override;

  protected:
    const char* fragmentShader() const override { return "shaders/distort1.fs"; }
    void setUniforms(const ParamBlock& block) override;
};
