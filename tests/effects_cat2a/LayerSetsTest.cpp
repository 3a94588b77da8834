// The layer sets of left bank 2 as the build compiled them into the runtime folder: each loads
// into four layers of a registry that holds these effects at their catalogue indices, draws a
// picture that is not blank and moves from frame to frame (the Lotjuke set with the audio bands).
// Frames are drawn as the layer stack draws them, over the previous frame, so an effect that
// does not clear builds on what came before.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "effects/Brain.h"
#include "effects/FractalZoom.h"
#include "effects/Lotjuke.h"
#include "effects/Ribbon.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "engine/ModSourceTable.h"
#include "engine/PresetRecords.h"
#include "engine/ShowEffects.h"
#include "io/DataFile.h"
#include "gfx/LoaderJob.h"
#include "tests/support/TestFiles.h"

namespace {

// The share of pixels more than 40 levels away from the frame's mean colour.
double shareAwayFromMean(const ScreenPixels& f) {
    double mean[3] = {0, 0, 0};
    const size_t n = f.rgba.size() / 4;
    for (size_t i = 0; i < f.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) mean[c] += f.rgba[i + c];
    for (double& m : mean) m /= n;
    size_t away = 0;
    for (size_t i = 0; i < f.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(f.rgba[i + c] - mean[c]) > 40) {
                ++away;
                break;
            }
        }
    }
    return static_cast<double>(away) / n;
}

class Bank2LayerSets : public ::testing::Test {
  protected:
    void SetUp() override {
        useScreenTextures();
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(TORK_RUNTIME_DIR);
        loaderJobsReady = false;
        registry = std::make_unique<EffectRegistry>();
        for (int i = 0; i < kCatalogueEffectCount; ++i) {
            std::unique_ptr<Effect> effect;
            if (i == 16) effect = std::make_unique<Brain>();
            if (i == 22) effect = std::make_unique<FractalZoom>();
            if (i == 27) effect = std::make_unique<Ribbon>();
            if (i == 33) effect = std::make_unique<Lotjuke>();
            registry->add(std::move(effect), 0, catalogueEffectInfo(i)->instanceName);
        }
        // Loud bands rising towards the top, as music gives them.
        for (int j = 0; j < 32; ++j) audio.bands[j] = 0.5f + 0.2f * j;
        audio.bass = 5;
        context.registry = registry.get();
        context.sources = &sources;
        context.audio = &audio;
        previousEngine = theEngine;
        theEngine = &context;
        loaderJobsReady = true;
        waitForLoaderJobs();
    }
    void TearDown() override {
        finishLoaderJobs();
        layers.clear();
        theEngine = previousEngine;
        registry.reset();
        std::filesystem::current_path(previousDir);
    }
    // Loads preset p of bank 2, set 0, left side into four fresh layers.
    void loadSet(int p) {
        layers.clear();
        for (int i = 0; i < 4; ++i) layers.push_back(std::make_unique<Layer>());
        DataFile file("presets/brisko/left/bank2/set0/preset_" + std::to_string(p) + ".prl", "rb");
        ASSERT_FALSE(file.failed()) << "preset " << p;
        for (auto& layer : layers) ASSERT_TRUE(loadLayer(*layer, file)) << "preset " << p;
    }
    // One frame at show time t over the previous one: the moving sources as the show has them,
    // then every layer.
    ScreenPixels frame(double t) {
        sources.values[kSourceTime] = 1;
        for (int k = 0; k < 10; ++k) sources.values[128 + k] = std::sin(t / (4096 >> k));
        sources.values[127] = audio.bass * audio.bass * 0.2 / 100;
        for (auto& layer : layers) layer->update(t);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return readScreen();
    }

    std::filesystem::path previousDir;
    std::unique_ptr<EffectRegistry> registry;
    ModSourceTable sources;
    AudioAnalyzerState audio;
    EngineContext context;
    EngineContext* previousEngine = nullptr;
    std::vector<std::unique_ptr<Layer>> layers;
};

}  // namespace

TEST_F(Bank2LayerSets, EverySetShowsItsEffectsMoving) {
    const char* const names[5] = {"brain", "fractalzoom", "ribbon", "lotjuke", "zoom-ribbon"};
    auto* zoom = static_cast<FractalZoom*>(registry->at(22));
    for (int p = 0; p < 5; ++p) {
        loadSet(p);
        clearScreen(0, 0, 0);
        double t = 1000;
        frame(t);
        // The zoom's set arrives in the background; the drawing goes on meanwhile.
        bool showsZoom = false;
        for (auto& layer : layers) showsZoom = showsZoom || layer->effectIndex == 22;
        for (int i = 0; i < 1000 && showsZoom && (zoom->currentSet() == 0 || zoom->loading());
             ++i) {
            frame(t += 40);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Four seconds of show on: the reveals and the zoom are under way.
        for (int i = 0; i < 50; ++i) frame(t += 80);
        const ScreenPixels first = frame(t += 40);
        snapshot("bank2-" + std::string(names[p]));
        const ScreenPixels later = frame(t += 400);
        EXPECT_GT(shareAwayFromMean(first), 0.002) << names[p] << " draws a blank picture";
        EXPECT_GT(meanColourDifference(first, later), 0.2) << names[p] << " does not move";
    }
}

// Brain as the layer stack draws it: over the previous picture, with nothing clearing between
// frames. Its standard clear removes the picture it was drawn over, and with its clocks held the
// same half of the slices gives the same picture every second frame instead of piling up.
TEST_F(Bank2LayerSets, BrainClearsThePictureBelowEveryFrame) {
    loadSet(0);
    ParamBlock* block = layers[0]->currentBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->effectName, "Brain");
    for (int s = 10; s <= 12; ++s) block->slots[s].ctr = -1;  // the stack holds still
    block->slots[10].double2 = 5500;
    fillScreen(Rgba{200, 120, 40, 255});  // the frame before: a full orange picture
    double t = 1000;
    std::vector<ScreenPixels> frames;
    for (int i = 0; i < 12; ++i) frames.push_back(frame(t += 40));
    snapshot("bank2-brain-stack");
    EXPECT_TRUE(near(frames.back().at(5, 5), {0, 0, 0, 255}, 2)) << describe(frames.back().at(5, 5));
    EXPECT_EQ(maxColourDifference(frames[9], frames[11]), 0);
    EXPECT_EQ(maxColourDifference(frames[8], frames[10]), 0);
    EXPECT_GT(shareAwayFromMean(frames[11]), 0.002);
}
