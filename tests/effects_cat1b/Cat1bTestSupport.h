// Shared helpers of the GlFont, UBeffect and extrusion-scene tests: described blocks, lit pixel
// counts and the generated runtime data. Main thread, test window's context current.
#pragma once
#include <string>
#include <vector>

#include "engine/ParamBlock.h"
#include "tests/support/TestFiles.h"

// Pixels whose colour (alpha ignored) is not black.
int litPixels(const std::vector<unsigned char>& rgba);
// The generated data folder of the build ("<runtime>/data").
std::string runtimeData();
