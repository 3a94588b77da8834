// The bank-1 layer sets of the catalogue's mesh effects, as the build compiled them, loaded into
// four layers over a registry that holds Tarneffect, Particles and Robot at their catalogue
// indices and played for a few seconds: every set shows something and keeps moving.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/Particles.h"
#include "effects/Robot.h"
#include "effects/Tarneffect.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "engine/ModSourceTable.h"
#include "engine/PresetRecords.h"
#include "engine/ShowEffects.h"
#include "io/DataFile.h"
#include "gfx/LayerToggles.h"
#include "tests/support/TestFiles.h"

namespace {

uint32_t tick = 0;
uint32_t readTick() {
    return tick;
}

// Lit pixels (any channel above 8) of a screen.
int litPixels(const ScreenPixels& s) {
    int lit = 0;
    for (size_t p = 0; p + 3 < s.rgba.size(); p += 4) {
        if (s.rgba[p] > 8 || s.rgba[p + 1] > 8 || s.rgba[p + 2] > 8) lit += 1;
    }
    return lit;
}

// The registry of the catalogue as far as these sets use it: null entries up to 17, then the
// three mesh effects at 18, 19 and 20, with the engine context the layers read.
struct MeshCatalogue {
    EffectRegistry registry;
    ModSourceTable sources;
    ScreenLayerPasses passes;
    EngineContext context;
    EngineContext* previous = theEngine;

    MeshCatalogue() {
        for (int i = 0; i < 18; ++i) registry.add(nullptr, 0, catalogueEffectInfo(i)->instanceName);
        registry.add(std::make_unique<Tarneffect>(), 0, "tarneffect0");
        registry.add(std::make_unique<Particles>(), 0, "particles0");
        registry.add(std::make_unique<Robot>(), 0, "robot0");
        context.registry = &registry;
        context.sources = &sources;
        context.passes = &passes;
        context.tickCount = readTick;
        theEngine = &context;
    }
    ~MeshCatalogue() { theEngine = previous; }
};

}  // namespace

TEST(CatalogueLayerSets, EveryBankOneSetShowsItsEffectsMoving) {
    testWindow();
    useScreenTextures();
    ScratchWorkDir work;
    const std::string data = std::string(TORK_RUNTIME_DIR) + "/data/";
    for (const char* name :
         {"robotti.lwd", "pallo.ob3", "particles/0.png", "particles/1.png", "particles/2.png",
          "particles/3.png", "particles/4.png", "eq4.png", "deepness/tykki.ob3", "knot2.ob3",
          "deepness/loota2.ob3", "pallo2.ob3", "pallo.lwd"}) {
        work.copy(data + name, std::string("data/") + name);
    }
    MeshCatalogue catalogue;
    ASSERT_EQ(catalogue.registry.count, 21);
    ASSERT_EQ(testWindow().quitRequested, 0);

    for (int preset = 0; preset < 5; ++preset) {
        SCOPED_TRACE(testing::Message() << "preset " << preset);
        const std::string path = std::string(TORK_RUNTIME_DIR) +
                                 "/presets/brisko/left/bank1/set0/preset_" +
                                 std::to_string(preset) + ".prl";
        std::vector<std::unique_ptr<Layer>> layers;
        DataFile file(path, "rb");
        ASSERT_FALSE(file.failed()) << path;
        bool catalogueEffect = false;
        for (int i = 0; i < kLayerSetLayers; ++i) {
            layers.push_back(std::make_unique<Layer>());
            ASSERT_TRUE(loadLayer(*layers.back(), file));
            if (layers.back()->effectIndex >= 18) catalogueEffect = true;
        }
        EXPECT_TRUE(catalogueEffect);

        // 1.2 s at 40 ms a frame; pictures after 0.6 s and after 1.2 s.
        std::vector<ScreenPixels> pictures;
        double timeMs = 0;
        for (int frame = 1; frame <= 30; ++frame) {
            tick += 40;
            timeMs += 40;
            catalogue.sources.update();
            clearScreen(0, 0, 0);
            for (auto& layer : layers) layer->update(timeMs);
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << frame;
            if (frame == 15 || frame == 30) {
                pictures.push_back(readScreen());
                snapshot("bank1_preset" + std::to_string(preset) + "_" + std::to_string(frame));
            }
        }
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_GT(litPixels(pictures[0]), 10000);
        EXPECT_GT(litPixels(pictures[1]), 10000);
        EXPECT_GT(meanColourDifference(pictures[0], pictures[1]), 1.0);
    }
}
