// Scaffolding of the filter tests: the offscreen window with a screen texture set, the shader
// folder as the working directory's "shaders", an engine context with modulation sources, and
// helpers to put a known picture on the 800 x 600 back buffer and read it back. Test thread.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"
#include "tests/support/GlTestWindow.h"

constexpr int kW = 800;
constexpr int kH = 600;

// A whole back buffer, RGBA, rows bottom-up (y from the bottom, as GL counts).
struct Picture {
    std::vector<unsigned char> rgba;
    Rgba at(int x, int y) const;
};

// Writes colour(x, y) (y from the bottom) to every pixel of the back buffer.
void fillScreen(const std::function<Rgba(int x, int y)>& colour);
Picture readScreen();
// Largest and mean difference of any colour channel between two pictures.
int maxDifference(const Picture& a, const Picture& b);
double meanDifference(const Picture& a, const Picture& b);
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
