// The standard clear every effect's render begins with: slot 3 ("c SCR") keeps the colour
// buffer, slot 2 ("c ZBUF") keeps the depth buffer. Main thread, render context current.
#pragma once

class ParamBlock;

// Clear colour (0, 0, 0, 0); clears the colour buffer unless slot 3 is on and the depth buffer
// unless slot 2 is on. Leaves the clear colour at transparent black.
void standardClear(const ParamBlock& block);
