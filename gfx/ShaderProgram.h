// ShaderProgram: one GLSL program object built from a vertex and a fragment source file by the
// render window, with the uniform setters the filter passes use (locations looked up by name on
// every call). Owned by the effect that builds it; main thread, render context current.
#pragma once
#include <string>

class ShaderProgram {
  public:
    static constexpr int kNotBuilt = -1;

    // The GL program handle; kNotBuilt until build() has run. A program that did not link keeps
    // its handle: using it is refused by GL and the draws fall back to the fixed pipeline.
    int handle = kNotBuilt;

    bool built() const { return handle != kNotBuilt; }

    // Builds the program once from the two files through the render window. A source that does
    // not compile is reported there (and ends the show); a file that cannot be read is reported
    // the same way, naming the file.
    void build(const std::string& vertexPath, const std::string& fragmentPath);
    // glUseProgramObjectARB with this program (0 while there is none).
    void use() const;
    // Sampler uniform `name` to texture unit `unit` (glUniform1iARB).
    void setSampler(const char* name, int unit) const;
    // Float uniform `name` to `value` (glUniform1fARB).
    void setFloat(const char* name, float value) const;
};
