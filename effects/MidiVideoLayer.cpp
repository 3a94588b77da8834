// MidiVideoLayer: loading the image sets on the loader thread and drawing one faded rectangle
// per held note of MIDI input 0. render on the main thread (ends with resetState()), load on the
// loader thread.
#include "effects/MidiVideoLayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/VideoLayer.h"
#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/PassPrograms.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

namespace {

// A view of 2W x 2H units centred on the window, y downwards, rotated by `degrees` about z and
// scaled by (sx, sy); flat, unlit, alpha-blended drawing without depth test, depth writes or
// culling, texture unit 0 active.
void beginNoteView(int w, int h, double degrees, double sx, double sy) {
    gl.glUseProgramObjectARB(0);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    setCentredView(w, h);
    glRotated(degrees, 0, 0, 1);
    glScaled(sx, sy, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    setFlatState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The note's quad(s) with `texture` in grey level and alpha `a`, upright (t = 1 along the top).
void drawNote(const VideoLayerQuads& quads, Texture& texture, double a) {
    texture.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4d(a, a, a, a);
    drawPictureQuads(quads);
}

// The summed form's vertex program: the note-view position goes to the fragments unchanged.
const char* kLayerVertex = R"(#version 330 compatibility
out vec2 place;
void main() {
    gl_Position = ftransform();
    place = gl_Vertex.xy;
}
)";

// The summed form's fragment program for `count` layers. Each blended draw of the straightforward
// form maps the colour below, d, to d (1 - a ta) + (t.rgb a, ta a) a ta for a texel t drawn at
// strength a. A run of such draws is d P + S; the program finds P and S of its layers in order and
// hands both to a dual-source blend, d' = S + d P, so the alpha channel comes out as it would too.
// Layer i reads picture i at (place - area.xy) area.zw, nothing outside 0 .. 1; its weights are
// (sum, keep): S' = S (1 - keep ta) + (t.rgb sum ta, sum ta ta), P' = P (1 - keep ta). A single
// note has sum a a and keep a; a run of notes on the same opaque picture has the run's own.
std::string layerFragment(int count) {
    std::string s = R"(#version 330 compatibility
in vec2 place;
uniform vec4 area[8];
uniform vec2 weight[8];
)";
    for (int i = 0; i < count; ++i) s += "uniform sampler2D picture" + std::to_string(i) + ";\n";
    s += R"(layout(location = 0, index = 0) out vec4 sum;
layout(location = 0, index = 1) out vec4 keep;
void main() {
    vec4 s = vec4(0.0);
    float p = 1.0;
    vec2 uv;
    vec4 t;
    float ta, q;
)";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        s += "    uv = (place - area[" + n + "].xy) * area[" + n + "].zw;\n";
        s += "    t = texture(picture" + n + ", uv);\n";
        s += "    ta = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0))) ? t.a "
             ": 0.0;\n";
        s += "    q = 1.0 - weight[" + n + "].y * ta;\n";
        s += "    s = s * q + vec4(t.rgb * (weight[" + n + "].x * ta), weight[" + n +
             "].x * ta * ta);\n";
        s += "    p *= q;\n";
    }
    return s + "    sum = s;\n    keep = vec4(p);\n}\n";
}

}  // namespace

MidiVideoLayer::~MidiVideoLayer() {
    for (GLhandleARB& program : programs) {
        if (program != 0 && gl.glDeleteObjectARB != nullptr) gl.glDeleteObjectARB(program);
        program = 0;
    }
}

MidiVideoLayer::MidiVideoLayer() {
    loaded = false;
    loadStarted = true;
    startLoaderJob(this, 0, 0, 0);
}

void MidiVideoLayer::describe(ParamBlock& block) {
    describeIdentity(block);
    describeVideoSlots(block);
}

void MidiVideoLayer::prepare(int32_t, int32_t, int32_t) {
    pictures.decode(videoLayerImagePath, decodePngPicture);
}

void MidiVideoLayer::load(int32_t, int32_t, int32_t) {
    pictures.upload(2);
    loaded = true;
}

void MidiVideoLayer::render(ParamBlock& block) {
    standardClear(block);
    const int w = screenWidth(), h = screenHeight();

    // Slot readings shared by every note. The set table belongs to the loader thread until
    // `loaded` is set.
    holdBlendIntegral(block.slots[videoslot::kBlend]);
    const double blend = videoSlotReading(block.slots[videoslot::kBlend]);
    const double sx = videoSlotReading(block.slots[videoslot::kScaleX]);
    const double sy = videoSlotReading(block.slots[videoslot::kScaleY]);
    const double moveX = videoSlotReading(block.slots[videoslot::kMoveX]);
    const double moveY = videoSlotReading(block.slots[videoslot::kMoveY]);
    const int64_t setSel = videoSlotSelector(block.slots[videoslot::kSet]);
    const int64_t imgSel = videoSlotSelector(block.slots[videoslot::kImage]);
    static const std::vector<int> kNoSets;
    const bool isLoaded = loaded;
    const std::vector<int>& imageCounts = isLoaded ? pictures.imageCounts : kNoSets;

    // One rectangle per held note, in ascending note order.
    const MidiInputState& midi = engineContext().midiState(0);
    bool viewSet = false;
    // Without the programs (no dual-source blending) every note is drawn on its own.
    const bool summed = !basicDrawing && layerProgramsReady();
    layers.clear();
    for (int n = 0; n < kMidiVideoNoteCount; ++n) {
        const double a = midiNoteStrength(blend, midi.held[n]);
        if (a < kMidiVideoMinStrength) continue;
        const VideoLayerPicture picture =
            chooseVideoLayerPicture(setSel, imgSel + n, isLoaded, imageCounts, w, h);
        const VideoLayerShake shake = videoLayerShakeFor(block.slots[videoslot::kShake]);
        const VideoLayerQuads quads =
            midiNoteQuads(picture, n, moveX, moveY, shake, block.slots[videoslot::kDouble].on());
        Texture* texture = pictureTexture(picture);
        if (texture == nullptr) continue;
        if (!viewSet) {
            beginNoteView(w, h, videoLayerRotation(block.slots[videoslot::kRotate]), sx, sy);
            viewSet = true;
        }
        if (!summed) {
            drawNote(quads, *texture, a);
        } else {
            addLayers(quads, *texture, a);
        }
    }
    if (!layers.empty()) drawLayers();
    resetState();
}

Texture* MidiVideoLayer::pictureTexture(const VideoLayerPicture& picture) const {
    switch (picture.source) {
        case VideoLayerPicture::Source::Video:
            return theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
        case VideoLayerPicture::Source::Image:
            return pictures.images[picture.set][picture.image].get();
        case VideoLayerPicture::Source::None:
            break;
    }
    return nullptr;
}

void MidiVideoLayer::addLayers(const VideoLayerQuads& quads, Texture& texture, double a) {
    a = std::clamp(a, 0.0, 1.0);  // as glColor clamps it
    for (int i = 0; i < quads.count; ++i) {
        const PictureQuad& q = quads.quads[i];
        if (!layers.empty()) {
            Layer& last = layers.back();
            const PictureQuad& p = last.quad;
            if (last.texture == &texture && texture.opaque() && p.left == q.left &&
                p.top == q.top && p.right == q.right && p.bottom == q.bottom) {
                // With ta = 1 two draws d (1 - k1) + t s1, then (1 - k2) + t a a, are one.
                last.sum = last.sum * (1 - a) + a * a;
                last.keep = 1 - (1 - last.keep) * (1 - a);
                continue;
            }
        }
        layers.push_back({&texture, q, a * a, a});
    }
}

bool MidiVideoLayer::layerProgramsReady() {
    if (!programsTried) {
        programsTried = true;
        for (int count = 1; count <= kLayersPerDraw; ++count) {
            GLhandleARB& program = programs[count - 1];
            program = buildPassProgram(kLayerVertex, layerFragment(count), count, 1);
            if (program == 0) break;
            gl.glUseProgramObjectARB(program);
            for (int i = 0; i < count; ++i) {
                setProgramSampler(program, ("picture" + std::to_string(i)).c_str(), i);
            }
        }
        gl.glUseProgramObjectARB(0);
    }
    return programs[kLayersPerDraw - 1] != 0;
}

void MidiVideoLayer::drawLayers() {
    const int total = static_cast<int>(layers.size());
    // d' = S + d P, S from the first output and P from the second.
    glBlendFunc(GL_ONE, GL_SRC1_COLOR);
    for (int first = 0; first < total; first += kLayersPerDraw) {
        const int count = std::min(kLayersPerDraw, total - first);
        const GLhandleARB program = programs[count - 1];
        gl.glUseProgramObjectARB(program);
        GLfloat area[kLayersPerDraw][4];
        GLfloat weight[kLayersPerDraw][2];
        PictureQuad bounds = layers[first].quad;
        for (int i = 0; i < count; ++i) {
            const Layer& layer = layers[first + i];
            const PictureQuad& q = layer.quad;
            gl.glActiveTextureARB(GL_TEXTURE0_ARB + i);
            layer.texture->bind();
            area[i][0] = static_cast<GLfloat>(q.left);
            area[i][1] = static_cast<GLfloat>(q.bottom);
            area[i][2] = static_cast<GLfloat>(1 / (q.right - q.left));
            area[i][3] = static_cast<GLfloat>(1 / (q.top - q.bottom));
            weight[i][0] = static_cast<GLfloat>(layer.sum);
            weight[i][1] = static_cast<GLfloat>(layer.keep);
            bounds.left = std::min({bounds.left, q.left, q.right});
            bounds.right = std::max({bounds.right, q.left, q.right});
            bounds.top = std::min({bounds.top, q.top, q.bottom});
            bounds.bottom = std::max({bounds.bottom, q.top, q.bottom});
        }
        gl.glUniform4fvARB(gl.glGetUniformLocationARB(program, "area"), count, &area[0][0]);
        gl.glUniform2fvARB(gl.glGetUniformLocationARB(program, "weight"), count, &weight[0][0]);
        glBegin(GL_QUADS);
        glVertex2d(bounds.left, bounds.top);
        glVertex2d(bounds.right, bounds.top);
        glVertex2d(bounds.right, bounds.bottom);
        glVertex2d(bounds.left, bounds.bottom);
        glEnd();
        for (int i = count - 1; i > 0; --i) {
            gl.glActiveTextureARB(GL_TEXTURE0_ARB + i);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        }
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    gl.glUseProgramObjectARB(0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
