// The benchmark harness: a case prepares its state once and draws one frame per call on the
// render window's drawing context (800 x 600 back buffer), with the set-up the effect cases
// share (bench/BenchEffects.cpp). Main thread.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Effect.h"
#include "engine/ParamBlock.h"

struct BenchCase {
    std::string name;
    std::function<void()> setUp;     // once, before the timed frames (may be empty)
    std::function<void()> drawFrame;  // one frame; the harness waits for the GPU after each
};

std::vector<BenchCase>& benchCases();

// What the command line asks of the run beyond the timings.
struct BenchOptions {
    // The show's rows broken down by layer and pass (the GPU finished around each).
    bool breakdown = false;
    // The show's rows on the real clock against a simulated 60 Hz display.
    bool presentedFps = true;
    // That display's present waits for the next refresh.
    bool vsyncWait = true;
    // Folder for each case's picture after its last frame; empty: none.
    std::string screenshots;
};
BenchOptions& benchOptions();

struct BenchRegistrar {
    explicit BenchRegistrar(BenchCase c) { benchCases().push_back(std::move(c)); }
};

#define TORK_BENCH_CONCAT2(a, b) a##b
#define TORK_BENCH_CONCAT(a, b) TORK_BENCH_CONCAT2(a, b)
// TORK_BENCH_CASE("name", setUp, drawFrame) registers a case at start-up.
#define TORK_BENCH_CASE(...) \
    static BenchRegistrar TORK_BENCH_CONCAT(benchCase, __LINE__)(BenchCase{__VA_ARGS__})

// ---- Effect cases -----------------------------------------------------------------------------

// The screen textures of the 800 x 600 screen, made once and kept for the run.
void prepareScreens();
// prepareScreens, and an engine context whose source table reads 1 for "time", as in the show.
void prepareShow();
// Lets the loader jobs started so far load, waits until every one has finished and joins their
// threads.
void runLoaderJobs();

// One effect under measurement: made on first use and kept for the run (an effect with a loader
// job has loaded everything before the first frame), a fresh block for each case, and the show
// clock the frames advance.
template <typename E>
struct EffectBench {
    std::unique_ptr<E> effect;
    std::unique_ptr<ParamBlock> block;
    double showMs = 0;

    // The effect with a fresh block it has described; the clock stays where it is.
    E& describeFresh() {
        if (effect == nullptr) {
            effect = std::make_unique<E>();
            if constexpr (std::is_base_of_v<EffectLoader, E>) runLoaderJobs();
        }
        block = std::make_unique<ParamBlock>();
        effect->describe(*block);
        return *effect;
    }
    // One frame: the clock advances by `stepMs`, the block is evaluated then, the effect draws.
    void frame(double stepMs) {
        showMs += stepMs;
        block->evaluate(showMs);
        effect->render(*block);
    }
};
