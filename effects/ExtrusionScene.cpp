// The extrusion scenes: steering, building and drawing each variant with its camera, lights,
// materials and outlines. Main thread, render context current.
#include "effects/ExtrusionScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"
#include "gfx/Texture.h"
#include "gfx/ViewVolume.h"
#include "input/VideoCapture.h"

namespace {

// Fog colour of every variant.
const float kBlack[4] = {0, 0, 0, 1};

// Lets kWhite be a constexpr constant whose .v passes where a float[4] is expected.
struct Rgba4 {
    float v[4];
};
constexpr Rgba4 kWhite = {{1, 1, 1, 1}};

// Light 0 with the scenes' ambient and specular, the given diffuse colour and position (in the
// coordinates of the current model-view); lighting on.
void setLightAt(const float diffuse[4], float x, float y, float z) {
    // w = 1 makes the light positional; GL transforms the position by the model-view current at
    // the call, so a call made before the camera transforms places the light relative to the
    // camera rather than the scene.
    static const float kAmbient[4] = {0.5f, 0.5f, 0.5f, 1};
    static const float kSpecular[4] = {1, 1, 1, 1};
    const float position[4] = {x, y, z, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kSpecular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

// The city's light: a fixed place, recoloured for each tag.
void setLight(const float diffuse[4]) {
    setLightAt(diffuse, -250, 0, 1200);
}

// The material of the next quads: lit in its own colour (ambient and diffuse) with a modest
// highlight.
void setMaterial(const float colour[4]) {
    static const float kSpecular[4] = {0.4f, 0.4f, 0.4f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24);
}

// The material GL starts with: ambient (0.2, 0.2, 0.2, 1), diffuse (0.8, 0.8, 0.8, 1), no
// specular highlight, no emission. The city is lit in it, its tags coloured by the light alone.
void setDefaultMaterial() {
    static const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    static const float kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    static const float kNone[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kNone);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

// The state every variant draws in: depth test and writes, back faces culled, no blending,
// flat shading, no texturing, no colour material. The lighting state as it came in (material,
// light 0, light model) is saved, to be given back by endSceneState().
void beginSceneState() {
    // Pushed before resetState() and the changes below, so the saved lighting state is the
    // caller's.
    glPushAttrib(GL_LIGHTING_BIT);
    resetState();
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    // Matches the builders, whose quads run counter-clockwise around their normals.
    glFrontFace(GL_CCW);
    glLineWidth(1);
}

// The lighting state of beginSceneState() back (the scenes' materials and lights stay with
// them); fog, lighting, texture generation, normalising and the arrays off again; the state of
// resetState().
void endSceneState() {
    // A material set after the last draw (every quad may have been left out) is still pending
    // as a current value; reading it back settles it before the saved lighting state returns,
    // or it would land on top of that state at the next draw.
    float settled[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, settled);
    // Restores the material, light 0 and light model saved in beginSceneState(); the lighting
    // enables that return with them are switched off again just below.
    glPopAttrib();
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    // drawTag() and drawOutlines() leave these arrays enabled.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glLineWidth(1);
    resetState();
}

// Null when there is no capture or it has no texture; the texture stays owned by the capture.
Texture* liveVideo() {
    if (theVideoCapture == nullptr || !theVideoCapture->texture) return nullptr;
    return theVideoCapture->texture.get();
}

}  // namespace

// Any variant outside 0..4 gives 3. describe() names slots by these ids: 12 is the towers, 5 the
// tree, 2 the city.
int extrusionSceneId(int variant) {
    switch (variant) {
        case 0:
            return 2;
        case 1:
            return 13;
        case 2:
            return 5;
        case 3:
            return 11;
        case 4:
            return 12;
        default:
            return 3;
    }
}

// A present joystick replaces the turn (axis 0 to ±50), the push (axis 1 to ±2000) and the tube
// bend (axis 2 to 0..1), and sets speed to 1; tabletY and pressure stay the tablet's. Axis 1 at
// 0.5 gives tabletTY 1000, which with dt 10 and hs 1 moves the city ride 1 unit.
SteeringInput steeringInput(const TabletState& tablet, const JoystickState& joystick) {
    SteeringInput in;
    in.tabletX = tablet.tabletX;
    in.tabletY = tablet.tabletY;
    in.tabletTX = tablet.tabletTX;
    in.tabletTY = tablet.tabletTY;
    in.speed = tablet.remoteX;
    in.pressure = tablet.tabletPressure;
    if (joystick.present) {
        in.tabletTX = 50 * joystick.axis(0);
        in.tabletTY = 2000 * joystick.axis(1);
        in.tabletX = 0.5 + 0.5 * joystick.axis(2);
        in.speed = 1;
    }
    return in;
}

// Every scene refers to the one shared store, so each render rebuilds it before drawing, and the
// next render of any scene overwrites it.
ExtrusionScene::ExtrusionScene() : store(sharedQuadStore()) {}

void ExtrusionScene::describe(ParamBlock& block) {
    describeIdentity(block);
    // Slots 10..19 start as "?"; only ids 12, 5 and 2 name some of them.
    for (int s = 10; s < 20; ++s) block.slots[s].name = "?";
    switch (id()) {
        case 12:
            block.slots[10].name = "camera";
            block.slots[11].name = "movement";
            block.slots[12].name = "mapping";
            block.slots[13].name = "x";
            block.slots[14].name = "y";
            block.slots[15].name = "z";
            break;
        case 5:
            block.slots[10].name = "time1";
            block.slots[11].name = "time2";
            block.slots[12].name = "camera";
            block.slots[13].name = "showcam";
            block.slots[14].name = "tree";
            break;
        case 2:
            block.slots[13].name = "curve";
            block.slots[14].name = "type";
            block.slots[15].name = "c hght";
            block.slots[16].name = "h/s";
            block.slots[15].choice = 10;
            break;
        default:
            break;
    }
}

void ExtrusionScene::render(ParamBlock& block) {
    // Cleared before the scene state is set; a variant outside 0..4 leaves just the clear.
    standardClear(block);
    beginSceneState();
    switch (variant) {
        case 0:
            renderCity(block);
            break;
        case 1:
            renderTube(block);
            break;
        case 2:
            renderTree(block);
            break;
        case 3:
            renderColumn(block);
            break;
        case 4:
            renderTowers(block);
            break;
        default:
            break;
    }
    endSceneState();
}

// ---- Vertex arrays ----

void ExtrusionScene::IndexLists::clear() {
    for (auto& byTag : quads)
        for (auto& list : byTag) list.clear();
    for (auto& list : lines) list.clear();
}

// Each quad goes into its tag's list (tags above 2 into 2) and into list 3, which holds every tag.
// Its vertices are 4 quad .. 4 quad + 3, as fillArrays lays them out. The reversed copy keeps the
// faces drawn when a mirror flips the winding.
void ExtrusionScene::IndexLists::add(int quad, int tag, unsigned edgeMask, bool reversed) {
    const unsigned v = static_cast<unsigned>(quad) * 4;
    for (int list : {std::min(tag, 2), 3}) {
        std::vector<unsigned>& forward = quads[list][0];
        forward.push_back(v);
        forward.push_back(v + 1);
        forward.push_back(v + 2);
        forward.push_back(v + 3);
        if (reversed) {
            std::vector<unsigned>& back = quads[list][1];
            back.push_back(v + 3);
            back.push_back(v + 2);
            back.push_back(v + 1);
            back.push_back(v);
        }
        // Bit e draws the edge from corner e to corner e + 1, wrapping: 0xF draws all four, 0x5
        // edges 0-1 and 2-3.
        for (unsigned e = 0; edgeMask != 0 && e < 4; ++e) {
            if ((edgeMask >> e & 1) == 0) continue;
            lines[list].push_back(v + e);
            lines[list].push_back(v + (e + 1) % 4);
        }
    }
}

namespace {

// Hashes the corner's exact float bits.
uint32_t cornerHash(const float c[3]) {
    uint32_t bits[3];
    std::memcpy(bits, c, sizeof bits);
    uint32_t h = bits[0] * 0x9E3779B1u;
    h = (h ^ (h >> 15) ^ bits[1]) * 0x85EBCA77u;
    h = (h ^ (h >> 13) ^ bits[2]) * 0xC2B2AE3Du;
    return h ^ (h >> 16);
}

bool sameCorner(const float a[3], const float b[3]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// A sphere around every corner of `quads` (or of every quad for a null list).
void boundingSphere(const QuadStore& store, const std::vector<int>* quads, float out[4]) {
    // An axis-aligned box around the corners, the sphere at its centre with half its diagonal as
    // radius: corners (0,0,0) and (2,2,0) give centre (1,1,0), radius sqrt 2. An empty list gives
    // centre (0,0,0), radius 0.
    const int n = quads != nullptr ? static_cast<int>(quads->size()) : store.count;
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const ExtrudeQuad& q = store[quads != nullptr ? (*quads)[static_cast<size_t>(k)] : k];
        for (int c = 0; c < 4; ++c) {
            for (int a = 0; a < 3; ++a) {
                // The first corner seeds both bounds, so the box need not contain the origin.
                if (k == 0 && c == 0) low[a] = high[a] = q.c[c][a];
                low[a] = std::min(low[a], q.c[c][a]);
                high[a] = std::max(high[a], q.c[c][a]);
            }
        }
    }
    double half2 = 0;
    for (int a = 0; a < 3; ++a) {
        out[a] = 0.5f * (low[a] + high[a]);
        // Summed in double, so the squares of wide extents do not overflow a float.
        half2 += 0.25 * (static_cast<double>(high[a]) - low[a]) * (static_cast<double>(high[a]) - low[a]);
    }
    out[3] = static_cast<float>(std::sqrt(half2));
}

}  // namespace

// Needs edgeMasks sized to the store, as fillArrays does first. The table uses linear probing; its
// size is the least power of two that is at least 64 and at least 8 x count: 100 quads give 1024
// slots for 400 edges, so at most half fill and every probe ends at an empty slot.
void ExtrusionScene::markSharedEdges() {
    // Each edge goes to the first quad that has it, in either direction.
    const int n = store.count;
    size_t size = 64;
    while (size < static_cast<size_t>(n) * 8) size *= 2;
    edgeTable.assign(size, -1);
    for (int i = 0; i < n; ++i) {
        const ExtrudeQuad& q = store[i];
        for (int e = 0; e < 4; ++e) {
            const float* a = q.c[e];
            const float* b = q.c[(e + 1) % 4];
            // The sum of the two corner hashes is the same for a->b and b->a, so an edge and its
            // reverse share a probe chain; the mask works because size is a power of two.
            size_t slot = (cornerHash(a) + cornerHash(b)) & (size - 1);
            for (;; slot = (slot + 1) & (size - 1)) {
                const int seen = edgeTable[slot];
                if (seen < 0) {
                    // Only first owners are stored, as 4 i + e; a later copy stops at its match
                    // without an entry.
                    edgeTable[slot] = i * 4 + e;
                    break;
                }
                const ExtrudeQuad& o = store[seen / 4];
                const float* oa = o.c[seen % 4];
                const float* ob = o.c[(seen % 4 + 1) % 4];
                if ((sameCorner(a, oa) && sameCorner(b, ob)) ||
                    (sameCorner(a, ob) && sameCorner(b, oa))) {
                    // The later quad loses the line, so a shared edge is drawn once, by the quad
                    // added first.
                    edgeMasks[static_cast<size_t>(i)] &= static_cast<uint8_t>(~(1u << e));
                    break;
                }
            }
        }
    }
}

// Lays out four vertices per quad in store order, each with the quad's normal for flat shading and
// texture corners (0,0), (1,0), (1,1), (0,1). It fills the all-quads index lists, the per-tag quad
// lists and the culling spheres, and resets drawn to every quad, so cullToView and the draws must
// follow it within the frame.
void ExtrusionScene::fillArrays(bool outlined, bool mirrored) {
    const int n = store.count;
    const size_t count = static_cast<size_t>(n);
    withReversed = mirrored;
    positions.resize(count * 12);
    normals.resize(count * 12);
    texCoords.resize(count * 8);
    spheres.resize(count * 4);
    // Outlined quads start with all four edges; markSharedEdges then drops repeats.
    edgeMasks.assign(count, outlined ? 0xF : 0);
    if (outlined && outlineEdgesOnce) markSharedEdges();
    all.clear();
    drawn = &all;
    for (auto& list : quadsOfTag) list.clear();
    static const float kCornerTex[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < n; ++i) {
        const ExtrudeQuad& q = store[i];
        const size_t at = static_cast<size_t>(i);
        float* p = &positions[at * 12];
        float* nm = &normals[at * 12];
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 3; ++k) {
                p[c * 3 + k] = q.c[c][k];
                nm[c * 3 + k] = q.n[k];
            }
        }
        std::copy(kCornerTex, kCornerTex + 8, &texCoords[at * 8]);
        // Back-wound indices exist only when mirrored, for drawTag's reversed draw.
        all.add(i, q.tag, edgeMasks[at], mirrored);
        quadsOfTag[std::min<int>(q.tag, 2)].push_back(i);

        float* sphere = &spheres[at * 4];
        float radius2 = 0;
        // Per-quad sphere: centre at the corners' mean, radius to the farthest corner.
        for (int k = 0; k < 3; ++k) sphere[k] = 0.25f * (q.c[0][k] + q.c[1][k] + q.c[2][k] + q.c[3][k]);
        for (int c = 0; c < 4; ++c) {
            float d2 = 0;
            for (int k = 0; k < 3; ++k) d2 += (q.c[c][k] - sphere[k]) * (q.c[c][k] - sphere[k]);
            radius2 = std::max(radius2, d2);
        }
        sphere[3] = std::sqrt(radius2);
    }
    // bounds[3] spans every quad; bounds[0..2] one tag each, zero-sized for an empty tag.
    boundingSphere(store, nullptr, bounds[3]);
    for (int t = 0; t < 3; ++t) boundingSphere(store, &quadsOfTag[t], bounds[t]);
}

void ExtrusionScene::cullToView(double marginPixels, int tag) {
    // drawn stays every quad when culling is off or the store is empty. Otherwise visible collects
    // the quads whose spheres are not outside the view widened by marginPixels, from one tag when
    // tag is 0..2; quadsDrawable counts them.
    drawn = &all;
    quadsDrawable = store.count;
    if (!cullHidden || store.count == 0) return;
    float modelView[16], projection[16], clip[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    ViewVolume::multiply(projection, modelView, clip);
    // Clip x and y rows scaled down: the side planes move out by the margin (in clip units,
    // 2 / window size per pixel).
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A 4-pixel margin on an 800-pixel-wide viewport gives 1 + 8 / 800 = 1.01; dividing the clip x
    // row by it lets x reach 1.01 w before a point leaves, 4 pixels past the edge. max(1, ...)
    // keeps a zero-sized viewport from dividing by zero.
    const double widen[2] = {1 + 2 * marginPixels / std::max(1, viewport[2]),
                             1 + 2 * marginPixels / std::max(1, viewport[3])};
    for (int c = 0; c < 4; ++c) {
        clip[c * 4 + 0] = static_cast<float>(clip[c * 4 + 0] / widen[0]);
        clip[c * 4 + 1] = static_cast<float>(clip[c * 4 + 1] / widen[1]);
    }
    const ViewVolume view = ViewVolume::fromClip(clip);
    // Spare for the rounding of GL's float transforms.
    auto spare = [](const float* sphere) {
        // A sphere at (1000, 0, 0) of radius 10 is tested with 10.01 + 0.1 + 0.001 = 10.111.
        return 1.001 * sphere[3] +
               1e-4 * (std::fabs(sphere[0]) + std::fabs(sphere[1]) + std::fabs(sphere[2])) + 1e-3;
    };
    const int list = tag < 0 || tag > 2 ? 3 : tag;
    const float* whole = bounds[list];
    // The whole set is tested with its radius negated; when that test passes, no quad needs its
    // own test.
    const bool inside = !view.sphereOutside(whole[0], whole[1], whole[2], -spare(whole));
    // For one tag, visible is built even then, since drawn must hold only that tag.
    if (list == 3 && inside) return;  // wholly inside: every quad stays
    visible.clear();
    drawn = &visible;
    quadsDrawable = 0;
    const int n = list == 3 ? store.count : static_cast<int>(quadsOfTag[list].size());
    // With the whole set outside, visible stays empty and the draws return at once.
    if (n == 0 || view.sphereOutside(whole[0], whole[1], whole[2], spare(whole))) return;
    for (int k = 0; k < n; ++k) {
        const int i = list == 3 ? k : quadsOfTag[list][static_cast<size_t>(k)];
        const size_t at = static_cast<size_t>(i);
        const float* sphere = &spheres[at * 4];
        if (!inside && view.sphereOutside(sphere[0], sphere[1], sphere[2], spare(sphere))) continue;
        visible.add(i, store[i].tag, edgeMasks[at], withReversed);
        ++quadsDrawable;
    }
}

// The pointers are set on every call because drawOutlines turns the normal and texture arrays off.
// reversed picks the back-wound list, empty unless fillArrays was mirrored.
void ExtrusionScene::drawTag(int t, bool reversed) {
    const int list = t < 0 || t > 2 ? 3 : t;
    const std::vector<unsigned>& indices = drawn->quads[list][reversed ? 1 : 0];
    if (indices.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawElements(GL_QUADS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                   indices.data());
}

// Lighting goes off and black is set even when there are no lines, so callers turn lighting on
// again afterwards.
void ExtrusionScene::drawOutlines(int t) {
    const int list = t < 0 || t > 2 ? 3 : t;
    glDisable(GL_LIGHTING);
    glColor3f(0, 0, 0);
    const std::vector<unsigned>& indices = drawn->lines[list];
    if (indices.empty()) return;
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glDrawElements(GL_LINES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                   indices.data());
}

// ---- Variant 0: the city and its reflection ----

void ExtrusionScene::renderCity(ParamBlock& block) {
    const EngineContext& context = engineContext();
    const SteeringInput in = steeringInput(context.tabletState(), context.joystickState());
    // Slot 10's double2 is the steering clock; slot 16's slider1, named h/s, scales the move.
    city.step(block.slots[10].double2, in, block.slots[16].slider1);
    CityParams p;
    p.type = block.slots[14].choice;
    p.constantHeight = block.slots[15].double1;
    p.bandGain = block.slots[15].slider2 * 0.3;
    // A local copy that outlives buildCity, which reads it through p.bands.
    const std::array<float, 32> bands = context.audioState().bandLevels();
    p.bands = bands.data();
    p.t11 = block.slots[11].double2;
    p.tabletTX = in.tabletTX;
    buildCity(store, p, city);
    // Mirrored, because the reflection pass draws the back-wound lists.
    fillArrays(true, true);

    // Pen pressure widens the view by 0.05 degree per unit.
    setPerspective(static_cast<float>(90 + 0.05 * in.pressure), 0.1f, 1400);
    setupFog(kBlack, 900);
    // The eye rides between the city and its mirror image above.
    glTranslated(0, -50, 0);
    // Heading from radians to degrees.
    glRotated(city.heading * 57.29578, 0, 1, 0);
    setDefaultMaterial();

    static const float kTagColours[3][4] = {{1, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}};
    glLineWidth(4);
    for (bool mirrored : {false, true}) {
        glPushMatrix();
        if (mirrored) {
            // Maps y to 100 - y: the ground lands at y = 100 with the buildings hanging from it,
            // and the eye, lifted to y = 50, sits midway.
            glTranslated(0, 100, 0);
            glScaled(1, -1, 1);
        }
        // Culled inside the push, against the matrix this pass draws with.
        cullToView();
        // Outlines first, with lighting off; setLight turns lighting on again for the quads.
        drawOutlines(-1);
        for (int tag = 0; tag < 3; ++tag) {
            // The tags get their colours from the light (red, white, yellow) on the grey default
            // material.
            setLight(kTagColours[tag]);
            drawTag(tag, mirrored);
        }
        glPopMatrix();
    }
}

// ---- Variant 1: the tube ----

void ExtrusionScene::renderTube(ParamBlock& block) {
    const EngineContext& context = engineContext();
    const SteeringInput in = steeringInput(context.tabletState(), context.joystickState());
    tube.step(block.slots[10].double2, in);
    buildTube(store, tube, in, tubeReach(block.slots[11].double2));
    fillArrays(false);

    setPerspective(static_cast<float>(60 + 0.05 * in.pressure), 0.1f, 1300);
    setupFog(kBlack, 1300);
    setLightAt(kWhite.v, -500, 400, 1000);
    glEnable(GL_NORMALIZE);  // the copies are scaled
    glTranslated(0, 0, -800);
    glRotated(35, 1, 0, 0);
    glRotated(20, 0, 1, 0);

    static const float kBlue[4] = {0.1f, 0.3f, 1, 1};
    static const float kGrey[4] = {0.6f, 0.6f, 0.6f, 1};
    static const float kDark[4] = {0.002f, 0.002f, 0.002f, 1};
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            const bool central = i == 0 && j == 0;
            // The centre copy is full size; others shrink by 0.2 per step away from it, never
            // below half: i = 1, j = 1 gives 0.6, i = 1, j = 2 gives 0.5.
            const double f = std::max(0.5, 1 - 0.2 * std::abs(i) - 0.2 * std::abs(j));
            glPushMatrix();
            glTranslated(800 * i, 800 * j, 0);
            glScaled(f, f, f);
            glRotated(217 * i + 153 * j, 0, 0, 1);
            // Culled per copy, as each has its own matrix.
            cullToView();
            // The centre copy swaps blue and grey between tags 0 and 2; tag 1 is near black in
            // every copy.
            setMaterial(central ? kBlue : kGrey);
            drawTag(0);
            setMaterial(kDark);
            drawTag(1);
            setMaterial(central ? kGrey : kBlue);
            drawTag(2);
            glPopMatrix();
        }
    }
}

// ---- Variant 2: the tree ----

void ExtrusionScene::renderTree(ParamBlock& block) {
    const ParamSlot* s = block.slots;
    TreeParams p;
    // Growth from slots 11 and 14; buildTree keeps only the whole part of slot 10's clock.
    p.growth = treeGrowth(s[11].double1, s[11].slider1, s[14].double1, s[14].slider1);
    p.t = s[10].double2;
    buildTree(store, p);
    fillArrays(false);

    setPerspective(90, 0.1f, 5000);
    setLightAt(kWhite.v, -150, 300, 0);
    setupFog(kBlack, 5000);
    glRotated(90, 1, 0, 0);
    glRotated(-90, 0, 0, 1);
    // v from slot 13, named showcam, slides the camera; it is capped at 1 only after the shift,
    // and below 0 the view also turns by 90, 90 and 180 degrees per unit of v.
    double v = 0.01 * s[13].double1 + s[13].slider1;
    glTranslated(700 * v, 0, 200 * v);
    v = std::min(v, 1.0);
    if (v < 0) {
        glRotated(-90 * v, 1, 0, 0);
        glRotated(90 * v, 0, 0, 1);
        glRotated(180 * v, 0, 1, 0);
        glTranslated(0, 0, 200 * v);
    }
    const double cam = s[12].double2;
    // Slot 12, named camera: an even choice swings up to ±45 degrees with the clock, an odd one
    // spins 0.01 degree per clock unit.
    if (s[12].choice % 2 == 0)
        glRotated(45 * std::sin(0.0003 * cam) * std::sin(0.000213 * cam), 0, 0, 1);
    else
        glRotated(0.01 * cam, 0, 0, 1);
    glRotated(200, 0, 1, 0);
    glTranslated(0, 0, -100);
    setMaterial(kWhite.v);

    Texture* video = liveVideo();
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            glPushMatrix();
            // 2200 apart, the width of buildTree's base plate, so the plates meet edge to edge.
            glTranslated(2200 * i, 2200 * j, 0);
            const bool branches = std::abs(i) <= 1 && std::abs(j) <= 1;
            // The inner 3 x 3 keep every tag with a 4-pixel margin; the outer ring draws only its
            // tag-0 plate, so only those quads are culled and kept.
            cullToView(4, branches ? -1 : 0);
            drawTag(0);
            if (branches) {
                if (video != nullptr) {
                    // The video projected onto the branches: object coordinates through the
                    // current projection and model-view, turned and fitted to 0..1.
                    static const float kPlanes[4][4] = {
                        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
                    // Object-linear generation with identity planes passes the object coordinates
                    // (x, y, z, w) through as (s, t, r, q).
                    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
                    const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                                            GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
                    for (int k = 0; k < 4; ++k) {
                        glTexGeni(coords[k], GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
                        glTexGenfv(coords[k], GL_OBJECT_PLANE, kPlanes[k]);
                        glEnable(gens[k]);
                    }
                    GLdouble projection[16], modelView[16];
                    glGetDoublev(GL_PROJECTION_MATRIX, projection);
                    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
                    // The texture matrix applies the model-view, then the projection, the
                    // 56-degree turn, and the scale and shift from -1..1 to 0..1, so the video
                    // falls on the branches as seen through this tile's camera.
                    glMatrixMode(GL_TEXTURE);
                    glLoadIdentity();
                    glTranslated(0.5, 0.5, 0);
                    glScaled(0.5, 0.5, 1);
                    glRotated(56, 1, 0.6, 0.3);
                    glMultMatrixd(projection);
                    glMultMatrixd(modelView);
                    glMatrixMode(GL_MODELVIEW);
                    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                    video->bind();
                }
                drawTag(1);
                if (video != nullptr) {
                    // Reset before the next tile, whose tag-0 plate draws untextured.
                    glMatrixMode(GL_TEXTURE);
                    glLoadIdentity();
                    glMatrixMode(GL_MODELVIEW);
                    for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                     GL_TEXTURE_GEN_Q})
                        glDisable(g);
                    glDisable(GL_TEXTURE_2D);
                }
            }
            glPopMatrix();
        }
    }
}

// ---- Variant 3: the column ----

void ExtrusionScene::renderColumn(ParamBlock& block) {
    const double t = block.slots[11].double2;
    buildColumn(store, t);
    fillArrays(true);

    setPerspective(90, 0.1f, 1000);
    setupFog(kBlack, 1000);
    static const float kDim[4] = {0.002f, 0.002f, 0.002f, 1};
    // A nearly black diffuse light; the colours come mostly from its 0.5 ambient times each
    // material, about (0.5, 0.5, 0) for yellow.
    setLightAt(kDim, -30, 90, 800);
    // The camera looks at the column from the side, tilting and circling with the clock.
    glTranslated(0, 0, -620);
    // Tilts between -95 and -45 degrees.
    glRotated(-70 + 25 * std::sin(0.00041 * t) * std::sin(0.00023 * t), 1, 0, 0);
    glRotated(0.009 * t, 0, 0, 1);
    glRotated(15 * std::sin(0.0005 * t) * std::sin(0.00017 * t), 0, 1, 0);
    // The column spans z 0 to 1000, so this shift puts its middle at the point the turns above act
    // around.
    glTranslated(0, 0, -500);

    glLineWidth(2);
    cullToView();
    drawOutlines(-1);
    // drawOutlines left lighting off.
    glEnable(GL_LIGHTING);
    static const float kYellow[4] = {1, 1, 0, 1};
    static const float kRed[4] = {1, 0, 0, 1};
    glColor4f(0.1f, 0.1f, 0.1f, 1);
    setMaterial(kDim);
    drawTag(0);
    setMaterial(kYellow);
    drawTag(1);
    setMaterial(kRed);
    drawTag(2);
}

// ---- Variant 4: the towers ----

void ExtrusionScene::renderTowers(ParamBlock& block) {
    const ParamSlot* s = block.slots;
    // Built from slot 11's clock; slot 10's clock drives the camera.
    buildTowers(store, s[11].double2);
    fillArrays(true);

    setPerspective(90, 0.1f, 5000);
    setLightAt(kWhite.v, -350, 700, -2000);
    const double t = s[10].double2;
    glTranslated(0, 0, -1500);
    // Tilts between 0 and 70 degrees; the turn swings within ±360.
    glRotated(35 + 35 * std::sin(0.00056 * t), 1, 0, 0);
    glRotated(360 * std::sin(0.00006 * t), 0, 1, 0);
    // Slots 13 to 15, named x, y and z, shift the scene by half their double2.
    glTranslated(0.5 * s[13].double2, 0.5 * s[14].double2, 0.5 * s[15].double2);

    glLineWidth(2);
    cullToView();
    drawOutlines(-1);
    glEnable(GL_LIGHTING);
    setMaterial(kWhite.v);
    // Slot 12's switch, named mapping, lays the live video over the towers.
    Texture* video = s[12].on() ? liveVideo() : nullptr;
    if (video != nullptr) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        video->bind();
    }
    drawAll();
    // Texturing off again, whether or not video was bound.
    glDisable(GL_TEXTURE_2D);
}
