// "Achroma": the GLSL filter that gives the picture drawn so far the look of colour blindness
// (achromatopsia): brightness, glare intensity and how far the colour fades. Main thread.
#pragma once
#include "effects/ShaderFilterEffect.h"

class AchromaFilter : public ShaderFilterEffect {
  public:
    int id() const override { return 30; }
    std::string name() const override { return "Achroma"; }
    void describe(ParamBlock& block) override;

  protected:
    const char* fragmentShader() const override { return "shaders/achromatopsia.fs"; }
    void setUniforms(const ParamBlock& block) override;
};
