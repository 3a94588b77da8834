// Building a filter's GLSL program from its two files and setting its uniforms. Main thread,
// render context current.
#include "gfx/ShaderProgram.h"

#include <initializer_list>

#include "gl/GlHost.h"
#include "gl/GlslHelpers.h"

void ShaderProgram::build(const std::string& vertexPath, const std::string& fragmentPath) {
    handle = 0;  // built, without a program, unless the render window builds one below
    if (theGlHost == nullptr) return;
    // An empty source compiles on some drivers and only fails to link, which would leave the
    // filter silently unfiltered: a file that cannot be read ends the show like a compile error.
    for (const std::string* path : {&vertexPath, &fragmentPath}) {
        if (readTextFile(*path).empty()) {
            reportError("cannot read shader file " + *path);
            return;
        }
    }
    handle = static_cast<int>(loadProgram(vertexPath, fragmentPath));
}

void ShaderProgram::use() const {
    gl.glUseProgramObjectARB(handle > 0 ? static_cast<GLhandleARB>(handle) : 0);
}

void ShaderProgram::setSampler(const char* name, int unit) const {
    if (handle <= 0) return;
    const GLhandleARB program = static_cast<GLhandleARB>(handle);
    gl.glUniform1iARB(gl.glGetUniformLocationARB(program, name), unit);
}

void ShaderProgram::setFloat(const char* name, float value) const {
    if (handle <= 0) return;
    const GLhandleARB program = static_cast<GLhandleARB>(handle);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(program, name), value);
}
