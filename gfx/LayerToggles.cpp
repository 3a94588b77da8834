// Forwards the layer toggles to the screen passes. Main thread, render context current.
#include "gfx/LayerToggles.h"

#include "gfx/ContrastSharpenPass.h"
#include "gfx/ScreenPasses.h"

// The :: prefix names the free screen pass of the same name. Without it, the call would find this
// member and call itself without end. Every method below forwards the same way, with its arguments
// unchanged.
void ScreenLayerPasses::captureScreen(int texture) { ::captureScreen(texture); }

void ScreenLayerPasses::multiplyBefore(ParamBlock& block) { ::multiplyBefore(block); }

void ScreenLayerPasses::invertPass(ParamBlock& block) { ::invertPass(block); }

void ScreenLayerPasses::glowPass(ParamBlock& block, float level) { ::glowPass(block, level); }

void ScreenLayerPasses::glow2Pass(ParamBlock& block) { ::glow2Pass(block); }

void ScreenLayerPasses::mosaicPass(ParamBlock& block) { ::mosaicPass(block); }

void ScreenLayerPasses::bouncePass(ParamBlock& block) { ::bouncePass(block); }

void ScreenLayerPasses::lineDistPass(ParamBlock& block) { ::lineDistPass(block); }

// This pass forwards a ParamSlot rather than a ParamBlock.
void ScreenLayerPasses::contrastSharpenPass(ParamSlot& slot) { ::contrastSharpenPass(slot); }

void ScreenLayerPasses::multiplyAfter() { ::multiplyAfter(); }

// The four values go to the free blendBack in the same order.
void ScreenLayerPasses::blendBack(double v, double a, int mode, int texture) {
    ::blendBack(v, a, mode, texture);
}
