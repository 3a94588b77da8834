// Robot: the turning figure or rippled ball, with its three texture modes. Main thread, render
// context current.
#include "effects/Robot.h"

#include "effects/MeshMorphLogic.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"
#include "input/VideoCapture.h"

Robot::Robot() {
    robot.loadLwd(kRobotPath);
    ball.loadOb3(kBallPath);
}

void Robot::describe(ParamBlock& block) {
    describeIdentity(block);
    const char* names[10] = {"time1", "rot x", "object", "texing", "dist1",
                             "dist2", "time2", "x",      "y",      "z"};
    for (int i = 0; i < 10; ++i) block.slots[10 + i].name = names[i];
}

void Robot::render(ParamBlock& block) {
    setPerspective(60, 10, 30000);
    standardClear(block);
    const ParamSlot* s = block.slots;
    const int object = robotSelector(s[12].choice, s[12].count, 2);
    if (!(object == 0 ? robot : ball).allocated) return;

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glColor4f(1, 1, 1, 1);

    beginVideoTexture(robotSelector(s[13].choice, s[13].count, 3));

    glTranslated(s[17].double2, s[18].double2, s[19].double2 - 1000);
    glRotated(s[11].double2 * 0.05, 0, 1, 0);
    if (object == 0) {
        drawRobot(block);
    } else {
        drawBall(block);
    }

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    glPopMatrix();
}

// Mode 1: S and T from the sphere map. Mode 2: object coordinates through the texture matrix
// T(0.5, 0.5, 0) S(0.05, 0.05, 1) P MV, with MV the model-view before the object's own offset and
// turn, so the video is projected from the screen onto the object. Both bind the live video.
void Robot::beginVideoTexture(int mode) {
    if (mode == 1) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else if (mode == 2) {
        const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                GL_TEXTURE_GEN_Q};
        for (int c = 0; c < 4; ++c) {
            glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            glTexGenfv(coords[c], GL_OBJECT_PLANE, planes[c]);
            glEnable(gens[c]);
        }
        GLdouble modelView[16], projection[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslated(0.5, 0.5, 0);
        glScaled(0.05, 0.05, 1);
        glMultMatrixd(projection);
        glMultMatrixd(modelView);
        glMatrixMode(GL_MODELVIEW);
    }
    if (mode == 1 || mode == 2) {
        Texture* video = theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
        if (video != nullptr) video->bind();
    }
}

// The figure between two frames of the range chosen by slot 16, on the clock of slot 10.
void Robot::drawRobot(const ParamBlock& block) {
    const int range = robotSelector(block.slots[16].choice, block.slots[16].count, 6);
    const MorphStep step = robotMorph(block.slots[10].double2, range);
    robot.morph(wrapMorphFrame(step.frameA, robot.frameCount),
                wrapMorphFrame(step.frameB, robot.frameCount), step.t);
    robot.drawSmooth();
}

// The ball at rest, moved by the first ripple (clock of slot 10, shape of slot 14), then by the
// second (clock of slot 16, shape of slot 15), each followed by new normals.
void Robot::drawBall(const ParamBlock& block) {
    const ParamSlot* s = block.slots;
    ball.restore();
    ball.rippleA(s[10].double2, s[14].slider1 * 64, s[14].slider2 * 64);
    ball.recomputeNormals();
    ball.rippleB(s[16].double2, s[15].slider1 * 64, s[15].slider2 * 64);
    ball.recomputeNormals();
    ball.drawSmooth();
}
