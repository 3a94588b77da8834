// Particles, Robot and Tarneffect drawn on the offscreen context from the generated data set:
// what a viewer sees at two moments, with the assets missing, and Tarneffect drawing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects/Particles.h"
#include "effects/Robot.h"
#include "effects/Tarneffect.h"
#include "engine/ParamBlock.h"
#include "input/VideoCapture.h"
#include "tests/support/TestFiles.h"

namespace {

// Copies the named files of the generated data set into the scratch folder.
void copyData(const ScratchWorkDir& work, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string source = std::string(TORK_RUNTIME_DIR) + "/data/" + name;
        ASSERT_TRUE(std::filesystem::exists(source)) << source << " (build the data set first)";
        work.copy(source, "data/" + name);
    }
}

ParamBlock describedBy(Effect& effect) {
    ParamBlock block;
    effect.describe(block);
    return block;
}

// Pixels whose colour (alpha ignored) is not black, and their centre.
struct Coverage {
    int lit = 0;
    double cx = 0, cy = 0;
};
Coverage coverage(const ScreenPixels& s) {
    Coverage c;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba p = s.at(x, y);
            if (p.r > 8 || p.g > 8 || p.b > 8) {
                c.lit += 1;
                c.cx += x;
                c.cy += y;
            }
        }
    }
    if (c.lit > 0) c.cx /= c.lit, c.cy /= c.lit;
    return c;
}

// Renders `block` over a red, far-depth screen and reads it back.
ScreenPixels drawOverRed(Effect& effect, ParamBlock& block) {
    clearScreen(1, 0, 0, 1, 1.0);
    effect.render(block);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return readScreen();
}

const std::vector<std::string> kParticleData = {"robotti.lwd",     "particles/0.png",
                                                "particles/1.png", "particles/2.png",
                                                "particles/3.png", "particles/4.png"};

}  // namespace

TEST(ParticlesRender, SpritesCoverTheMovingFigure) {
    testWindow();
    ScratchWorkDir work;
    copyData(work, kParticleData);
    Particles particles;
    ASSERT_TRUE(particles.mesh.allocated);
    ASSERT_GE(particles.mesh.frameCount, 11);
    for (const auto& sprite : particles.sprites) ASSERT_NE(sprite, nullptr);

    ParamBlock block = describedBy(particles);
    EXPECT_EQ(block.effectId, 6);
    EXPECT_EQ(block.effectName, "Particles");
    EXPECT_EQ(block.slots[10].name, "timer");
    EXPECT_EQ(block.slots[19].name, "draw");
    EXPECT_EQ(block.slots[13].name, "");

    block.slots[10].double2 = 1000;
    block.slots[18].slider1 = 0.3;  // sprites 36 units across
    block.slots[19].slider1 = 4;    // density 1.2
    block.slots[19].slider2 = 0;
    const ScreenPixels first = drawOverRed(particles, block);
    snapshot("particles_first");
    const int points = particles.cloud.pointCount;
    EXPECT_GT(points, 500);
    const Coverage a = coverage(first);
    // The red picture was cleared; white sprites cover the figure in the middle of the screen.
    EXPECT_EQ(first.at(2, 2).r, 0);
    EXPECT_GT(a.lit, 20000);
    EXPECT_LT(a.lit, kW * kH / 2);
    EXPECT_NEAR(a.cx, kW / 2, 80);
    EXPECT_NEAR(a.cy, kH / 2, 120);

    // 12.5 s later the figure stands in another pose.
    block.slots[10].double2 = 13500;
    const ScreenPixels later = drawOverRed(particles, block);
    snapshot("particles_later");
    EXPECT_GT(meanColourDifference(first, later), 2.0);

    // No density and no jitter: an empty cloud and a cleared screen.
    block.slots[19].slider1 = 0;
    const ScreenPixels none = drawOverRed(particles, block);
    EXPECT_EQ(particles.cloud.pointCount, 0);
    EXPECT_EQ(coverage(none).lit, 0);

    // Bigger sprites cover more of the screen.
    block.slots[19].slider1 = 4;
    block.slots[18].slider1 = 1;
    EXPECT_GT(coverage(drawOverRed(particles, block)).lit, a.lit);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(ParticlesRender, DrawsNothingWithoutItsFigure) {
    RenderWindow& window = testWindow();
    ScratchWorkDir work;
    Particles particles;  // nothing on disk: the load is reported and the figure stays empty
    EXPECT_FALSE(particles.mesh.allocated);
    EXPECT_NE(window.quitRequested, 0);
    window.quitRequested = 0;
    ParamBlock block = describedBy(particles);
    block.slots[3].pool1 = 1;  // keep the picture: nothing may be drawn over it
    const ScreenPixels s = drawOverRed(particles, block);
    EXPECT_TRUE(near(s.at(400, 300), fromHex(0xFF0000), 2));
    EXPECT_TRUE(near(s.at(10, 590), fromHex(0xFF0000), 2));
}

TEST(RobotRender, TurningFigureAndRippledBall) {
    testWindow();
    ScratchWorkDir work;
    copyData(work, {"robotti.lwd", "pallo.ob3"});
    Robot robot;
    ASSERT_TRUE(robot.robot.allocated);
    ASSERT_TRUE(robot.ball.allocated);

    ParamBlock block = describedBy(robot);
    EXPECT_EQ(block.effectId, 10);
    EXPECT_EQ(block.effectName, "Robot");
    const char* names[10] = {"time1", "rot x", "object", "texing", "dist1",
                             "dist2", "time2", "x",      "y",      "z"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(block.slots[10 + i].name, names[i]);

    // The figure in its vertex colours, standing in the middle.
    block.slots[10].double2 = 0;
    const ScreenPixels first = drawOverRed(robot, block);
    snapshot("robot_first");
    const Coverage a = coverage(first);
    EXPECT_EQ(first.at(2, 2).r, 0);
    EXPECT_GT(a.lit, 20000);
    EXPECT_NEAR(a.cx, kW / 2, 60);
    EXPECT_NEAR(a.cy, kH / 2, 100);
    // 0.75 s later it is between two other frames, and turned.
    block.slots[10].double2 = 750;
    block.slots[11].double2 = 1800;  // 90 degrees
    const ScreenPixels later = drawOverRed(robot, block);
    snapshot("robot_later");
    EXPECT_GT(meanColourDifference(first, later), 2.0);
    // The x offset moves it right.
    block.slots[17].double2 = 300;
    EXPECT_GT(coverage(drawOverRed(robot, block)).cx, a.cx + 100);
    block.slots[17].double2 = 0;

    // choice -1 on slot 12: the ball, white without texture, rippled by slots 14 and 15.
    block.slots[12].choice = -1;
    block.slots[14].slider2 = 0;
    block.slots[15].slider2 = 0;
    const ScreenPixels rest = drawOverRed(robot, block);
    snapshot("robot_ball_rest");
    const Coverage r = coverage(rest);
    EXPECT_GT(r.lit, 50000);
    EXPECT_TRUE(near(rest.at(400, 300), fromHex(0xFFFFFF), 2));
    block.slots[14].slider1 = 2;
    block.slots[14].slider2 = 1;
    block.slots[15].slider2 = 1;
    const ScreenPixels rippled = drawOverRed(robot, block);
    snapshot("robot_ball_rippled");
    EXPECT_GT(maxColourDifference(rest, rippled), 100);
    block.slots[16].double2 = 2000;  // the second ripple's clock moves it
    EXPECT_GT(maxColourDifference(rippled, drawOverRed(robot, block)), 100);

    // Texture modes without a live video leave the ball untextured.
    for (int mode = 1; mode <= 2; ++mode) {
        block.slots[13].choice = mode;
        const ScreenPixels s = drawOverRed(robot, block);
        EXPECT_GT(coverage(s).lit, 50000) << "mode " << mode;
        EXPECT_TRUE(near(s.at(400, 300), fromHex(0xFFFFFF), 2)) << "mode " << mode;
    }
}

TEST(RobotRender, TextureModesShowTheLiveVideo) {
    testWindow();
    ScratchWorkDir work;
    copyData(work, {"robotti.lwd", "pallo.ob3"});
    Robot robot;
    // A live video whose every frame is green.
    VideoCapture video;
    ASSERT_NE(video.texture, nullptr);
    std::vector<unsigned char> pixels(512 * 256 * 4, 0);
    for (size_t p = 0; p < pixels.size(); p += 4) pixels[p + 1] = 255, pixels[p + 3] = 255;
    glBindTexture(GL_TEXTURE_2D, video.texture->glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 256, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    ParamBlock block = describedBy(robot);
    block.slots[12].choice = 1;  // the ball
    block.slots[14].slider2 = 0;
    block.slots[15].slider2 = 0;
    const struct {
        int mode;
        unsigned colour;
    } cases[] = {{0, 0xFFFFFF}, {1, 0x00FF00}, {2, 0x00FF00}, {-1, 0x00FF00}, {3, 0xFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "texing choice " << c.mode);
        block.slots[13].choice = c.mode;
        const ScreenPixels s = drawOverRed(robot, block);
        EXPECT_TRUE(near(s.at(400, 300), fromHex(c.colour), 3)) << describe(s.at(400, 300));
        EXPECT_EQ(s.at(2, 2).r, 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));
        glMatrixMode(GL_TEXTURE);
        GLfloat m[16];
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        glMatrixMode(GL_MODELVIEW);
        EXPECT_FLOAT_EQ(m[0], 1);
        EXPECT_FLOAT_EQ(m[12], 0);
    }
}

TEST(RobotRender, DrawsNothingWithoutItsObjects) {
    RenderWindow& window = testWindow();
    ScratchWorkDir work;
    Robot robot;
    EXPECT_FALSE(robot.robot.allocated);
    EXPECT_FALSE(robot.ball.allocated);
    window.quitRequested = 0;
    ParamBlock block = describedBy(robot);
    block.slots[3].pool1 = 1;
    for (int object = 0; object < 2; ++object) {
        block.slots[12].choice = object;
        const ScreenPixels s = drawOverRed(robot, block);
        EXPECT_TRUE(near(s.at(400, 300), fromHex(0xFF0000), 2)) << "object " << object;
    }
}

TEST(TarneffectRender, LoadsItsAssetsAndDrawsNothing) {
    testWindow();
    ScratchWorkDir work;
    copyData(work, {"eq4.png", "deepness/tykki.ob3", "knot2.ob3", "pallo.ob3", "robotti.lwd",
                    "deepness/loota2.ob3", "pallo2.ob3", "pallo.lwd"});
    Tarneffect tarn;
    ASSERT_NE(tarn.texture, nullptr);
    for (int i = 0; i < Tarneffect::kMeshCount; ++i) {
        EXPECT_TRUE(tarn.meshes[i].allocated) << Tarneffect::kMeshPaths[i];
    }
    EXPECT_GT(tarn.meshes[4].frameCount, 1);  // the figure with its morph frames
    EXPECT_FALSE(tarn.meshes[7].colours.empty());

    ParamBlock block = describedBy(tarn);
    EXPECT_EQ(block.effectId, 17);
    EXPECT_EQ(block.effectName, "Tarneffect");
    EXPECT_EQ(block.slots[10].name, "timer");
    EXPECT_EQ(block.slots[11].name, "zoom");

    // What the layer keeps is what its clear switches keep: both on, the picture and its depth
    // stay; slot 3 off, the picture is cleared; slot 2 off, only the depth is cleared.
    const struct {
        int keepDepth, keepPicture;
        Rgba colour;
        float depth;
    } cases[] = {
        {1, 1, {255, 0, 0, 255}, 0.5f},
        {1, 0, {0, 0, 0, 0}, 0.5f},
        {0, 1, {255, 0, 0, 255}, 1.0f},
        {0, 0, {0, 0, 0, 0}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "c ZBUF " << c.keepDepth << " c SCR " << c.keepPicture);
        block.slots[2].pool1 = c.keepDepth;
        block.slots[3].pool1 = c.keepPicture;
        clearScreen(1, 0, 0, 1, 0.5);
        tarn.render(block);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const ScreenPixels s = readScreen();
        const int spots[3][2] = {{0, 0}, {400, 300}, {799, 599}};
        for (const auto& xy : spots) {
            const Rgba p = s.at(xy[0], xy[1]);
            EXPECT_TRUE(near(p, c.colour, 0)) << describe(p);
            EXPECT_EQ(p.a, c.colour.a);
        }
        float depth = -1;
        glReadPixels(400, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, c.depth, 1e-3);
    }
}
