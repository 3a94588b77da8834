// Shared helpers of the Deepness and Arrows tests: fresh blocks and counting lit pixels, next to
// the scratch working folder, test pictures and screen read-back of tests/support. Main thread,
// test window's context current.
#pragma once
#include <functional>
#include <vector>

#include "engine/ParamBlock.h"
#include "tests/support/TestFiles.h"

// A block described by `describe` and evaluated once at show time `timeMs`.
ParamBlock describedBlock(const std::function<void(ParamBlock&)>& describe, double timeMs);

// Pixels whose colour (alpha ignored) is not black.
int litPixels(const std::vector<unsigned char>& rgba);
