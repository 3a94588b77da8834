// The standard clear on a real offscreen GL context: slots 2 and 3 keep the depth and the
// colour buffer.
#include "gfx/StandardClear.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "engine/ParamBlock.h"
#include "platform/Platform.h"
#include "platform/Window.h"

TEST(StandardClear, SlotsTwoAndThreeKeepDepthAndColour) {
    // The test needs a real GL context: platform init, a hidden 64 × 64 window with a context on
    // it, and the depth mask on so that depth clears are written.
    ASSERT_TRUE(platform::init());
    platform::setGlAttributes();
    platform::Window window;
    ASSERT_TRUE(
        window.create("clear", 0, 0, 64, 64, platform::kWindowOpenGl | platform::kWindowHidden));
    platform::GlContext context;
    ASSERT_TRUE(context.create(window, false));
    glViewport(0, 0, 64, 64);
    glDepthMask(GL_TRUE);

    const struct {
        int zbuf, scr;
        bool colourCleared, depthCleared;
    } cases[] = {
        {0, 0, true, true},
        {1, 0, true, false},
        {0, 1, false, true},
        {1, 1, false, false},
    };
    // A nonzero pool1 in slot 2 keeps the depth, and in slot 3 keeps the colour. Each case starts
    // from a fresh red picture at depth 0.25, then sets the clear depth back to 1.0 so that a
    // depth clear by standardClear reads as 1.0.
    for (const auto& c : cases) {
        // A red picture at depth 0.25.
        glClearColor(1, 0, 0, 1);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);

        ParamBlock block;
        block.slots[2].pool1 = c.zbuf;
        block.slots[3].pool1 = c.scr;
        standardClear(block);

        unsigned char pixel[4] = {};
        float depth = -1;
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        SCOPED_TRACE(testing::Message() << "c ZBUF " << c.zbuf << ", c SCR " << c.scr);
        // The centre pixel (32, 32) is read. After a colour clear, red and alpha are both 0; when
        // the picture is kept, both still read 255.
        EXPECT_EQ(pixel[0], c.colourCleared ? 0 : 255);
        EXPECT_EQ(pixel[3], c.colourCleared ? 0 : 255);
        EXPECT_NEAR(depth, c.depthCleared ? 1.0f : 0.25f, 1e-3);
    }
}
