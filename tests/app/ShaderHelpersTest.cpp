// The render window's GLSL helpers: a program built from two sources, a compile error
// reported as an error that ends the show, and a missing file read as empty text.
#include <gtest/gtest.h>

#include "gl/GlslHelpers.h"
#include "tests/support/GlTestWindow.h"

TEST(ShaderHelpers, BuildsAProgramThatDraws) {
    RenderWindow& w = testWindow();
    const char vs[] = "void main() { gl_Position = ftransform(); }";
    const char fs[] = "uniform float level; void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }";
    // The lengths exclude the terminating null of each array.
    GLhandleARB program = buildProgram(vs, sizeof vs - 1, fs, sizeof fs - 1);
    // buildProgram reports failure through the window's quitRequested, so 0 means both sources
    // compiled and linked.
    ASSERT_EQ(w.quitRequested, 0);
    gl.glUseProgramObjectARB(program);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(program, "level"), 0.5f);
    glViewport(0, 0, 800, 600);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    gl.glUseProgramObjectARB(0);
    // A level of 0.5 gives a red of 0.5 × 255, which reads as about 128 at the centre of the 800 ×
    // 600 viewport.
    EXPECT_NEAR(readPixel(400, 300).r, 128, 1);
}

TEST(ShaderHelpers, ACompileErrorIsReportedAndEndsTheShow) {
    RenderWindow& w = testWindow();
    const char broken[] = "void main() { gl_FragColor = vec4(1.0) }";
    testing::internal::CaptureStderr();
    // The failed compile returns -1 and writes its message to stderr, which is captured here.
    EXPECT_EQ(compileShader(GL_FRAGMENT_SHADER_ARB, broken, sizeof broken - 1), -1);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Error: "), std::string::npos) << shown;
    EXPECT_EQ(w.quitRequested, 1);
    // Resets the shared test window's error state, so later tests start with quitRequested at 0.
    w.quitRequested = 0;
    w.errorReported = false;
}

TEST(ShaderHelpers, AMissingFileReadsAsEmptyText) {
    EXPECT_EQ(readTextFile("no/such/file.fs"), "");
}
