// GLSL helpers: shader sources from files, compiling and linking through the `gl` table,
// texture-unit binding, the extension-list search.
#include "gl/GlslHelpers.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "gl/GlHost.h"
#include "platform/Platform.h"

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened and an empty
// file both give an empty string, and ShaderProgram::build treats both as unreadable.
std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The explicit length means the source needs no terminating zero. Returns the shader handle, or -1
// after passing the compile log to reportError, which does nothing while no host is installed.
int compileShader(GLenum type, const char* source, int length) {
    GLhandleARB shader = gl.glCreateShaderObjectARB(type);
    gl.glShaderSourceARB(shader, 1, &source, &length);
    gl.glCompileShaderARB(shader);
    GLint compiled = 0;
    gl.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (compiled) return static_cast<int>(shader);
    char log[1024] = {};
    GLsizei logLength = 0;
    // One byte less than the buffer keeps the last byte zero, so the log is always a terminated
    // string.
    gl.glGetInfoLogARB(shader, sizeof log - 1, &logLength, log);
    reportError(log);
    return -1;
}

// A shader that failed to compile is left out of the program, so the link then fails too. A failed
// link is only logged, not reported, and the handle is returned anyway; ShaderProgram keeps such a
// handle.
GLhandleARB buildProgram(const char* vertexSource, int vertexLength, const char* fragmentSource,
                         int fragmentLength) {
    GLhandleARB program = gl.glCreateProgramObjectARB();
    const int vertex = compileShader(GL_VERTEX_SHADER_ARB, vertexSource, vertexLength);
    if (vertex != -1) gl.glAttachObjectARB(program, static_cast<GLhandleARB>(vertex));
    const int fragment = compileShader(GL_FRAGMENT_SHADER_ARB, fragmentSource, fragmentLength);
    if (fragment != -1) gl.glAttachObjectARB(program, static_cast<GLhandleARB>(fragment));
    gl.glLinkProgramARB(program);
    GLint linked = 0;
    gl.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (!linked) {
        char log[1024] = {};
        GLsizei logLength = 0;
        gl.glGetInfoLogARB(program, sizeof log - 1, &logLength, log);
        platform::log("program does not link: %s", log);
    }
    return program;
}

// Both files are read before compiling; an unreadable one becomes a source of length 0.
GLhandleARB loadProgram(const std::string& vertexPath, const std::string& fragmentPath) {
    const std::string vertex = readTextFile(vertexPath);
    const std::string fragment = readTextFile(fragmentPath);
    return buildProgram(vertex.data(), static_cast<int>(vertex.size()), fragment.data(),
                        static_cast<int>(fragment.size()));
}

void bindTextureUnit(GLuint texture, int unit, GLenum target) {
    // A unit outside 0 to 7 falls back to unit 0; unit 9, for example, selects GL_TEXTURE0_ARB.
    // The chosen unit is left active afterwards.
    gl.glActiveTextureARB(GL_TEXTURE0_ARB + (unit >= 0 && unit <= 7 ? unit : 0));
    glEnable(target);
    glBindTexture(target, texture);
}

void disableTextureUnit(int unit, GLenum target) {
    gl.glActiveTextureARB(GL_TEXTURE0_ARB + (unit >= 0 && unit <= 7 ? unit : 0));
    glDisable(target);
    // Unlike bindTextureUnit, this returns to unit 0, so later single-texture calls act on unit 0.
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
}

bool isExtensionSupported(const char* extensions, const char* name) {
    // An empty name or one containing a space can never be a whole entry of a space-separated
    // list.
    if (name == nullptr || *name == '\0' || std::strchr(name, ' ') != nullptr) return false;
    if (extensions == nullptr) return false;
    const size_t length = std::strlen(name);
    const char* start = extensions;
    for (;;) {
        const char* where = std::strstr(start, name);
        if (where == nullptr) return false;
        const char* end = where + length;
        // A hit counts only as a whole word. For example, searching for GL_ARB_shader in
        // "GL_ARB_shader_objects GL_ARB_shader" first hits at 0 but ends on '_', so the search
        // resumes after it; the next hit follows a space and ends at '\0', giving true.
        if ((where == start || where[-1] == ' ') && (*end == ' ' || *end == '\0')) return true;
        start = end;
    }
}
