// The five extrusion scenes at their default blocks, and at their heaviest settings: the city
// with sine heights on every tile (the extrusion limit reached), the tube at a long reach, the
// tree fully grown (growth 7) with its 25 copies. Rebuilding the structure is part of each frame.
#include <memory>
#include <string>

#include "bench/Bench.h"
#include "effects/ExtrusionScene.h"

namespace {

const char* const kNames[5] = {"ExtrudeCity", "ExtrudeTube", "ExtrudeTree", "ExtrudeColumn",
                               "ExtrudeTowers"};

struct SceneBench {
    std::unique_ptr<ExtrusionScene> scene;
    ParamBlock block;
    double showMs = 3000;
    bool heavy = false;

    void setUp(int variant, bool heaviest) {
        prepareShow();
        scene = std::make_unique<ExtrusionScene>();
        scene->variant = variant;
        scene->instanceName = kNames[variant];
        block = ParamBlock();
        scene->describe(block);
        heavy = heaviest;
    }
    void frame() {
        showMs += 20;
        block.evaluate(showMs);
        if (heavy) {
            block.slots[11].double2 = showMs;
            block.slots[14].choice = 2;  // city: sine heights
            if (scene->variant == 1) block.slots[11].double2 = 3;  // tube: reach 30
            if (scene->variant == 2) {
                block.slots[11].slider1 = 7;  // tree: growth 7
                block.slots[14].slider1 = 2;
            }
        }
        scene->render(block);
    }
};

SceneBench benches[5][2];

}  // namespace

namespace {

// Two cases per variant, registered in variant order at start-up.
const bool registered = [] {
    for (int v = 0; v < 5; ++v) {
        for (int heavy = 0; heavy < 2; ++heavy) {
            benchCases().push_back(BenchCase{
                std::string(kNames[v]) + (heavy ? " (heaviest)" : " (default block)"),
                [v, heavy] { benches[v][heavy].setUp(v, heavy != 0); },
                [v, heavy] { benches[v][heavy].frame(); }});
        }
    }
    return true;
}();

}  // namespace
