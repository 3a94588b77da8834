// The standard clear of the effects. Main thread, render context current.
#include "gfx/StandardClear.h"

#include <GL/gl.h>

#include "engine/ParamBlock.h"

void standardClear(const ParamBlock& block) {
    glClearColor(0, 0, 0, 0);
    GLbitfield mask = 0;
    if (!block.slots[3].on()) mask |= GL_COLOR_BUFFER_BIT;
    if (!block.slots[2].on()) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask) glClear(mask);
}
