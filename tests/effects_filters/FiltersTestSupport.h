// Scaffolding of the filter tests: the offscreen window with a screen texture set, the shader
// folder as the working directory's "shaders" and an engine context with modulation sources;
// known pictures and read-back come from tests/support. Test thread.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"
#include "tests/support/ScreenPictures.h"

// Saves the back buffer under the build's test output folder when TORK_SAVE_PICTURES is set,
// for looking at what a test drew.
void savePicture(const char* name);

// Working directory content/ (so "shaders/..." are the sources), a screen texture set and an
// engine context whose "time" source reads 1. Torn down after the suite.
class FilterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    // A block described by `effect` and evaluated once at 1000 ms, as a layer shows it first.
    static ParamBlock describedBlock(class Effect& effect);

    static std::unique_ptr<ScreenTextures> screens;
    static std::unique_ptr<ModSourceTable> sources;
    static EngineContext context;
};
