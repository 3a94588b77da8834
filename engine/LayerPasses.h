// The screen passes a layer runs around its effect, as an interface the rendering toolkit
// implements; the engine itself draws nothing. Main thread, render context current.
#pragma once

class ParamBlock;
class ParamSlot;

class LayerPasses {
  public:
    virtual ~LayerPasses() = default;

    // Copies the window into screen texture `texture` ("Blend" saves the screen into 25).
    virtual void captureScreen(int texture) = 0;
    // "multiply", before the effect: the tiled copy of the layer's previous output.
    virtual void multiplyBefore(ParamBlock& block) = 0;
    // "invert", after the effect.
    virtual void invertPass(ParamBlock& block) = 0;
    // "Glow", with the level the layer computed from slot 1.
    virtual void glowPass(ParamBlock& block, float level) = 0;
    virtual void glow2Pass(ParamBlock& block) = 0;
    virtual void mosaicPass(ParamBlock& block) = 0;
    virtual void bouncePass(ParamBlock& block) = 0;
    // "linedist" with slot 7's choice 0.
    virtual void lineDistPass(ParamBlock& block) = 0;
    // "linedist" with any other choice: contrast (1), sharpen (2) or nothing; may rename the slot.
    virtual void contrastSharpenPass(ParamSlot& slot) = 0;
    // "multiply", after the effect and the other passes.
    virtual void multiplyAfter() = 0;
    // "Blend", last: draws screen texture `texture` back over the window.
    virtual void blendBack(double v, double a, int mode, int texture) = 0;
};
