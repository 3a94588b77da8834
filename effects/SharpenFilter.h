// "Sharpen": the GLSL filter that sharpens the picture drawn so far. No parameters. Also reached
// through the registry's `sharpenFilter` by the "linedist" toggle's sharpen mode. Main thread.
#pragma once
#include "effects/ShaderFilterEffect.h"

class SharpenFilter : public ShaderFilterEffect {
  public:
    int id() const override { return 29; }
    std::string name() const override { return "Sharpen"; }
    void describe(ParamBlock& block) override;

  protected:
    const char* fragmentShader() const override { return "shaders/sharpen.fs"; }
    void setUniforms(const ParamBlock& block) override;
    bool sampleNearest() const override { return true; }
};
