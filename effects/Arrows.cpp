// Arrows: the zoom through the arrow cloud. The frame's numbers come from arrowsFrame (pure);
// render sets up camera and light and draws the window of about a hundred arrows from the
// mesh's display list. Main thread, render context current.
#include "effects/Arrows.h"

#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"

namespace {

// trunc toward zero, held inside int.
int truncToInt(double v) {
    if (!(v > INT_MIN)) return INT_MIN;
    if (v >= INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

void arrowWindow(double t13, int& firstArrow, int& endArrow, double& sceneScale) {
    const double z = t13 / 150;
    firstArrow = std::max(0, truncToInt(z - 10));
    endArrow = truncToInt(z + 90);
    sceneScale = 1 / std::pow(2.0, z / 10);
}

double arrowSpinFactor(int i) {
    return std::pow(0.5 + 0.5 * std::sin(1.734 * i), 25);
}

ArrowsFrame arrowsFrame(const ParamBlock& block) {
    const ParamSlot& camera = block.slots[19];
    const double t10 = block.slots[10].double2;
    const double t11 = block.slots[11].double2;
    const double t12 = block.slots[12].double2;
    ArrowsFrame f;
    f.cameraDistance = 100 * camera.slider1 + 1000 + camera.slider2 * camera.double1;
    f.light[0] = static_cast<float>(100000 * std::sin(t10 * 0.025));
    f.light[1] = static_cast<float>(100000 * std::sin(t10 * 0.029));
    f.light[2] = static_cast<float>(100000 * std::sin(t10 * 0.041));
    f.light[3] = 0.09f;
    f.sceneTilt = std::pow(0.5 - 0.5 * std::sin(t10 * 0.0002), 5) * 300;
    f.arrowTilt = std::pow(0.5 + 0.5 * std::sin(t11 * 0.000111), 25) * 300;
    f.stretch = std::pow(0.5 + 0.5 * std::cos(t12 * 0.000345), 25) * 500 + 1;
    f.spinIntegral = block.slots[14].double2;
    f.zoom = block.slots[13].double2 / 150;
    arrowWindow(block.slots[13].double2, f.firstArrow, f.endArrow, f.sceneScale);
    return f;
}

Arrows::Arrows() {
    arrow.loadOb3(kMeshPath);
    if (arrow.allocated) arrow.buildFlatList();
}

void Arrows::describe(ParamBlock& block) {
    describeIdentity(block);
}

void Arrows::render(ParamBlock& block) {
    standardClear(block);
    const ArrowsFrame f = arrowsFrame(block);
    setUpCameraAndLight(f);
    for (int i = f.firstArrow; i < f.endArrow; ++i) drawArrow(f, i);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}

// Projection, the lit flat-shaded state, light 0 in eye coordinates, the camera and the scene's
// tilt; leaves the model-view current.
void Arrows::setUpCameraAndLight(const ArrowsFrame& f) {
    const double d = f.cameraDistance;
    setPerspective(60, 5, static_cast<float>(d + 1000));
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    const float ambient[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_POSITION, f.light);  // model-view is the identity here

    gluLookAt(0, 0, -d, 0, 0, 0, 0, 1, 0);
    glRotated(f.sceneTilt, 1, 0, 0);
    glRotated(0.825 * f.sceneTilt, 0, 1, 0);
}

// Arrow i at its overall scale 2^((i - z) / 10) x 0.06. The scene's 1 / 2^(z / 10) and the
// arrow's 2^(i / 10) are uniform, so they are applied as one factor: the same picture, without
// the separate factors running out of range as the zoom grows.
void Arrows::drawArrow(const ArrowsFrame& f, int i) {
    glPushMatrix();
    const double scale = std::pow(2.0, (i - f.zoom) / 10);
    glScaled(scale, scale, scale);
    glRotated(121.6 * i, 1, 0, 0);
    glRotated(37.0 * i, 0, 1, 0);
    glRotated(263.0 * i, 0, 0, 1);
    glScaled(0.06, 0.06, 0.06);
    glTranslated(50 * std::sin(2.7 * i), 50 * std::sin(3.1 * i), 550 * std::sin(1.3 * i));
    glRotated(f.arrowTilt, 1, 0, 0);
    glScaled(1, f.stretch, 1);
    glRotated(-0.1 * f.spinIntegral * arrowSpinFactor(i), 0, 0, 1);
    arrow.callDisplayList();
    glPopMatrix();
}
