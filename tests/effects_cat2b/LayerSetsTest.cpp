// The layer sets of the right side's bank 2 as the build compiled them into the runtime folder:
// each loads into layers 4 to 7 of a catalogue registry, shows its effect with the generated
// pictures and a known live video, and draws differently when the audio bands or the MIDI notes
// it follows change. The generated data holds every picture these effects read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "effects/Equalizer.h"
#include "effects/MidiVideoLayer.h"
#include "effects/Playman.h"
#include "effects/VideoBubbles.h"
#include "engine/EffectRegistry.h"
#include "engine/Layer.h"
#include "engine/ModSourceTable.h"
#include "engine/PresetRecords.h"
#include "engine/ShowEffects.h"
#include "io/DataFile.h"
#include "gfx/LoaderJob.h"
#include "tests/effects_cat2b/Cat2bGlSupport.h"

namespace {

// A catalogue registry holding only the effects of these sets, at their catalogue indices.
std::unique_ptr<EffectRegistry> makeRegistry() {
    auto registry = std::make_unique<EffectRegistry>();
    for (int i = 0; i < kCatalogueEffectCount; ++i) {
        std::unique_ptr<Effect> effect;
        if (i == 17) effect = std::make_unique<Equalizer>();
        if (i == 24) effect = std::make_unique<MidiVideoLayer>();
        if (i == 25) effect = std::make_unique<VideoBubbles>();
        if (i == 26) effect = std::make_unique<Playman>();
        registry->add(std::move(effect), 0, catalogueEffectInfo(i)->instanceName);
    }
    return registry;
}

std::string setPath(int preset) {
    return "presets/brisko/right/bank2/set0/preset_" + std::to_string(preset) + ".prl";
}

}  // namespace

class RightBank2Sets : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        useScreenTextures();
        previousDir = std::filesystem::current_path().string();
        std::filesystem::current_path(TORK_RUNTIME_DIR);
        inputs = new TestInputs();
        std::srand(5);
        registry = makeRegistry().release();
        loaderJobsReady = true;
        waitForLoaderJobs();
        inputs->context.registry = registry;
        inputs->context.sources = &sources;
        video = makeLiveVideo({230, 190, 60, 255}, {50, 80, 220, 255});
    }
    static void TearDownTestSuite() {
        testWindow();
        video.reset();
        delete registry;
        registry = nullptr;
        finishLoaderJobs();
        delete inputs;
        inputs = nullptr;
        std::filesystem::current_path(previousDir);
    }
    void SetUp() override {
        testWindow();
        for (auto& b : inputs->audio.bands) b = 0;
        inputs->audio.bass = inputs->audio.snare = inputs->audio.total = 0;
        for (auto& v : inputs->midi0.held) v = 0;
        inputs->midi0.bendX = 0;
    }

    // Loads set `preset` into four fresh layers and draws them for `frames` frames of 40 ms
    // over a mid-grey picture, with `feed` setting the inputs before each frame. Returns the
    // last frame.
    ScreenPixels play(int preset, int frames, const std::function<void(int frame)>& feed,
                      int* effectIndex = nullptr) {
        Layer layers[4];
        DataFile file(setPath(preset), "rb");
        EXPECT_FALSE(file.failed()) << setPath(preset);
        for (Layer& layer : layers) EXPECT_TRUE(loadLayer(layer, file)) << preset;
        if (effectIndex) *effectIndex = layers[0].effectIndex;
        for (int f = 0; f < frames; ++f) {
            if (feed) feed(f);
            sources.update();
            fillScreen({90, 90, 90, 255});
            for (Layer& layer : layers) layer.update(1000 + 40.0 * f);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        snapshot("right_bank2_preset" + std::to_string(preset));
        return readScreen();
    }

    static inline TestInputs* inputs = nullptr;
    static inline ModSourceTable sources;
    static inline EffectRegistry* registry = nullptr;
    static inline std::unique_ptr<VideoCapture> video;
    static inline std::string previousDir;
};

TEST_F(RightBank2Sets, TheGeneratedDataHasEveryPictureTheEffectsRead) {
    auto* equalizer = dynamic_cast<Equalizer*>(registry->at(17));
    auto* midiVideo = dynamic_cast<MidiVideoLayer*>(registry->at(24));
    auto* bubbles = dynamic_cast<VideoBubbles*>(registry->at(25));
    ASSERT_TRUE(equalizer && midiVideo && bubbles);
    for (const auto& t : equalizer->barTextures) EXPECT_NE(t, nullptr);
    EXPECT_NE(equalizer->background, nullptr);
    for (const auto& m : bubbles->masks) EXPECT_NE(m, nullptr);
    ASSERT_TRUE(midiVideo->loaded);
    EXPECT_GE(midiVideo->pictures.setCount, 1);
    for (int count : midiVideo->pictures.imageCounts) EXPECT_GE(count, 2);
}

TEST_F(RightBank2Sets, EachSetShowsItsEffectAndFollowsItsInput) {
    struct Case {
        int preset;
        int effectIndex;
        std::function<void(int)> quiet, loud;  // the inputs for a still and a lively run
    };
    auto bands = [](float level) {
        return [level](int f) {
            for (int i = 0; i < 32; ++i) inputs->audio.bands[i] = level * (1 + (i + f) % 3);
            inputs->audio.bass = level;
            inputs->audio.snare = f % 4 == 0 ? level * 50 : 0;
        };
    };
    auto notes = [](float velocity) {
        return [velocity](int) {
            for (int n : {36, 43, 50, 57, 64, 71, 78}) inputs->midi0.held[n] = velocity;
        };
    };
    const Case cases[] = {
        {0, 17, bands(0), bands(300)},   // Equalizer
        {1, 26, bands(0), bands(600)},   // Playman
        {2, 24, notes(0), notes(1)},     // MidiVideoLayer, live video
        {3, 24, notes(0), notes(0.8f)},  // MidiVideoLayer, image set
        {4, 25, bands(0), bands(60)},    // VideoBubbles, drift
        {5, 25, bands(0), bands(600)},   // VideoBubbles, tunnel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("preset " + std::to_string(c.preset));
        int effectIndex = -1;
        std::srand(11);
        const ScreenPixels quiet = play(c.preset, 8, c.quiet, &effectIndex);
        EXPECT_EQ(effectIndex, c.effectIndex);
        std::srand(11);
        const ScreenPixels loud = play(c.preset, 8, c.loud);
        EXPECT_GT(meanColourDifference(quiet, loud), 2.0);
    }
}
