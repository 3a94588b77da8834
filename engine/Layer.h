// One layer of the stack: the effect it shows, its mute flag and one parameter block per
// registry entry, with the compositing toggles (slots 0..9) run around the effect. The App owns
// eight; main thread.
#pragma once
#include <vector>

#include "engine/ParamBlock.h"

class App;
class EffectRegistry;

class Layer {
  public:
    // Builds one block per entry of the engine context's registry: names slots 0..9 and lets the
    // entry describe the block (a null entry leaves its block undescribed).
    explicit Layer(App* owner = nullptr);

    App* owner = nullptr;
    EffectRegistry* registry = nullptr;  // the registry the blocks are aligned with
    std::vector<ParamBlock> blocks;
    int effectIndex = -1;  // -1: no effect
    bool mute = false;

    // Evaluates the shown effect's block, runs the toggle passes before and after the effect and
    // renders it. Does nothing when muted or when no effect (or a null entry) is selected.
    void update(double timeMs);
    void toggleMute() { mute = !mute; }
    // Keyboard control: clipboard, effect choice, effect presets, then the block's editor.
    void handleKeys();

    // The number of selectable effects (the registry's count, within the blocks built).
    int effectCount() const;
    bool validEffect(int index) const { return index >= 0 && index < effectCount(); }
    // The block of the shown effect; null when none is shown.
    ParamBlock* currentBlock();
};

// Names of the toggle slots 0..9, the same in every block.
extern const char* const kToggleSlotNames[10];
