// The "linedist" toggle's other modes: a contrast boost made of blend passes over copies of the
// screen (choice 1) and the registry's sharpen filter (choice 2). Stateless apart from renaming
// the toggle slot. Main thread, render context current.
#pragma once

class ParamSlot;

// How the contrast boost runs for slot value v = slider1 + slider2 * double1 / 100: the opacity
// d of the first iteration's blend-back (1 - v, at least -4), rising by 1 per iteration while it
// stays below 1. So 1 iteration for v <= 1, one more per further unit of v, 5 from v >= 5.
struct ContrastPlan {
    double firstOpacity = 0;
    int iterations = 1;
};
ContrastPlan contrastPlan(const ParamSlot& slot);

// Slot 7 of the layer's block, when its switch is on and its choice is not 0: choice 1 renames
// the slot "contrast" and boosts the contrast, choice 2 renames it "sharpen" and runs the sharpen
// filter; other choices draw nothing and keep the name. Ends with resetState().
void contrastSharpenPass(ParamSlot& slot);

// The contrast boost as it is laid out: per iteration a copy of the screen and three blended
// full-window quads. contrastSharpenPass draws the same picture with one copy and one shader draw
// where the shader can be built, and falls back to this.
void contrastPassBasic(const ContrastPlan& plan);
