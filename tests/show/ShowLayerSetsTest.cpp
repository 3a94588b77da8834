// The layer sets of the show as the build compiled them into the runtime folder: every set the
// timeline can ask for is there and reads as the show reads it, and together they use every
// effect and toggle of the show, moved only by sources that move while the show plays.
#include <gtest/gtest.h>

#include <set>

#include "tests/show/ShowTestSupport.h"

namespace {

// Sources that move in the show: "time", "rand1", "rand2", "ticker" and "sin1".."sin10". The
// show captures no audio and opens no MIDI device or joystick; no key moves a slot there.
bool movesInTheShow(int source) {
    return source == -1 || source == 0 || source == 36 || source == 37 || source == 38 ||
           (source >= 128 && source <= 137);
}

struct NamedSet {
    std::string name;
    std::string path;
};

// The right side's start set and every left set the timeline picks in its first 200 s (its last
// row repeats after that).
std::vector<NamedSet> showLayerSets() {
    std::vector<NamedSet> sets = {{"right start set", rightStartSetPath()}};
    for (const ShowPick& pick : timelinePicks(200000)) {
        sets.push_back(
            {"left set " + std::to_string(pick.set) + " preset " + std::to_string(pick.preset),
             leftLayerSetPath(pick.set, pick.preset)});
    }
    return sets;
}

TEST(ShowLayerSets, EverySetTheTimelineAsksForIsFourLayersThatDrawSomething) {
    const std::vector<NamedSet> sets = showLayerSets();
    // Set 0 presets 0..7, set 3 presets 0..8, set 5 presets -2..2, set 2 presets 0..4, set 4
    // preset 3, set 7 preset 1, and the right side's start set.
    EXPECT_EQ(sets.size(), 30u);
    for (const NamedSet& set : sets) {
        std::string error;
        const std::vector<LayerRecord> layers = readLayerSet(set.path, error);
        ASSERT_EQ(layers.size(), 4u) << set.name << ": " << error;
        bool draws = false;
        for (const LayerRecord& layer : layers) {
            EXPECT_EQ(layer.mute, 0) << set.name;
            if (layer.effectIndex >= 0 && layer.mute == 0) draws = true;
            for (int source : layer.ctr) {
                EXPECT_TRUE(source >= -1 && source <= 137) << set.name << ": source " << source;
            }
        }
        EXPECT_TRUE(draws) << set.name << " shows no effect";
    }
}

TEST(ShowLayerSets, TogetherUseEveryEffectAndToggleMovedOnlyBySourcesThatMove) {
    std::set<int> effects, togglesOn, lineDistChoices, sources;
    bool keepsScreen = false, clearsScreen = false;
    for (const NamedSet& set : showLayerSets()) {
        std::string error;
        for (const LayerRecord& layer : readLayerSet(set.path, error)) {
            if (layer.effectIndex < 0) continue;
            effects.insert(layer.effectIndex);
            for (int k = 0; k < 20; ++k) {
                EXPECT_TRUE(movesInTheShow(layer.ctr[k]))
                    << set.name << ": slot " << k << " follows source " << layer.ctr[k]
                    << ", which stays still in the show";
                sources.insert(layer.ctr[k]);
            }
            for (int k = 0; k < 10; ++k)
                if (layer.pool1[k]) togglesOn.insert(k);
            if (layer.pool1[7]) lineDistChoices.insert(layer.choice[7]);
            (layer.pool1[3] ? keepsScreen : clearsScreen) = true;
        }
    }
    for (int e = 0; e < 16; ++e) EXPECT_TRUE(effects.count(e)) << "effect " << e << " unused";
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(togglesOn.count(k)) << "toggle " << k << " unused";
    for (int choice : {0, 1, 2})
        EXPECT_TRUE(lineDistChoices.count(choice)) << "linedist choice " << choice << " unused";
    EXPECT_TRUE(keepsScreen && clearsScreen);
    for (int source : {0, 36, 37, 38, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137})
        EXPECT_TRUE(sources.count(source)) << "source " << source << " moves nothing";
}

}  // namespace
