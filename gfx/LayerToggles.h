// The layer toggles' passes as the engine's LayerPasses interface: each call runs the matching
// screen pass. The application installs one instance into the engine context. Main thread,
// render context current.
#pragma once
#include "engine/LayerPasses.h"

class ScreenLayerPasses : public LayerPasses {
public:
    void captureScreen(int texture) override;
    void multiplyBefore(ParamBlock& block) override;
    void invertPass(ParamBlock& block) override;
    void glowPass(ParamBlock& block, float level) override;
    void glow2Pass(ParamBlock& block) override;
    void mosaicPass(ParamBlock& block) override;
    void bouncePass(ParamBlock& block) override;
    void lineDistPass(ParamBlock& block) override;
    // Contrast (choice 1), sharpen (choice 2), nothing for other choices.
    void contrastSharpenPass(ParamSlot& slot) override;
    void multiplyAfter() override;
    void blendBack(double v, double a, int mode, int texture) override;
};
