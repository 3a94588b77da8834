// Scaffolding of the filter tests. Test thread, test window's context current.
#include "tests/effects_filters/FiltersTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Effect.h"

Rgba Picture::at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void fillScreen(const std::function<Rgba(int x, int y)>& colour) {
    testWindow();
    std::vector<unsigned char> pixels(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = colour(x, y);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(0, 0);
    glDrawPixels(kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

Picture readScreen() {
    Picture s;
    s.rgba.resize(static_cast<size_t>(kW) * kH * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    return s;
}

int maxDifference(const Picture& a, const Picture& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 != 3) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    }
    return worst;
}

double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(a.rgba[i] - b.rgba[i]);
        ++n;
    }
    return n ? sum / n : 0;
}

void savePicture(const char* name) {
    const char* folder = std::getenv("TORK_SAVE_PICTURES");
    if (folder == nullptr) return;
    saveBackBuffer(std::string(folder) + "/" + name + ".png");
}

std::unique_ptr<ScreenTextures> FilterTest::screens;
std::unique_ptr<ModSourceTable> FilterTest::sources;
EngineContext FilterTest::context;

void FilterTest::SetUpTestSuite() {
    testWindow();
    std::filesystem::current_path(TORK_SOURCE_DIR "/content");
    screens = std::make_unique<ScreenTextures>(kW, kH);
    sources = std::make_unique<ModSourceTable>();
    context = EngineContext{};
    context.sources = sources.get();
    theEngine = &context;
    sources->update();
}

void FilterTest::TearDownTestSuite() {
    theEngine = nullptr;
    sources.reset();
    screens.reset();
}

void FilterTest::TearDown() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(testWindow().quitRequested, 0) << "an error was reported";
}

ParamBlock FilterTest::describedBlock(Effect& effect) {
    ParamBlock block;
    effect.describe(block);
    block.evaluate(1000);
    return block;
}
