// Deepness: loading on the loader thread, and the frame: camera, box rings and cannons in the
// two-unit box material, then the additive and darkening tubes (burn rings, light tubes, space
// and warp shells). The scene's numbers come from DeepnessLogic. Render on the main thread.
#include "effects/Deepness.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <thread>

#include "gl/GlTable.h"
#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

namespace {

constexpr double kPi = 3.141592;
constexpr double kTwoPi = 6.283184;

const char* const kSlotNames[10] = {"timer", "advan", "scope", "timer2", "cubes",
                                    "space", "warp",  "burns", "ganz",   "fov"};

// Slots of the effect.
constexpr int kTimer = 10, kAdvance = 11, kScope = 12, kTimer2 = 13, kCubes = 14, kSpace = 15,
              kWarp = 16, kBurns = 17, kGanz = 18, kFov = 19;

// The loader pauses between files so that other work can run.
void pauseBetweenFiles() {
    pauseBetweenLoaderFiles(std::chrono::milliseconds(25));
}

// The live video texture, or null when there is no video.
Texture* videoTexture() {
    return theVideoCapture && theVideoCapture->texture ? theVideoCapture->texture.get() : nullptr;
}

// Binds `texture` on the active unit, or switches texturing off there when there is none.
void bindOrDisable(Texture* texture) {
    if (texture) {
        texture->bind();
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// The coarse forms of the box: edges shorter than these shares of the box radius merged away.
// On the show's rounded box the fine form leaves out the outer step of the edges' rounding
// (108 of 300 triangles), the coarse form all but one bevel (60).
constexpr float kFineEdge = 0.025f, kCoarseEdge = 0.06f;
// Which form a box is drawn from by its thickness on screen (BoxView::thinPixels): the full mesh
// from 4 pixels, the fine form from 3, the coarse form below. The rounding they leave out spans
// a tenth of a pixel or less there; its highlights move a level or two, now and then a pixel of
// an edge by more (in the show's box rows some 400 to 900 pixels of a frame, under half of what
// the visual tolerance allows).
constexpr double kFineBelowPixels = 4, kCoarseBelowPixels = 3;

// Where a box lies for the eye: wholly outside the view, or in it at some thickness on screen.
struct BoxView {
    bool outside = false;
    double thinPixels = 0;  // the box radius times the frame's smallest axis scale, in pixels
};

// The box whose origin is that of the current model-view frame, as a sphere of `radius` scaled
// by the frame's largest axis scale against `eyeView`; its thickness from the smallest axis scale
// at its depth, `pixelsPerUnit` pixels a unit at depth 1.
BoxView viewOfBox(const ViewVolume& eyeView, float radius, double pixelsPerUnit) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    double largest = 0, smallest = 0;
    for (int c = 0; c < 3; ++c) {
        const double scale = std::sqrt(double(m[c * 4]) * m[c * 4] +
                                       double(m[c * 4 + 1]) * m[c * 4 + 1] +
                                       double(m[c * 4 + 2]) * m[c * 4 + 2]);
        largest = std::max(largest, scale);
        smallest = c == 0 ? scale : std::min(smallest, scale);
    }
    BoxView view;
    view.outside = eyeView.sphereOutside(m[12], m[13], m[14], radius * largest * 1.01 + 1e-3);
    // Near or behind the eye the box counts as large.
    const double depth = -double(m[14]) - radius * largest;
    view.thinPixels = depth > 1 ? radius * smallest * pixelsPerUnit / depth : 1e9;
    return view;
}

// The n quads of a tube, corner by corner in quad order: corner(u, v, x, y, z).
template <typename Corner>
void forEachTubeCorner(const TubeSpec& tube, int n, Corner corner) {
    const float r = tube.radius;
    for (int i = 0; i < n; ++i) {
        const double a0 = tube.angle0 + i * kTwoPi / n;
        const double a1 = tube.angle0 + (i + 1) * kTwoPi / n;
        const float u0 = ((n - i) * tube.uStart + i * tube.uEnd) / n;
        const float u1 = ((n - i - 1) * tube.uStart + (i + 1) * tube.uEnd) / n;
        const float x0 = static_cast<float>(r * std::cos(a0)),
                    y0 = static_cast<float>(r * std::sin(a0));
        const float x1 = static_cast<float>(r * std::cos(a1)),
                    y1 = static_cast<float>(r * std::sin(a1));
        corner(u0, tube.vStart, x0, y0, tube.z0);
        corner(u1, tube.vStart, x1, y1, tube.z0);
        corner(u1, tube.vEnd, x1, y1, tube.z1);
        corner(u0, tube.vEnd, x0, y0, tube.z1);
    }
}

// The state both tube forms draw in: `texture` bound, depth test on without depth writes, no
// culling, smooth shading, blending additive (light) or darkening.
void beginTubeDraw(Texture* texture, bool additive) {
    texture->bind();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    if (additive) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else {
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    }
}

}  // namespace

Deepness::Deepness() {
    loadStarted = true;
    job = startLoaderJob(this, 0, 0, 0);
}

Deepness::~Deepness() {
    // The coarse box lists are the effect's own (the mesh frees its full list itself).
    if (boxListFine != 0) glDeleteLists(boxListFine, 1);
    if (boxListCoarse != 0) glDeleteLists(boxListCoarse, 1);
}

void Deepness::describe(ParamBlock& block) {
    describeIdentity(block);
    for (int k = 0; k < 10; ++k) block.slots[10 + k].name = kSlotNames[k];
}

void Deepness::prepare(int32_t, int32_t, int32_t) {
    pauseBetweenFiles();
    highlightPicture = decodeJpegPicture("data/deepness/phong3.jpg");
    pauseBetweenFiles();
    basePicture = decodeJpegPicture("data/deepness/metalli3.jpg");
    pauseBetweenFiles();
    glowPictureA = decodeJpegPicture("data/deepness/valo2.jpg");
    pauseBetweenFiles();
    glowPictureB = decodeJpegPicture("data/deepness/valo2.jpg");
    pauseBetweenFiles();
    noisePicture = decodeJpegPicture("data/deepness/noise.jpg");
    pauseBetweenFiles();
    boxMeshRead = boxMesh.readOb3("data/deepness/loota2.ob3");
    if (boxMeshRead) {
        boxRadius = meshRadius(boxMesh.positions);
        pauseBetweenFiles();
    }
    cannonMeshRead = cannonMesh.readOb3("data/deepness/tykki.ob3");
    pauseBetweenFiles();
}

void Deepness::load(int32_t, int32_t, int32_t) {
    highlightTexture = makePictureTexture(std::move(highlightPicture), 3);
    baseTexture = makePictureTexture(std::move(basePicture), 3);
    glowTextureA = makePictureTexture(std::move(glowPictureA), 3);
    glowTextureB = makePictureTexture(std::move(glowPictureB), 3);
    noiseTexture = makePictureTexture(std::move(noisePicture), 3);
    if (noiseTexture) {
        noiseTexture->linear = false;  // nearest magnification
        noiseTexture->applyParameters();
    }
    fillBoxSeeds(boxSeeds);
    // The box is drawn only through its blended-normal lists: the full mesh, and coarse forms
    // for boxes thin on screen.
    if (boxMeshRead) {
        boxMesh.buildBlendedNormalList(-0.5f);
        boxListFine = boxMesh.buildCoarseBlendedNormalList(-0.5f, kFineEdge * boxRadius);
        boxListCoarse = boxMesh.buildCoarseBlendedNormalList(-0.5f, kCoarseEdge * boxRadius);
    }
    if (cannonMeshRead) cannonMesh.buildDisplayList();
    glFinish();  // the drawing context uses these objects as soon as `loaded` is seen
    loaded.store(true, std::memory_order_release);
}

void Deepness::render(ParamBlock& block) {
    if (!loaded.load(std::memory_order_acquire)) return;  // not even the clear
    const DeepnessInputs in = readDeepnessInputs(block);
    glDepthMask(GL_TRUE);
    standardClear(block);

    beginBoxMaterial(block, in.fov);
    placeCamera(block, in);
    glPushMatrix();
    glRotated(in.timer / 50.0, 0, 5, 1);
    glTranslated(0, 0, 1000);
    boxesDrawn = 0;
    boxesCoarse = 0;
    if (block.slots[kCubes].on()) drawBoxRings(block, in);
    drawCannons(in);
    endBoxMaterial();

    if (block.slots[kBurns].on()) drawBurnRings(block, in);
    if (block.slots[kGanz].on()) drawLightTubes(block);
    drawShells(block, in);
    glPopMatrix();
    glDepthMask(GL_TRUE);
}

// The side view unless "fov" is on, then the stage rotation and the spin.
void Deepness::placeCamera(const ParamBlock& block, const DeepnessInputs& in) {
    if (!block.slots[kFov].on()) {
        glRotated(85, 0, 1, 0);
        glTranslated(2750, 0, 0);
    }
    const SceneRotation stage = stageRotation(in.stage);
    if (stage.active) glRotated(stage.degrees, stage.x, stage.y, stage.z);
    const SceneRotation spin = stageSpin(in.stage, in.m);
    glRotated(spin.degrees, spin.x, spin.y, spin.z);
}

void Deepness::beginBoxMaterial(const ParamBlock& block, float fov) {
    resetState();
    setPerspective(fov, 10, 30000);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    const int source = block.slots[kTimer].choice;
    const float white[4] = {1, 1, 1, 1};

    // Unit 0: the base picture projected from the screen at a twentieth of its size.
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    Texture* base = source == 2 && videoTexture() ? videoTexture() : baseTexture.get();
    bindOrDisable(base);
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum generators[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                  GL_TEXTURE_GEN_Q};
    for (int c = 0; c < 4; ++c) {
        float plane[4] = {0, 0, 0, 0};
        plane[c] = 1;
        glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(coords[c], GL_OBJECT_PLANE, plane);
        glEnable(generators[c]);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
    float modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0);
    glScalef(0.05f, 0.05f, 1);
    glMultMatrixf(projection);
    glMultMatrixf(modelView);
    glMatrixMode(GL_MODELVIEW);

    // Unit 1: the sphere-mapped highlight added signed to the base: highlight + base - 0.5.
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    Texture* highlight = source == 1 && videoTexture() ? videoTexture() : highlightTexture.get();
    bindOrDisable(highlight);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_ADD_SIGNED_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
}

void Deepness::endBoxMaterial() {
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void Deepness::drawBoxRings(const ParamBlock& block, const DeepnessInputs& in) {
    const float wave = boxWave(in.m);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const ViewVolume eyeView = ViewVolume::fromClip(projection);  // in eye coordinates
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double pixelsPerUnit = 0.5 * projection[5] * viewport[3];
    for (int i = 0; i < kDeepnessRings; ++i) {
        drawBoxRing(block, ringTwist(boxSeeds[i], wave, in.m, in.o), i, in, eyeView,
                    pixelsPerUnit);
    }
}

void Deepness::drawBoxRing(const ParamBlock& block, double twist, int i, const DeepnessInputs& in,
                           const ViewVolume& eyeView, double pixelsPerUnit) {
    const ParamSlot& cubes = block.slots[kCubes];
    const ParamSlot& scope = block.slots[kScope];
    // The shape depends on the sum modulo 8 only; summed in 64 bits so no field value overflows.
    const BoxStretch stretch = boxStretch(
        static_cast<int>((static_cast<int64_t>(cubes.count) + cubes.choice) % 8), cubes.slider1);
    const double radius = ringRadius(i, in.timer, in.stage, scope.on(), scope.slider2,
                                     engineContext().audioState().bands[i]);
    const double a = twist;
    for (int k = 0; k < kBoxesPerRing; ++k) {
        glPushMatrix();
        // Place the box on the ring.
        glRotated(90 * a, 0, 0, 1);
        glTranslated(0, 0, -75.0 * i);
        glTranslated(radius * std::cos(k * kPi / 10), radius * std::sin(k * kPi / 10), 0);
        glRotated(18.0 * k, 0, 0, 1);
        if (i % 3 == 0) {
            glRotated(-22.5 * i, 0, 0, 1);
        } else {
            glRotated(-90.0 * i, 0, 0, -1);
        }
        // Tumble.
        if ((k - i) % 3 == 0) {
            glRotated(-541 * a, std::sin(3.21 * k), std::cos(2.121 * k), std::sin(-3.2421 * k));
        } else {
            glRotated(-241 * a, std::cos(-2.21 * k), std::sin(4.121 * k), std::cos(5.2421 * k));
        }
        // Shape.
        if ((k - i) % 5 == 0) {
            glTranslated(0, 0, -1);
            glScaled(1, 1, 4);
            glTranslated(0, 0, 1);
        }
        if (k % 17 == 0) {
            const double w = -23.964 * i;
            glScaled(1.1 + 0.1 * std::sin(3.321 * k + w), 1.2 + 0.4 * std::sin(3.321 * k + w),
                     1.1 + 0.1 * std::sin(6.321 * k + w));
        }
        if (k % 7 == 0) {
            glScaled(1.4 + 0.4 * std::sin(3.321 * k - i), 0.8 + 0.2 * std::sin(9.321 * k - i),
                     1.4 + 0.4 * std::sin(2.321 * k - i));
        } else {
            glScaled(1.1 + 0.1 * std::cos(4.321 * k - i), 1.1 + 0.1 * std::cos(5.843 * k - i),
                     1.1 + 0.1 * std::cos(2.386 * k - i));
        }
        const double size = (1.4 + 0.2 * std::sin(7.321 * (k - i))) * 0.04;
        glScaled(size, size, size);
        glScaled(stretch.x, stretch.y, stretch.z);
        const BoxView view = viewOfBox(eyeView, boxRadius, pixelsPerUnit);
        if (!cullHiddenBoxes || !view.outside) {
            if (!coarseBoxes || view.thinPixels >= kFineBelowPixels) {
                boxMesh.callDisplayList();
            } else {
                const GLuint list =
                    view.thinPixels >= kCoarseBelowPixels ? boxListFine : boxListCoarse;
                if (list != 0) glCallList(list);  // none when the box did not load
                ++boxesCoarse;
            }
            ++boxesDrawn;
        }
        glPopMatrix();
    }
}

void Deepness::drawCannons(const DeepnessInputs& in) {
    const CannonPlacement place = cannonPlacement(in.m, in.o);
    glPushMatrix();
    if (place.cannon1Moved) glTranslated(0, 0, place.cannon1Z);
    glRotated(90, 1, 0, 0);
    glScaled(0.2, 0.2, 0.2);
    cannonMesh.callDisplayList();
    glPopMatrix();

    glPushMatrix();
    glTranslated(0, 0, place.cannon2Z);
    glRotated(-90, 1, 0, 0);
    glScaled(0.2, 0.2, 0.2);
    cannonMesh.callDisplayList();
    glPopMatrix();
}

void Deepness::drawBurnRings(const ParamBlock& block, const DeepnessInputs& in) {
    tubes.clear();
    burnRingTubes(in.m, burnScale(block.slots[kBurns].double2), tubes);
    drawTubes(tubes);
}

void Deepness::drawLightTubes(const ParamBlock& block) {
    const ParamSlot& ganz = block.slots[kGanz];
    tubes.clear();
    lightTubes(ganz.choice, ganz.count, static_cast<float>(block.timeMs * 0.001), tubes);
    drawTubes(tubes);
}

void Deepness::drawShells(const ParamBlock& block, const DeepnessInputs& in) {
    tubes.clear();
    if (block.slots[kSpace].on()) spaceShells(in.m, tubes);
    if (block.slots[kWarp].on()) warpShells(in.m, in.o, tubes);
    drawTubes(tubes);
}

Texture* Deepness::tubeTexture(TubeTexture which) const {
    switch (which) {
        case TubeTexture::kGlowA:
            return glowTextureA.get();
        case TubeTexture::kGlowB:
            return glowTextureB.get();
        case TubeTexture::kNoise:
            return noiseTexture.get();
    }
    return nullptr;
}

void Deepness::drawTube(const TubeSpec& tube) {
    Texture* texture = tubeTexture(tube.texture);
    if (!texture) return;
    const bool additive = tube.n > 0;
    beginTubeDraw(texture, additive);
    const int n = additive ? tube.n : -tube.n;
    glColor4f(1, 1, 1, additive ? tube.alpha : 1);
    glBegin(GL_QUADS);
    forEachTubeCorner(tube, n, [](float u, float v, float x, float y, float z) {
        glTexCoord2f(u, v);
        glVertex3f(x, y, z);
    });
    glEnd();
    glDisable(GL_BLEND);
}

void Deepness::drawTubes(const std::vector<TubeSpec>& list) {
    if (!batchTubes) {
        for (const TubeSpec& tube : list) drawTube(tube);
        return;
    }
    size_t first = 0;
    while (first < list.size()) {
        Texture* texture = tubeTexture(list[first].texture);
        const bool additive = list[first].n > 0;
        size_t end = first;
        batch.clear();
        for (; end < list.size(); ++end) {
            const TubeSpec& tube = list[end];
            if (tubeTexture(tube.texture) != texture || (tube.n > 0) != additive) break;
            // The colour is clamped to 0: such a tube adds nothing to the picture.
            if (additive && !(tube.alpha > 0)) continue;
            const int n = additive ? tube.n : -tube.n;
            const float alpha = additive ? tube.alpha : 1;
            forEachTubeCorner(tube, n, [&](float u, float v, float x, float y, float z) {
                const float values[9] = {x, y, z, u, v, 1, 1, 1, alpha};
                batch.insert(batch.end(), values, values + 9);
            });
        }
        if (texture && !batch.empty()) drawTubeBatch(texture, additive, batch.size() / 9);
        first = end;
    }
}

void Deepness::drawTubeBatch(Texture* texture, bool additive, size_t vertices) {
    beginTubeDraw(texture, additive);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);  // the coordinates belong to unit 0
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei stride = 9 * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, batch.data());
    glTexCoordPointer(2, GL_FLOAT, stride, batch.data() + 3);
    glColorPointer(4, GL_FLOAT, stride, batch.data() + 5);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices));
    glPopClientAttrib();
    glColor4f(1, 1, 1, 1);  // the colour array leaves the current colour undefined
    glDisable(GL_BLEND);
}
