// Builds the combining shaders of the fast passes from generated GLSL, through the silent program
// builder the contrast pass uses too. Main thread.
#include "gfx/PassPrograms.h"

#include <memory>
#include <string>

#include "gfx/ScreenTextures.h"

GLhandleARB buildPassProgram(const std::string& vertex, const std::string& fragment,
                             GLint unitsNeeded, GLint coordsNeeded) {
    if (gl.glCreateProgramObjectARB == nullptr || gl.glUseProgramObjectARB == nullptr) return 0;
    GLint units = 0, coords = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &units);
    glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
    if (units < unitsNeeded || coords < coordsNeeded) return 0;
    GLhandleARB program = gl.glCreateProgramObjectARB();
    const std::string* sources[2] = {&vertex, &fragment};
    const GLenum types[2] = {GL_VERTEX_SHADER_ARB, GL_FRAGMENT_SHADER_ARB};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        GLhandleARB shader = gl.glCreateShaderObjectARB(types[i]);
        const GLcharARB* text = sources[i]->c_str();
        const GLint length = static_cast<GLint>(sources[i]->size());
        gl.glShaderSourceARB(shader, 1, &text, &length);
        gl.glCompileShaderARB(shader);
        GLint compiled = 0;
        gl.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
        if (!compiled) ok = false;
        gl.glAttachObjectARB(program, shader);
        gl.glDeleteObjectARB(shader);  // freed with the program
    }
    GLint linked = 0;
    if (ok) {
        gl.glLinkProgramARB(program);
        gl.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    }
    if (!linked) {
        gl.glDeleteObjectARB(program);
        return 0;
    }
    return program;
}

namespace {

// Texture coordinate sets 0 .. count - 1 handed through unchanged.
std::string vertexShader(int coordinateSets) {
    std::string s = "#version 130\nvoid main() {\n    gl_Position = ftransform();\n";
    for (int i = 0; i < coordinateSets; ++i) {
        s += "    gl_TexCoord[" + std::to_string(i) + "] = gl_MultiTexCoord" + std::to_string(i) +
             ";\n";
    }
    return s + "}\n";
}

// The texel a GL_NEAREST lookup with clamped coordinates takes.
const char* kNearestTexel = R"(
vec3 nearestTexel(sampler2D s, vec2 uv) {
    ivec2 size = textureSize(s, 0);
    ivec2 i = ivec2(floor(clamp(uv, 0.0, 1.0) * vec2(size)));
    return texelFetch(s, clamp(i, ivec2(0), size - 1), 0).rgb;
}
)";

// The arithmetic of the 8-bit framebuffer the straightforward forms draw into, so the sum comes
// out as their draws add up: a texel and a weight (both 0..255) multiply to a rounded 8-bit
// term; an opaque texture drawn with weight a adds a * a to alpha. Every term is non-negative, so
// clamping the sum once at the end equals clamping after each draw.
const char* kFramebufferTerms = R"(
vec3 term(vec3 texel, float weight) {
    return floor(floor(texel * 255.0 + 0.5) * weight / 255.0 + 0.5);
}
float alphaTerm(float weight) {
    return floor(weight * weight / 255.0 + 0.5);
}
vec4 framebufferColour(vec3 sum, float alpha) {
    return vec4(min(sum, vec3(255.0)), min(alpha, 255.0)) / 255.0;
}
)";

// Weights are 8-bit values 0..255. The base is an opaque draw: its alpha is its weight.
std::string glowFragment(unsigned terms) {
    std::string s = "#version 130\n";
    if (terms & 1u) s += "uniform sampler2D base;\nuniform vec2 baseScale;\nuniform float baseWeight;\n";
    for (int i = 9; i >= 2; --i) {
        if (!(terms & (1u << i))) continue;
        const std::string n = std::to_string(i);
        s += "uniform sampler2D level" + n + ";\nuniform float weight" + n + ";\n";
    }
    s += kFramebufferTerms;
    s += "void main() {\n    vec2 uv = gl_TexCoord[0].st;\n    vec3 sum = vec3(0.0);\n"
         "    float alpha = 0.0;\n";
    if (terms & 1u) {
        s += "    sum += term(texture2D(base, uv * baseScale).rgb, baseWeight);\n"
             "    alpha += baseWeight;\n";
    }
    for (int i = 9; i >= 2; --i) {
        if (!(terms & (1u << i))) continue;
        const std::string n = std::to_string(i);
        s += "    sum += term(texture2D(level" + n + ", uv).rgb, weight" + n + ");\n";
        s += "    alpha += alphaTerm(weight" + n + ");\n";
    }
    return s + "    gl_FragColor = framebufferColour(sum, alpha);\n}\n";
}

// The fine glow2 draw: every level's nearest wavy draw (levels 2 .. 8 at xy, zw of sets 0 .. 3,
// level 8 at xy of set 3), level 2's plain draw (zw of set 3) and its two linear wavy draws (set
// 4), and the coarse sum (read linear at the plain coordinates).
std::string glow2Fragment() {
    std::string s = "#version 130\nuniform float nearestWeight;\nuniform float plainWeight;\n"
                    "uniform float wavyWeight;\nuniform float secondWeight;\n"
                    "uniform sampler2D coarse;\n";
    for (int i = 2; i <= 8; ++i) s += "uniform sampler2D level" + std::to_string(i) + ";\n";
    s += kNearestTexel;
    s += kFramebufferTerms;
    s += "void main() {\n    vec2 uv = gl_TexCoord[3].pq;\n    vec3 sum = vec3(0.0);\n";
    for (int i = 2; i <= 8; ++i) {
        const int set = (i - 2) / 2;
        const char* pair = (i - 2) % 2 == 0 ? ".st" : ".pq";
        s += "    sum += term(nearestTexel(level" + std::to_string(i) + ", gl_TexCoord[" +
             std::to_string(set) + "]" + pair + "), nearestWeight);\n";
    }
    s += "    sum += term(texture2D(level2, uv).rgb, plainWeight);\n"
         "    sum += term(texture2D(level2, gl_TexCoord[4].st).rgb, wavyWeight);\n"
         "    sum += term(texture2D(level2, gl_TexCoord[4].pq).rgb, secondWeight);\n"
         "    sum += floor(texture2D(coarse, uv).rgb * 255.0 + 0.5);\n";
    return s + "    float alpha = 7.0 * (alphaTerm(nearestWeight) + alphaTerm(plainWeight) +\n"
               "                         alphaTerm(wavyWeight) + alphaTerm(secondWeight));\n"
               "    gl_FragColor = framebufferColour(sum, alpha);\n}\n";
}

// A coarse glow2 draw: the plain draw (xy of set `last` - `first` + 1) and the two linear wavy
// draws (set i - `first`) of levels `first` .. `last`, plus with `coarser` the sum of the coarser
// draw read linear at the plain coordinates, summed as the framebuffer would (clamped at 255;
// every term is non-negative, so the fine draw's clamp of the whole sum comes out the same).
std::string glow2CoarseFragment(int first, int last, bool coarser) {
    std::string s = "#version 130\nuniform float plainWeight;\nuniform float wavyWeight;\n"
                    "uniform float secondWeight;\n";
    if (coarser) s += "uniform sampler2D coarser;\n";
    for (int i = first; i <= last; ++i) s += "uniform sampler2D level" + std::to_string(i) + ";\n";
    s += kFramebufferTerms;
    s += "void main() {\n    vec2 uv = gl_TexCoord[" + std::to_string(last - first + 1) +
         "].st;\n    vec3 sum = vec3(0.0);\n";
    for (int i = first; i <= last; ++i) {
        const std::string n = std::to_string(i), set = std::to_string(i - first);
        s += "    sum += term(texture2D(level" + n + ", uv).rgb, plainWeight);\n";
        s += "    sum += term(texture2D(level" + n + ", gl_TexCoord[" + set + "].st).rgb, wavyWeight);\n";
        s += "    sum += term(texture2D(level" + n + ", gl_TexCoord[" + set + "].pq).rgb, secondWeight);\n";
    }
    if (coarser) s += "    sum += floor(texture2D(coarser, uv).rgb * 255.0 + 0.5);\n";
    return s + "    gl_FragColor = framebufferColour(sum, 255.0);\n}\n";
}

// Each level is drawn over the screen-sized rectangle shifted by its step in nine directions; a
// pixel outside a shifted rectangle gets nothing from it. Where all nine taps of a pixel lie less
// than one texel apart on each axis (mosaicFootprintFits), they read only the 3 x 3 texels from
// the lowest tap's lower-left texel on: the shader fetches those nine once and forms each tap's
// nearest texel and bilinear mix from them, instead of nine nearest and nine linear lookups.
// Texels outside the level are the border of GL_CLAMP (black); a nearest texel never is.
std::string mosaicFragment(unsigned terms) {
    std::string s = "#version 130\nuniform vec2 screen;\n";
    const char* names[2] = {"K", "K1"};
    for (int b = 0; b < 2; ++b) {
        if (!(terms & (1u << b))) continue;
        const std::string n = names[b];
        s += "uniform sampler2D level" + n + ";\nuniform float weight" + n +
             ";\nuniform float step" + n + ";\n";
    }
    s += kFramebufferTerms;
    s += R"(
// a, b or c for i = 0, 1 or 2.
vec3 pick(vec3 a, vec3 b, vec3 c, float i) {
    return i < 0.5 ? a : (i < 1.5 ? b : c);
}
void addLevel(sampler2D level, float weight, float step, vec2 p, inout vec3 sum,
              inout float alpha) {
    ivec2 isize = textureSize(level, 0);
    vec2 size = vec2(isize);
    // Per axis, the taps of offsets -1, 0 and 1: the point of the shifted rectangle under p,
    // whether it lies inside, and its texture coordinate.
    vec3 qx = vec3(p.x + step, p.x, p.x - step);
    vec3 qy = vec3(p.y + step, p.y, p.y - step);
    vec3 inX = vec3(greaterThanEqual(qx, vec3(0.0))) * vec3(lessThan(qx, vec3(screen.x)));
    vec3 inY = vec3(greaterThanEqual(qy, vec3(0.0))) * vec3(lessThan(qy, vec3(screen.y)));
    vec3 ux = clamp(qx / screen.x, 0.0, 1.0);
    vec3 uy = clamp(1.0 - qy / screen.y, 0.0, 1.0);
    // Bilinear: the lower-left texel of each tap's 2 x 2 and the fractions.
    vec3 tx = ux * size.x - 0.5;
    vec3 ty = uy * size.y - 0.5;
    vec3 fx = floor(tx);
    vec3 fy = floor(ty);
    vec3 wx = tx - fx;
    vec3 wy = ty - fy;
    float bx = min(fx.x, min(fx.y, fx.z));
    float by = min(fy.x, min(fy.y, fy.z));
    // Each tap's columns and rows and its nearest texel, counted from (bx, by).
    vec3 cx = fx - bx;
    vec3 cy = fy - by;
    vec3 nx = min(floor(ux * size.x), size.x - 1.0) - bx;
    vec3 ny = min(floor(uy * size.y), size.y - 1.0) - by;
    vec3 t[9];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            ivec2 c = ivec2(int(bx) + i, int(by) + j);
            bool inside = all(greaterThanEqual(c, ivec2(0))) && all(lessThan(c, isize));
            vec3 texel = texelFetch(level, clamp(c, ivec2(0), isize - 1), 0).rgb;
            t[3 * j + i] = inside ? texel : vec3(0.0);
        }
    }
    float tapAlpha = 2.0 * alphaTerm(weight);
    for (int j = 0; j < 3; ++j) {
        // Row j of the taps: its two texel rows mixed by the row fraction, per column, and its
        // nearest row.
        vec3 v[3];
        vec3 n[3];
        for (int i = 0; i < 3; ++i) {
            vec3 low = cy[j] < 0.5 ? t[i] : t[3 + i];
            vec3 high = cy[j] < 0.5 ? t[3 + i] : t[6 + i];
            v[i] = mix(low, high, wy[j]);
            n[i] = pick(t[i], t[3 + i], t[6 + i], ny[j]);
        }
        for (int i = 0; i < 3; ++i) {
            float inside = inX[i] * inY[j];
            vec3 left = cx[i] < 0.5 ? v[0] : v[1];
            vec3 right = cx[i] < 0.5 ? v[1] : v[2];
            vec3 linear = mix(left, right, wx[i]);
            vec3 nearest = pick(n[0], n[1], n[2], nx[i]);
            sum += inside * (term(nearest, weight) + term(linear, weight));
            alpha += inside * tapAlpha;
        }
    }
}
void main() {
    vec2 p = vec2(gl_FragCoord.x, screen.y - gl_FragCoord.y);
    vec3 sum = vec3(0.0);
    float alpha = 0.0;
)";
    for (int b = 0; b < 2; ++b) {
        if (!(terms & (1u << b))) continue;
        const std::string n = names[b];
        s += "    addLevel(level" + n + ", weight" + n + ", step" + n + ", p, sum, alpha);\n";
    }
    return s + "    gl_FragColor = framebufferColour(sum, alpha);\n}\n";
}

}  // namespace

PassPrograms::~PassPrograms() {
    if (gl.glDeleteObjectARB == nullptr) return;
    for (auto& [terms, program] : glowPrograms) {
        if (program != 0) gl.glDeleteObjectARB(program);
    }
    for (auto& [terms, program] : mosaicPrograms) {
        if (program != 0) gl.glDeleteObjectARB(program);
    }
    if (glow2Program != 0) gl.glDeleteObjectARB(glow2Program);
    if (glow2CoarseProgram != 0) gl.glDeleteObjectARB(glow2CoarseProgram);
    if (glow2CoarserProgram != 0) gl.glDeleteObjectARB(glow2CoarserProgram);
    for (SumTexture& sum : sumTextures) {
        if (sum.name != 0) glDeleteTextures(1, &sum.name);
    }
}

GLhandleARB PassPrograms::glow(unsigned terms) {
    auto found = glowPrograms.find(terms);
    if (found != glowPrograms.end()) return found->second;
    const GLhandleARB program = buildPassProgram(vertexShader(1), glowFragment(terms), 9, 1);
    glowPrograms[terms] = program;
    return program;
}

GLhandleARB PassPrograms::glow2() {
    if (!glow2Built) {
        glow2Built = true;
        glow2Program = buildPassProgram(vertexShader(5), glow2Fragment(), 8, 5);
    }
    return glow2Program;
}

GLhandleARB PassPrograms::glow2Coarse() {
    if (!glow2CoarseBuilt) {
        glow2CoarseBuilt = true;
        glow2CoarseProgram = buildPassProgram(vertexShader(4), glow2CoarseFragment(3, 5, true), 4, 4);
    }
    return glow2CoarseProgram;
}

GLhandleARB PassPrograms::glow2Coarser() {
    if (!glow2CoarserBuilt) {
        glow2CoarserBuilt = true;
        glow2CoarserProgram = buildPassProgram(vertexShader(4), glow2CoarseFragment(6, 8, false), 3, 4);
    }
    return glow2CoarserProgram;
}

GLuint PassPrograms::glow2CoarseTexture(int which, int width, int height) {
    if (width <= 0 || height <= 0 || which < 0 || which > 1) return 0;
    SumTexture& sum = sumTextures[which];
    if (sum.name != 0 && sum.width == width && sum.height == height) return sum.name;
    if (sum.name == 0) glGenTextures(1, &sum.name);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, sum.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    sum.width = width;
    sum.height = height;
    return sum.name;
}

GLhandleARB PassPrograms::mosaic(unsigned terms) {
    auto found = mosaicPrograms.find(terms);
    if (found != mosaicPrograms.end()) return found->second;
    const GLhandleARB program = buildPassProgram(vertexShader(1), mosaicFragment(terms), 2, 1);
    mosaicPrograms[terms] = program;
    return program;
}

PassPrograms* passPrograms() {
    if (theScreenTextures == nullptr) return nullptr;
    if (!theScreenTextures->programs) theScreenTextures->programs = std::make_unique<PassPrograms>();
    return theScreenTextures->programs.get();
}

void setProgramSampler(GLhandleARB program, const char* name, int unit) {
    gl.glUniform1iARB(gl.glGetUniformLocationARB(program, name), unit);
}

void setProgramFloat(GLhandleARB program, const char* name, float value) {
    gl.glUniform1fARB(gl.glGetUniformLocationARB(program, name), value);
}

void setProgramVec2(GLhandleARB program, const char* name, float x, float y) {
    gl.glUniform2fARB(gl.glGetUniformLocationARB(program, name), x, y);
}
