// "GLSL Median": the GLSL filter that replaces every pixel of the picture drawn so far by the
// median of its neighbourhood; slot 10 sets the radius. Shares id 29 with "Sharpen". Main thread.
#pragma once
#include "effects/ShaderFilterEffect.h"

class MedianFilter : public ShaderFilterEffect {
  public:
    int id() const override { return 29; }
    std::string name() const override { return "GLSL Median"; }
    void describe(ParamBlock& block) override;

  protected:
    const char* fragmentShader() const override { return "shaders/median.fs"; }
    void setUniforms(const ParamBlock& block) override;
    bool sampleNearest() const override { return true; }
};
