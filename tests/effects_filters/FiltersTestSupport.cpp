// Scaffolding of the filter tests. Test thread, test window's context current.
#include "tests/effects_filters/FiltersTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Effect.h"

// Does nothing unless TORK_SAVE_PICTURES is set; otherwise the back buffer goes to
// "<folder>/<name>.png".
void savePicture(const char* name) {
    const char* folder = std::getenv("TORK_SAVE_PICTURES");
    if (folder == nullptr) return;
    saveBackBuffer(std::string(folder) + "/" + name + ".png");
}

std::unique_ptr<ScreenTextures> FilterTest::screens;
std::unique_ptr<ModSourceTable> FilterTest::sources;
EngineContext FilterTest::context;

// testWindow() comes first so its GL context is current for the screen textures and the rest of
// the suite's setup.
void FilterTest::SetUpTestSuite() {
    testWindow();
    std::filesystem::current_path(TORK_SOURCE_DIR "/content");
    screens = std::make_unique<ScreenTextures>(kW, kH);
    sources = std::make_unique<ModSourceTable>();
    context = EngineContext{};
    context.sources = sources.get();
    // The global engine points at the suite's static context, whose sources point at the table
    // made just above.
    theEngine = &context;
    sources->update();
}

void FilterTest::TearDownTestSuite() {
    // The global pointer is cleared before the source table is freed, so it never refers to a
    // freed table.
    theEngine = nullptr;
    sources.reset();
    screens.reset();
}

void FilterTest::TearDown() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A nonzero quitRequested means something reported an error during the test.
    EXPECT_EQ(testWindow().quitRequested, 0) << "an error was reported";
}

ParamBlock FilterTest::describedBlock(Effect& effect) {
    ParamBlock block;
    effect.describe(block);
    block.evaluate(1000);
    return block;
}
