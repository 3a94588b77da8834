// Suoli: the flight through the normal-mapped tube. Main thread, render context current.
#include "effects/Suoli.h"

#include <GL/glu.h>

#include <cmath>

#include "gl/GlslHelpers.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/PassPrograms.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/Texture.h"
#include "input/VideoCapture.h"
#include "platform/Platform.h"

namespace {

// kTwoPi is exactly twice kPi as written, so angle steps built from either constant agree.
constexpr float kPi = 3.141592f;
constexpr float kTwoPi = 6.283184f;

// Index 0 or 1 is picked by suoliTextureChoice's colour value, wrapped mod 2; the five normal maps
// are picked by its normal value, wrapped mod 5.
constexpr const char* kColourPaths[2] = {"data/suoli/suolib2.png", "data/suoli/tex1.png"};
constexpr const char* kNormalPaths[5] = {"data/suoli/suolin2.png", "data/suoli/normal1.png",
                                         "data/suoli/normal2.png", "data/suoli/normal3.png",
                                         "data/suoli/normal4.png"};

// The torus: major radius 2, minor radius 1, 16 rings by 16 sides.
constexpr int kTorusSides = 16;
// The cylinder stack: 7 rings of radius 2 and length 20, 50 quads around.
constexpr int kCylinderRings = 7;
// Each quad spans 2π/50 of a ring, so fifty quads close the ring.
constexpr int kCylinderQuads = 50;

// Remainder in 0 .. n - 1 also for negative sums, so the index stays inside its list.
int wrappedIndex(long long sum, int n) {
    // C++ keeps the sign of the dividend, so sum = -3, n = 5 gives r = -3, and adding n yields 2.
    // The cast is safe because |r| < n.
    const int r = static_cast<int>(sum % n);
    return r < 0 ? r + n : r;
}

Texture* liveVideo() {
    return theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
}

// A 1 x 1 picture of one colour.
std::unique_ptr<Texture> onePixel(unsigned char r, unsigned char g, unsigned char b) {
    auto pixels = std::make_unique<unsigned char[]>(3);
    pixels[0] = r;
    pixels[1] = g;
    pixels[2] = b;
    // The texture takes ownership of the three-byte RGB buffer.
    return std::make_unique<Texture>(std::move(pixels), 1, 1, 24, 2);
}

void bindUnit(Texture* texture, int unit) {
    bindTextureUnit(texture != nullptr ? texture->glName : 0, unit, GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// One corner; with `frames` the tangent and bitangent go along as coordinate sets 1 and 2 for
// the program (the fixed pipeline would read set 1 as the normal map's coordinates).
void emit(const TubeVertex& v, bool frames) {
    // In immediate mode the coordinates, multi-texcoords and normal must be set before glVertex3f,
    // which captures them for this corner.
    glTexCoord2f(v.s, v.t);
    if (frames) {
        gl.glMultiTexCoord3fARB(GL_TEXTURE1_ARB, v.tx, v.ty, v.tz);
        gl.glMultiTexCoord3fARB(GL_TEXTURE2_ARB, v.bx, v.by, v.bz);
    }
    glNormal3f(v.nx, v.ny, v.nz);
    glVertex3f(v.x, v.y, v.z);
}

}  // namespace

// ---- Pure logic -------------------------------------------------------------------------------

SuoliView suoliView(float p, float q, bool cylinder) {
    SuoliView view;
    if (cylinder) {
        // The eye stays within 0.95 of the z axis at z = 10, well inside the radius-2 tube.
        view.eye = {0.95f * std::sin(0.5f * std::cos(kPi * kPi * p) + kPi * p * p),
                    0.95f * std::cos(2 * std::sin(kPi * kPi * p) + kPi * p), 10};
    } else {
        // x² + z² is always 6.25, so the eye circles at radius 2.5 with |y| ≤ 0.25. That keeps it
        // within 0.56 of the tube's centre circle of radius 2, inside the minor radius 1.
        view.eye = {2.5f * std::sin(kPi * p), 0.25f * std::sin(kPi * p), 2.5f * std::cos(kPi * p)};
    }
    const float slow = 0.1f * kPi * q;
    view.target = {0.95f * std::sin(0.5f * std::cos(kPi * kPi * q) + kPi * q * q),
                   2 * (std::cos(4 * std::sin(slow) + slow) + std::sin(slow)),
                   0.95f * std::cos(2 * std::sin(kPi * kPi * q) + kPi * q)};
    // This lifts the target to the eye's z = 10 region, so the camera looks across the tube rather
    // than back towards the origin.
    if (cylinder) view.target.z += 10;
    return view;
}

SuoliPhases suoliPhases(const ParamBlock& block) {
    const ParamSlot& camPos = block.slots[10];
    const ParamSlot& scroll = block.slots[11];
    const ParamSlot& camTarget = block.slots[16];
    SuoliPhases phases;
    // The camera phase is the slot's integral scaled by its first slider. For example, double2 =
    // 1000 and slider1 = 1 give p = 0.01. The target phase uses slot 16's second slider instead.
    phases.p = static_cast<float>(0.001 * camPos.double2 * 0.01 * camPos.slider1);
    phases.q = static_cast<float>(0.001 * camTarget.double2 * 0.01 * camTarget.slider2);
    phases.scroll = static_cast<float>(scroll.slider1 + 0.001 * scroll.double2);
    return phases;
}

SuoliTextureChoice suoliTextureChoice(const ParamBlock& block) {
    const ParamSlot& texture = block.slots[17];
    const ParamSlot& normal = block.slots[18];
    SuoliTextureChoice choice;
    // Adding 0LL does the sum in long long so choice + count cannot overflow int. An "on" slot
    // selects the live video (-1).
    choice.colour = texture.on() ? -1 : wrappedIndex(0LL + texture.choice + texture.count, 2);
    choice.normal = normal.on() ? -1 : wrappedIndex(0LL + normal.choice + normal.count, 5);
    // Values 1 to 3 select colour, normal or both. A negative choice leaves a negative remainder
    // and so selects neither.
    const int screen = block.slots[19].choice % 4;
    choice.screenOnColour = screen == 1 || screen == 3;
    choice.screenOnNormal = screen == 2 || screen == 3;
    return choice;
}

float suoliBackground(const ParamBlock& block) {
    const ParamSlot& slot = block.slots[12];
    // An odd negative sum gives -1, which is also != 0, so it is white too.
    return (0LL + slot.choice + slot.count) % 2 != 0 ? 1.0f : 0.0f;
}

std::vector<TubeVertex> torusStrips(float scroll, float uScale, float vScale) {
    // The ring lies in the y = 0 plane: the design's torus in the z = 0 plane turned 90 degrees
    // about x, (x, y, z) -> (x, -z, y), applied here so the program sees world coordinates.
    const float step = kTwoPi / kTorusSides;
    std::vector<TubeVertex> vertices;
    // 16 strips of 34 corners, exactly what the loops push.
    vertices.reserve(kTorusStripCount * kTorusStripLength);
    auto corner = [&](float a, float u, int s) {
        const float b = s * step;
        const float v = s / 16.0f;
        const float d = 2 + std::cos(b);
        const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        // s grows with the ring angle a, t with the tube angle b: the derivatives of the
        // position along each, normalised, and turned with the sign of their scale.
        const float su = uScale < 0 ? -1.0f : 1.0f, sv = vScale < 0 ? -1.0f : 1.0f;
        // The tangent is d(position)/da normalised: (-sa, 0, -ca). The bitangent is d/db: (-sb·ca,
        // -cb, sb·sa), already unit length. A negative scale flips each so it still points towards
        // growing s or t.
        return TubeVertex{(u + scroll) * uScale, v * vScale, ca * cb, -sb, -sa * cb, d * ca, -sb,
                          -d * sa, -sa * su, 0, -ca * su, -sb * ca * sv, -cb * sv, sb * sa * sv};
    };
    for (int k = 1; k <= kTorusStripCount; ++k) {
        const float a0 = (k - 1) * step, a1 = k * step;
        const float u0 = (k - 1) / 16.0f, u1 = k / 16.0f;
        // s runs from 1 to 17, giving 17 corner pairs (34 corners). The last tube angle is 2π +
        // step, which meets the first and closes the tube. t then reaches 17/16, which is why the
        // video texture is set to repeat.
        for (int s = 1; s <= kTorusSides + 1; ++s) {
            vertices.push_back(corner(a1, u1, s));
            vertices.push_back(corner(a0, u0, s));
        }
    }
    return vertices;
}

std::vector<TubeVertex> cylinderQuads(float scroll, float uScale, float vScale) {
    std::vector<TubeVertex> vertices;
    vertices.reserve(kCylinderRings * kCylinderQuads * 4);
    for (int i = 0; i < kCylinderRings; ++i) {
        // Ring i is centred at zc and spans zc ± 10: ring 0 covers 80..60 and ring 6 covers
        // -40..-60.
        const float zc = 70.0f - 20 * i;
        for (int j = 0; j < kCylinderQuads; ++j) {
            const float e = 2 * kPi * j / kCylinderQuads;
            const float h = 2 * kPi * (j + 1) / kCylinderQuads;
            const float s0 = static_cast<float>(j) / kCylinderQuads * uScale;
            const float s1 = static_cast<float>(j + 1) / kCylinderQuads * uScale;
            const float se = std::sin(e), ce = std::cos(e), sh = std::sin(h), ch = std::cos(h);
            // s grows around the ring, t grows towards -z.
            const float su = uScale < 0 ? -1.0f : 1.0f, sv = vScale < 0 ? -1.0f : 1.0f;
            const float bz = -sv;
            // Each ring maps t from -scroll at its +z end to vScale - scroll at its -z end, so
            // every ring repeats the full texture height. The bitangent is (0, 0, -1), flipped by
            // the sign of vScale.
            vertices.push_back({s0, -scroll, se, ce, 0, 2 * se, 2 * ce, zc + 10, ce * su,
                                -se * su, 0, 0, 0, bz});
            vertices.push_back({s0, vScale - scroll, se, ce, 0, 2 * se, 2 * ce, zc - 10, ce * su,
                                -se * su, 0, 0, 0, bz});
            vertices.push_back({s1, vScale - scroll, sh, ch, 0, 2 * sh, 2 * ch, zc - 10, ch * su,
                                -sh * su, 0, 0, 0, bz});
            vertices.push_back({s1, -scroll, sh, ch, 0, 2 * sh, 2 * ch, zc + 10, ch * su,
                                -sh * su, 0, 0, 0, bz});
        }
    }
    return vertices;
}

// ---- The effect -------------------------------------------------------------------------------

Suoli::Suoli() {
    for (int i = 0; i < 2; ++i) colourTextures[i] = loadPngTexture(kColourPaths[i], 2);
    for (int i = 0; i < 5; ++i) normalMaps[i] = loadPngTexture(kNormalPaths[i], 2);
    plainColour = onePixel(255, 255, 255);
    // (128, 128, 255) is the usual encoding of a normal pointing straight out of the surface, so
    // lighting behaves as if unmapped.
    flatNormal = onePixel(128, 128, 255);
    buildProgram();
}

Suoli::~Suoli() {
    // The program is deleted only if buildProgram produced one.
    if (program > 0) gl.glDeleteObjectARB(static_cast<GLhandleARB>(program));
}

void Suoli::describe(ParamBlock& block) {
    describeIdentity(block);
    ParamSlot* s = block.slots;
    s[10].name = "cam pos";
    s[10].slider1 = 1;
    s[10].slider2 = 1;
    s[11].name = "scroll[tor/cyl]";
    s[12].name = "uv scale";
    s[12].slider1 = 1;
    s[12].slider2 = 1;
    s[13].name = "fov";
    s[13].slider1 = 70;
    s[14].name = "bri";
    s[14].slider1 = 1;
    s[15].name = "col mod";
    s[15].slider1 = 0;
    s[16].name = "cam target";
    s[17].name = "texture";
    s[18].name = "normal";
}

void Suoli::render(ParamBlock& block) {
    resetState();
    // The tube is opaque: whatever blending a pass before left on must not mix it in.
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LESS);
    Texture* video = liveVideo();
    // The tube's coordinates run past 1, so the video must tile. Repeat is switched off again at
    // the end of render.
    if (video != nullptr) video->setRepeat(true);

    const SuoliPhases phases = suoliPhases(block);
    const bool cylinder = block.slots[11].on();
    const SuoliView view = suoliView(phases.p, phases.q, cylinder);

    // Binding comes before clearBackground because it may copy the screen into texture 24, and
    // that copy must see the picture before it is cleared.
    bindTextures(block);
    gl.glUseProgramObjectARB(program > 0 ? static_cast<GLhandleARB>(program) : 0);
    setUniforms(block, view, phases.scroll);

    clearBackground(block);
    const ParamSlot& fov = block.slots[13];
    setPerspective(static_cast<float>(fov.slider1 + fov.double1), 0.1f, 500);
    // gluLookAt multiplies onto the current matrix, so it has to follow setPerspective.
    gluLookAt(view.eye.x, view.eye.y, view.eye.z, view.target.x, view.target.y, view.target.z, 0, 1,
              0);
    glDisable(GL_FOG);

    const ParamSlot& uv = block.slots[12];
    const float uScale = static_cast<float>(uv.slider1), vScale = static_cast<float>(uv.slider2);
    // Without a program, coordinate sets 1 and 2 are not sent, since the fixed pipeline would read
    // set 1 as the normal map's coordinates.
    const bool frames = program > 0;
    if (cylinder) {
        drawCylinder(phases.scroll, uScale, vScale, frames);
    } else {
        drawTorus(phases.scroll, uScale, vScale, frames);
    }

    gl.glUseProgramObjectARB(0);
    disableTextureUnit(1, GL_TEXTURE_2D);
    disableTextureUnit(0, GL_TEXTURE_2D);
    if (video != nullptr) video->setRepeat(false);
    resetState();
}

void Suoli::buildProgram() {
    program = 0;
    // Without its sources the tube keeps the fixed pipeline; the program is optional, so a
    // shader that does not compile or a program that does not link is no reason to stop.
    const std::string vertex = readTextFile(kVertexShader);
    const std::string fragment = readTextFile(kFragmentShader);
    // The function pointer is checked because emit calls glMultiTexCoord3fARB whenever a program
    // exists.
    if (vertex.empty() || fragment.empty() || gl.glMultiTexCoord3fARB == nullptr) return;
    const GLhandleARB built = buildPassProgram(vertex, fragment, 2, 3);
    if (built == 0) {
        platform::log("Suoli: the tube's program did not build; drawing without it\n");
        return;
    }
    program = static_cast<int>(built);
}

void Suoli::bindTextures(const ParamBlock& block) {
    const SuoliTextureChoice choice = suoliTextureChoice(block);
    Texture* unit0 = choice.colour < 0 ? liveVideo() : colourTextures[choice.colour].get();
    Texture* unit1 = choice.normal < 0 ? liveVideo() : normalMaps[choice.normal].get();
    // The screen copy overrides whichever unit or units the slot-19 mode names, including the
    // video choice.
    if (choice.screenOnColour || choice.screenOnNormal) {
        captureScreen(24);
        if (choice.screenOnColour) unit0 = screenTexture(24);
        if (choice.screenOnNormal) unit1 = screenTexture(24);
    }
    // A null picture or absent video becomes plain white on unit 0 and a flat normal on unit 1, so
    // both samplers always have a texture bound.
    bindUnit(unit0 != nullptr ? unit0 : plainColour.get(), 0);
    bindUnit(unit1 != nullptr ? unit1 : flatNormal.get(), 1);
}

void Suoli::setUniforms(const ParamBlock& block, const SuoliView& view, float scroll) {
    if (program <= 0) return;
    const GLhandleARB handle = static_cast<GLhandleARB>(program);
    // Locations are looked up every frame. A name the program lacks yields -1, and GL ignores
    // uniform calls at -1.
    auto at = [&](const char* name) { return gl.glGetUniformLocationARB(handle, name); };
    gl.glUniform3fARB(at("camera"), view.eye.x + view.target.x, view.eye.y + view.target.y,
                      view.eye.z + view.target.z + scroll);
    gl.glUniform3fARB(at("light"), 0.25f, 0.35f, 0.45f);
    gl.glUniform1iARB(at("texture1"), 0);
    gl.glUniform1iARB(at("normal1"), 1);
    const ParamSlot& bri = block.slots[14];
    gl.glUniform1fARB(at("bri"), static_cast<float>(bri.slider1 + bri.double1));
    const ParamSlot& colMod = block.slots[15];
    const float c =
        static_cast<float>(0.001 * colMod.slider1 * colMod.double2 + 0.01 * colMod.slider2);
    gl.glUniform3fARB(at("coloradj"), 0.5f + 0.5f * std::cos(kPi * c),
                      0.5f + 0.5f * std::cos(2 * kPi * c), 0.5f + 0.5f * std::cos(4 * kPi * c));
}

void Suoli::clearBackground(const ParamBlock& block) {
    const float v = suoliBackground(block);
    glClearColor(v, v, v, v);
    // glClear honours the depth mask, so writes must be enabled for the depth clear to take
    // effect.
    glDepthMask(GL_TRUE);
    GLbitfield mask = 0;
    // An "on" slot 3 keeps the colour below and an "on" slot 2 keeps the depth; when both are on
    // nothing is cleared.
    if (!block.slots[3].on()) mask |= GL_COLOR_BUFFER_BIT;
    if (!block.slots[2].on()) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask != 0) glClear(mask);
    // The clear colour is restored to black for whatever draws next.
    glClearColor(0, 0, 0, 0);
}

void Suoli::drawTorus(float scroll, float uScale, float vScale, bool frames) {
    // The camera is inside the tube and sees its inner faces, so both windings must be drawn.
    glDisable(GL_CULL_FACE);
    const std::vector<TubeVertex> vertices = torusStrips(scroll, uScale, vScale);
    // The strips are concatenated in one vector, so each needs its own GL_QUAD_STRIP; a single
    // strip would join the end of one to the start of the next.
    for (int k = 0; k < kTorusStripCount; ++k) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i < kTorusStripLength; ++i) emit(vertices[k * kTorusStripLength + i], frames);
        glEnd();
    }
}

void Suoli::drawCylinder(float scroll, float uScale, float vScale, bool frames) {
    glDisable(GL_CULL_FACE);
    // Every four consecutive corners form one quad, so all 350 quads go in a single GL_QUADS
    // batch.
    glBegin(GL_QUADS);
    for (const TubeVertex& v : cylinderQuads(scroll, uScale, vScale)) emit(v, frames);
    glEnd();
}
