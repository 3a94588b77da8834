// Shared fixture of the rendering toolkit tests: the test window with a screen texture set of its
// own for each suite; known pictures and read-back come from tests/support. Main thread, test
// window's context current.
#pragma once
#include <gtest/gtest.h>

#include "gfx/ScreenTextures.h"
#include "tests/support/ScreenPictures.h"

// A suite whose tests draw through the screen textures: a set made before the suite and deleted
// after it.
class ScreenTexturesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        screens = new ScreenTextures(kW, kH);
    }
    static void TearDownTestSuite() {
        delete screens;
        screens = nullptr;
    }
    static inline ScreenTextures* screens = nullptr;
};
