// Shared set-up of the 3D effect tests: the offscreen window with its screen textures, a working
// folder with tiny stand-ins for the effects' pictures and the Suoli shaders, and depth read-back.
// Main thread, test window's context current.
#pragma once
#include <vector>

#include "tests/support/TestFiles.h"

// Creates (once per test program) the screen textures and a temporary working folder with
// data/grid3d/grid1.png, data/suoli/*.png and shaders/suoli.* (from the sources), and makes it
// the working directory.
void setUpEffectsWorld();

// The depth buffer, rows bottom-up, 0..1.
std::vector<float> readDepth();
