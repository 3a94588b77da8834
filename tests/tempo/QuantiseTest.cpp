// Cuts on the beat: with quantise on, a layer-set load (F1..F8) and an effect change (R, T) wait
// for the next beat or bar of the tempo clock and land in that frame; quantise off makes them at
// once; the keys cycle the mode and the tap key sets the tempo. Frames run as the performance
// loop runs them, on the tap tempo at show time.
#include <gtest/gtest.h>

#include <vector>

#include "app/QuantisedCuts.h"
#include "input/Tempo.h"
#include "tests/perform/PerformTestSupport.h"

namespace {

// The performance loop's tempo steps around its keys, frame by frame at 40 ms.
struct BeatApp {
    BeatApp() {
        Tempo::Options o;
        o.kind = TempoSourceKind::Tap;
        o.bpm = 120;  // beats every 500 ms, bars every 2 s, from show time 0
        tempo = std::make_unique<Tempo>(o);
        p.app.tempo = tempo.get();
        p.engine.context.tempo = &tempo->state();
    }
    ~BeatApp() { p.app.tempo = nullptr; }

    // One frame at show time `t`: tempo (with its keys), the layer's and the loop's keys, the
    // cuts that are due; then the latches are cleared.
    void frame(int32_t t) {
        p.app.stepTempo(t, true);
        p.app.handleCurrentLayerKeys();
        p.app.handleLoopKeys(40);
        p.app.runDueCuts();
        for (int& latch : p.window.keyPressed) latch = 0;
    }
    // Frames from `from` to `to` (exclusive) pressing `key` in the frame at `pressAt`; returns
    // the show time of each frame with layer 0's effect index after it, and whether it had a beat.
    struct Seen {
        int32_t t;
        int effect;
        bool beat;
        bool bar;
    };
    std::vector<Seen> run(int32_t from, int32_t to, int32_t pressAt = -1, int key = 0) {
        std::vector<Seen> seen;
        for (int32_t t = from; t < to; t += 40) {
            if (t == pressAt) p.down(key);
            frame(t);
            if (t == pressAt) p.up(key);
            seen.push_back(
                {t, p.app.layers[0]->effectIndex, tempo->state().beat, tempo->state().barStart});
        }
        return seen;
    }
    // The show time of the first frame whose effect index is `effect`; -1 if none.
    static int32_t firstWith(const std::vector<Seen>& seen, int effect) {
        for (const Seen& s : seen) {
            if (s.effect == effect) return s.t;
        }
        return -1;
    }
    static bool beatAt(const std::vector<Seen>& seen, int32_t t, bool bar = false) {
        for (const Seen& s : seen) {
            if (s.t == t) return bar ? s.bar : s.beat;
        }
        return false;
    }

    PerformApp p;
    std::unique_ptr<Tempo> tempo;
};

}  // namespace

TEST(Quantise, TheKeyCyclesOffBeatBarOff) {
    BeatApp b;
    std::vector<Quantise> modes;
    for (int i = 0; i < 4; ++i) {
        b.run(i * 200, i * 200 + 40, i * 200, kQuantiseKey);
        modes.push_back(b.p.app.cuts.mode());
    }
    EXPECT_EQ(modes, (std::vector<Quantise>{Quantise::Beat, Quantise::Bar, Quantise::Off,
                                            Quantise::Beat}));
}

TEST(Quantise, LoadsLandOnTheNextBeatOrBarFrame) {
    const struct {
        Quantise mode;
        int32_t lands;  // the frame the load lands in
    } cases[] = {
        {Quantise::Off, 1080},   // at once
        {Quantise::Beat, 1520},  // the first frame at or after the beat at 1500 ms
        {Quantise::Bar, 2000},   // the bar that begins at 2000 ms
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        BeatApp b;
        b.p.app.layers[0]->effectIndex = 2;
        b.p.chord({VK_CONTROL}, VK_F1 + 4);  // save set 4 with layer 0 on effect 2
        b.p.app.layers[0]->effectIndex = 5;
        b.p.app.cuts.setMode(c.mode);
        const auto seen = b.run(0, 3000, 1080, VK_F1 + 4);  // F5 at 1080 ms, off the beat
        EXPECT_EQ(BeatApp::firstWith(seen, 2), c.lands) << quantiseName(c.mode);
        if (c.mode != Quantise::Off) {
            EXPECT_TRUE(BeatApp::beatAt(seen, c.lands, c.mode == Quantise::Bar));
        }
        EXPECT_EQ(b.p.app.cuts.waiting(), 0);
    }
}

TEST(Quantise, EffectChangesWaitForTheBeatAndTwoStepsMakeTwo) {
    BeatApp b;
    b.p.app.layers[0]->effectIndex = 1;
    b.p.app.cuts.setMode(Quantise::Beat);
    auto seen = b.run(0, 200, 120, 'T');
    EXPECT_EQ(b.p.app.layers[0]->effectIndex, 1);  // still shown
    const auto rest = b.run(200, 1000, 240, 'T');  // a second step while the first waits
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_EQ(BeatApp::firstWith(seen, 2), -1) << "the steps landed one by one";
    EXPECT_EQ(BeatApp::firstWith(seen, 3), 520);  // both, in the frame of the beat at 500 ms
    EXPECT_TRUE(BeatApp::beatAt(seen, 520));
}

TEST(Quantise, SwitchingOffMakesTheWaitingCutsAtOnce) {
    BeatApp b;
    b.p.app.layers[0]->effectIndex = 1;
    b.p.app.cuts.setMode(Quantise::Bar);
    b.run(0, 200, 120, 'T');
    EXPECT_EQ(b.p.app.layers[0]->effectIndex, 1);
    b.p.app.cuts.setMode(Quantise::Off);
    EXPECT_EQ(b.p.app.layers[0]->effectIndex, 2);
}

TEST(Quantise, TheTapKeySetsTheTempoAndPutsABeatOnTheTap) {
    BeatApp b;
    std::vector<bool> beats;
    for (int32_t t : {3130, 3530, 3930, 4330}) {  // off the running clock's beats
        b.p.down(kTapKey);
        b.frame(t);
        b.p.up(kTapKey);
        beats.push_back(b.tempo->state().beat);
        EXPECT_TRUE(b.tempo->state().tapped);
    }
    EXPECT_EQ(beats, (std::vector<bool>{false, true, true, true}));
    EXPECT_NEAR(b.tempo->state().bpm, 150, 1e-9);
    b.frame(4370);
    EXPECT_FALSE(b.tempo->state().tapped);
}
