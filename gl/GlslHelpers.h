// GLSL and texture-unit helpers over the `gl` entry table: reading shader sources, compiling
// and linking programs (errors go to the installed GL host), binding texture units.
// Any thread with a current context.
#pragma once
#include <string>

#include "gl/GlTable.h"

// The whole file ("" when it cannot be opened).
std::string readTextFile(const std::string& path);
// The compiled shader, or -1 after reporting the info log as an error.
int compileShader(GLenum type, const char* source, int length);
// Always returns the program, linked or not.
GLhandleARB buildProgram(const char* vertexSource, int vertexLength, const char* fragmentSource,
                         int fragmentLength);
GLhandleARB loadProgram(const std::string& vertexPath, const std::string& fragmentPath);
// Selects texture unit `unit` (0..7), enables `target` on it and binds `texture`; leaves the
// unit active.
void bindTextureUnit(GLuint texture, int unit, GLenum target);
// Disables `target` on texture unit `unit` (0..7) and leaves unit 0 active.
void disableTextureUnit(int unit, GLenum target);
// Whole-word search of `name` in a space-separated extension list.
bool isExtensionSupported(const char* extensions, const char* name);
