// Generaatio: camera, growth step and additive feather drawing, from vertex arrays or strip by
// strip. Main thread, render context current; leaves the state of resetState() with additive
// blending on.
#include "effects/Generaatio.h"

#include <GL/glu.h>

#include <cmath>

#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"

namespace {

constexpr int kStrips = 4;  // each feather: four strips turned 45 degrees apart about its axis
// Feathers go to GL in draws of about this many vertices, so that the renderer's buffers for one
// draw stay a few hundred kilobytes however many feathers a frame has.
constexpr size_t kBatchVertices = 4096;

// Sections of a feather of length L along its axis.
int sectionCount(double length) {
    return static_cast<int>(length / 3 + 2);
}

// Where section t (0..1) of a feather of length L lies along the axis, and its half width.
double alongAxis(double t, double length) {
    return (1 - (1 - t) * (1 - t)) * length;
}
double halfWidth(double t) {
    return t < 0.5 ? 1 : 4 - 4 * t;
}

// Perspective view, additive untextured flat drawing without depth test or culling.
void beginGrowthScene() {
    glViewport(0, 0, screenWidth(), screenHeight());
    setPerspective(90, 0.1f, 5000);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
}

}  // namespace

void Generaatio::describe(ParamBlock& block) {
    describeIdentity(block);
    const char* names[10] = {"time", "zoom", "rot y", "?", "tekno", "?", "?", "?", "", ""};
    for (int i = 0; i < 10; ++i) block.slots[10 + i].name = names[i];
    block.slots[12].slider1 = 0;
    block.slots[14].slider1 = 10;
}

void Generaatio::render(ParamBlock& block) {
    beginGrowthScene();
    standardClear(block);

    // The camera eases toward a point near the tip and circles slowly with the "time" integral.
    const double a = block.slots[10].double2;
    camera.update(a, growth.tipEnd(), growth.random);
    const GrowthVec eye = camera.eye();
    gluLookAt(eye.x, eye.y, eye.z, camera.target.x, camera.target.y, camera.target.z, 0, 1, 0);

    // Grow one frame's step (the "time" slot's term, not scaled by frame time), then draw what
    // the walk reached. Growth does not depend on drawing, and additive drawing does not depend
    // on order, so drawing after the walk gives the picture of drawing during it.
    const GeneraatioGrowth::Walk walk = growth.walk(block.slots[10].double1);
    if (straightforward) {
        drawSegmentsBasic(walk.begin, walk.end);
    } else {
        drawSegments(walk.begin, walk.end);
    }
    growth.finishWalk(walk);

    resetState();
}

void Generaatio::drawSegmentsBasic(int begin, int end) {
    for (int k = begin; k < end; ++k) drawFeather(k);
}

void Generaatio::drawSegments(int begin, int end) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (int k = begin; k < end;) {
        positions.clear();
        colours.clear();
        while (k < end && positions.size() < 3 * kBatchVertices) addFeather(k++);
        if (positions.empty()) continue;
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glColorPointer(3, GL_FLOAT, 0, colours.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(positions.size() / 3));
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The strips of a feather lie in planes through its axis, so turning a strip about the axis
// moves only its side vector: strip i is the first strip with w turned by 45 i degrees about d.
// A strip's quads are drawn as a triangle strip, split along the other diagonal than GL splits a
// quad strip: the quads are flat and convex, so the pixels are the same.
void Generaatio::addFeather(int k) {
    const GrowthSegment& s = growth.segments[k];
    const GrowthVec& p = s.position;
    const GrowthVec& d = s.direction;
    const GrowthVec w = featherSide(d);
    float rgb[3];
    segmentColour(k, s.birth, rgb);
    const int n = sectionCount(s.length);
    // d x w and d . w for turning w about d (Rodrigues' formula).
    const GrowthVec cross{d.y * w.z - d.z * w.y, d.z * w.x - d.x * w.z, d.x * w.y - d.y * w.x};
    const double dot = d.x * w.x + d.y * w.y + d.z * w.z;
    auto repeatLastVertex = [this] {
        const size_t last = positions.size() - 3;
        for (int c = 0; c < 3; ++c) {
            positions.push_back(positions[last + c]);
            colours.push_back(colours[last + c]);
        }
    };
    // cos and sin of 0, 45, 90 and 135 degrees.
    constexpr double kHalfRoot2 = 0.70710678118654752440;
    constexpr double kTurns[kStrips][2] = {{1, 0}, {kHalfRoot2, kHalfRoot2}, {0, 1},
                                           {-kHalfRoot2, kHalfRoot2}};
    for (int i = 0; i < kStrips; ++i) {
        const double cs = kTurns[i][0], sn = kTurns[i][1];
        const GrowthVec side{w.x * cs + cross.x * sn + d.x * dot * (1 - cs),
                             w.y * cs + cross.y * sn + d.y * dot * (1 - cs),
                             w.z * cs + cross.z * sn + d.z * dot * (1 - cs)};
        // Strips after the first of a draw are joined on by two repeated vertices: the
        // triangles between strips have no area and draw nothing.
        const bool join = !positions.empty();
        if (join) repeatLastVertex();
        for (int j = 0; j <= n; ++j) {
            // Over the first half the strip keeps its width along a straight axis: its inner
            // sections lie on the edges of one rectangle and add nothing.
            if (mergeStraightSections && j > 0 && j < n && 2 * (j + 1) < n) continue;
            const double t = static_cast<double>(j) / n;
            const double along = alongAxis(t, s.length);
            const double h = halfWidth(t);
            const GrowthVec c{p.x + along * d.x, p.y + along * d.y, p.z + along * d.z};
            for (double sign : {-1.0, 1.0}) {
                positions.push_back(static_cast<float>(c.x + sign * h * side.x));
                positions.push_back(static_cast<float>(c.y + sign * h * side.y));
                positions.push_back(static_cast<float>(c.z + sign * h * side.z));
                colours.insert(colours.end(), rgb, rgb + 3);
                if (join && j == 0 && sign < 0) repeatLastVertex();
            }
        }
    }
}

void Generaatio::drawFeather(int k) {
    const GrowthSegment& s = growth.segments[k];
    const GrowthVec& p = s.position;
    const GrowthVec& d = s.direction;
    const GrowthVec w = featherSide(d);
    float rgb[3];
    segmentColour(k, s.birth, rgb);
    glColor3f(rgb[0], rgb[1], rgb[2]);
    const int n = sectionCount(s.length);
    for (int i = 0; i < kStrips; ++i) {
        glPushMatrix();
        if (i > 0) {
            glTranslated(p.x, p.y, p.z);
            glRotated(45.0 * i, d.x, d.y, d.z);
            glTranslated(-p.x, -p.y, -p.z);
        }
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= n; ++j) {
            const double t = static_cast<double>(j) / n;
            const double along = alongAxis(t, s.length);
            const double h = halfWidth(t);
            const GrowthVec c{p.x + along * d.x, p.y + along * d.y, p.z + along * d.z};
            glVertex3d(c.x - h * w.x, c.y - h * w.y, c.z - h * w.z);
            glVertex3d(c.x + h * w.x, c.y + h * w.y, c.z + h * w.z);
        }
        glEnd();
        glPopMatrix();
    }
}
