// The layer's per-frame order of passes and effect, and its keyboard control. Main thread.
#include "engine/Layer.h"

#include <algorithm>

#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/LayerPasses.h"
#include "engine/PresetRecords.h"
#include "io/FileWrite.h"

// Slots 0..9 of every block get these names, and update reads the toggles by these positions (0
// Blend, 1 Glow, 4 Glow2, 5 Mosaik, 6 bounce, 7 linedist, 8 multiply, 9 invert), so this order and
// those indices must change together.
const char* const kToggleSlotNames[10] = {
    "Blend",  "Glow",   "c ZBUF",   "c SCR",    "Glow2",
    "Mosaik", "bounce", "linedist", "multiply", "invert",
};

namespace {

// The texture the "Blend" toggle saves the screen into and draws back.
constexpr int kBlendTexture = 25;

}  // namespace

Layer::Layer(App* ownerApp) : owner(ownerApp), registry(engineContext().registry) {
    // With no registry the layer builds no blocks, so effectCount is 0 and every effect index is
    // invalid.
    const int n = registry ? registry->count : 0;
    blocks.resize(n);
    for (int i = 0; i < n; ++i) {
        ParamBlock& block = blocks[i];
        for (int k = 0; k < 10; ++k) block.slots[k].name = kToggleSlotNames[k];
        // Runs after the ten names are set; a null entry leaves the block with only those names.
        if (registry->entries[i]) registry->entries[i]->describe(block);
    }
}

int Layer::effectCount() const {
    if (!registry) return 0;
    // The blocks were sized from the count at construction, so the smaller of the two keeps every
    // selectable index inside `blocks`.
    return std::min(registry->count, static_cast<int>(blocks.size()));
}

ParamBlock* Layer::currentBlock() {
    return validEffect(effectIndex) ? &blocks[effectIndex] : nullptr;
}

void Layer::update(double timeMs) {
    if (mute || !validEffect(effectIndex)) return;
    Effect* effect = registry->entries[effectIndex];
    if (!effect) return;  // not built yet: draws nothing
    ParamBlock& b = blocks[effectIndex];
    ParamSlot* s = b.slots;
    LayerPasses* passes = engineContext().passes;

    // The block is evaluated first, so every slot holds this frame's values before any pass or the
    // effect reads them.
    b.evaluate(timeMs);
    // Blend and multiply bracket the whole frame: the screen is captured before anything draws and
    // drawn back last, and multiply runs once before the effect and again after the other passes.
    if (passes && s[0].on()) passes->captureScreen(kBlendTexture);
    if (passes && s[8].on()) passes->multiplyBefore(b);
    effect->render(b);
    if (passes && s[9].on()) passes->invertPass(b);
    if (s[1].on()) {
        // The clamp is written back into the slot, so the stored slider stays in -1..2. Example:
        // slider1 1.0 and double1 100 give a level of 1.0 + 100 * 0.005 = 1.5.
        s[1].slider1 = std::clamp(s[1].slider1, -1.0, 2.0);
        const float level = static_cast<float>(s[1].slider1 + s[1].double1 * 0.005);
        if (passes) passes->glowPass(b, level);
    }
    if (passes && s[4].on()) passes->glow2Pass(b);
    if (passes && s[5].on()) passes->mosaicPass(b);
    if (passes && s[6].on()) passes->bouncePass(b);
    if (passes && s[7].on()) {
        if (s[7].choice == 0) {
            passes->lineDistPass(b);
        } else {
            passes->contrastSharpenPass(s[7]);
        }
    }
    if (passes && s[8].on()) passes->multiplyAfter();
    if (passes && s[0].on()) {
        // Both the value and the alpha take the same offset from the slot's scaled input.
        const double v = s[0].slider1 + s[0].double1 * 0.005;
        const double a = s[0].slider2 + s[0].double1 * 0.005;
        passes->blendBack(v, a, s[0].choice, kBlendTexture);
    }
}

void Layer::handleKeys() {
    const EngineContext& ctx = engineContext();
    if (!ctx.keys) return;
    KeyTables& keys = *ctx.keys;
    const bool ctrl = ctx.keyDown(VK_CONTROL);
    const bool shift = ctx.keyDown(VK_SHIFT);

    // Ctrl+Insert or Ctrl+C copies. Both latches are cleared whether or not the save worked.
    // Because Insert's latch is cleared here, Ctrl+Shift+Insert copies and does not also paste
    // below.
    if (ctrl && (keys.keyPressed[VK_INSERT] || keys.keyPressed['C'])) {
        if (saveClipboard(*this) == 0) {
            ctx.say(std::string("cannot copy the layer to ") + kClipboardPath + ": " +
                    writeProblem());
        }
        keys.keyPressed[VK_INSERT] = 0;
        keys.keyPressed['C'] = 0;
    }
    if ((shift && keys.keyPressed[VK_INSERT]) || (ctrl && keys.keyPressed['V'])) {
        if (loadClipboard(*this) == 0) {
            ctx.say(std::string("cannot paste ") + kClipboardPath + ": " +
                    readProblem(kClipboardPath));
        }
        keys.keyPressed[VK_INSERT] = 0;
        keys.keyPressed['V'] = 0;
    }

    const int n = effectCount();
    // Holding R and T together shows no effect. Their latches are cleared so the same presses do
    // not also step. Otherwise each press steps with wrap: with n = 5, R from 0 gives 4; from -1,
    // R gives 4 and T gives 0.
    if (ctx.keyDown('R') && ctx.keyDown('T')) {
        effectIndex = -1;
        keys.keyPressed['R'] = 0;
        keys.keyPressed['T'] = 0;
    } else if (n > 0) {
        if (ctx.takePressed('R')) {
            effectIndex -= 1;
            if (effectIndex < 0) effectIndex = n - 1;
        }
        if (ctx.takePressed('T')) {
            effectIndex += 1;
            if (effectIndex >= n) effectIndex = 0;
        }
    }
    if (!validEffect(effectIndex)) return;

    for (int digit = 0; digit <= 9; ++digit) {
        if (!ctx.takePressed(VK_NUMPAD0 + digit)) continue;
        if (!validEffect(effectIndex)) continue;  // a load just now may have emptied the layer
        // A failed save or a missing preset is one line naming the file; the layer stays.
        const std::string path = effectPresetPath(1, effectIndex, digit);
        if (ctrl) {
            if (savePreset(*this, 1, effectIndex, digit) == 0) {
                ctx.say("cannot save the effect preset " + path + ": " + writeProblem());
            }
        } else if (loadPreset(*this, 1, effectIndex, digit) == 0) {
            ctx.say("cannot load the effect preset " + path + ": " + readProblem(path));
        }
    }
    // The block's editor runs after any preset load, so it edits the block as just loaded.
    if (ParamBlock* block = currentBlock()) block->handleKeys();
}
