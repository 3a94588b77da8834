// The five GLSL filter effects and the "linedist" toggle's contrast and sharpen modes at their
// default settings, each over a busy picture. Run from the runtime folder (shaders/).
#include <cmath>
#include <memory>

#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "effects/AchromaFilter.h"
#include "effects/MedianFilter.h"
#include "effects/NesFilter.h"
#include "effects/SharpenFilter.h"
#include "effects/VDistortFilter.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "gfx/ContrastSharpenPass.h"
#include "gfx/ScreenPasses.h"

namespace {

// What the filter benchmarks share: the screen textures, an engine context whose "time" source
// reads 1, and a registry holding the sharpen filter for the toggle's sharpen mode. Lives until
// the process ends, like the show's own objects.
struct FilterBench {
    ModSourceTable sources;
    EffectRegistry registry;
    EngineContext context;

    FilterBench() {
        prepareScreens();
        registry.add(std::make_unique<SharpenFilter>(), 0, "sharpen0");
        registry.sharpenFilter = registry.at(0);
        context.sources = &sources;
        context.registry = &registry;
        theEngine = &context;
        sources.update();
    }
};

FilterBench& filterBench() {
    static FilterBench* bench = new FilterBench();
    return *bench;
}

// Colour waves over the whole back buffer, drawn before every frame so that each frame filters
// the same picture.
void drawBusyPicture() {
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    for (int i = 0; i < 16; ++i) {
        const float x0 = i * 50.0f, x1 = x0 + 50;
        glColor3f(0.5f + 0.5f * std::sin(i * 0.7f), 0.5f + 0.5f * std::sin(i * 1.3f), 0.2f);
        glVertex2f(x0, 0);
        glVertex2f(x1, 0);
        glColor3f(0.1f, 0.5f + 0.5f * std::cos(i * 0.9f), 0.9f);
        glVertex2f(x1, 600);
        glVertex2f(x0, 600);
    }
    glEnd();
    resetState();
}

// A benchmark case for one filter effect: its own fresh block, described and evaluated.
template <typename Filter>
BenchCase filterCase(const char* name) {
    struct State {
        Filter filter;
        ParamBlock block;
    };
    static State* state = nullptr;
    return BenchCase{name,
                     [] {
                         filterBench();
                         if (state == nullptr) state = new State();
                         state->filter.describe(state->block);
                         state->block.evaluate(1000);
                     },
                     [] {
                         drawBusyPicture();
                         state->filter.render(state->block);
                     }};
}

// The toggle's contrast or sharpen mode on slot 7 with `choice` and value `v`.
BenchCase toggleCase(const char* name, int choice, double v, bool basic) {
    return BenchCase{name, [] { filterBench(); },
                     [choice, v, basic] {
                         drawBusyPicture();
                         ParamSlot slot;
                         slot.pool1 = 1;
                         slot.choice = choice;
                         slot.slider1 = v;
                         if (basic) {
                             contrastPassBasic(contrastPlan(slot));
                             resetState();
                         } else {
                             contrastSharpenPass(slot);
                         }
                     }};
}

}  // namespace

TORK_BENCH_CASE(
    "picture only (filter input)", [] { filterBench(); }, [] { drawBusyPicture(); });
static BenchRegistrar sharpenCase(filterCase<SharpenFilter>("Sharpen"));
static BenchRegistrar achromaCase(filterCase<AchromaFilter>("Achroma"));
static BenchRegistrar nesCase(filterCase<NesFilter>("NES"));
static BenchRegistrar medianCase(filterCase<MedianFilter>("GLSL Median"));
static BenchRegistrar vdistortCase(filterCase<VDistortFilter>("VDistort"));
static BenchRegistrar contrastOne(toggleCase("linedist contrast v=1", 1, 1.0, false));
static BenchRegistrar contrastFive(toggleCase("linedist contrast v=5", 1, 5.0, false));
static BenchRegistrar contrastFiveBasic(toggleCase("linedist contrast v=5 blended", 1, 5.0, true));
static BenchRegistrar sharpenToggle(toggleCase("linedist sharpen", 2, 1.0, false));
