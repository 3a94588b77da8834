// The registry table and its ownership of the effects. Main thread.
#include "engine/EffectRegistry.h"

EffectRegistry::EffectRegistry(App* ownerApp) : owner(ownerApp) {}

// Deletes the entries in reverse order of adding them. sharpenFilter is only cleared, with no
// delete of its own, since the registry frees its effects through `entries` alone.
EffectRegistry::~EffectRegistry() {
    for (int i = count - 1; i >= 0; --i) {
        delete entries[i];
        entries[i] = nullptr;
    }
    sharpenFilter = nullptr;
}

bool EffectRegistry::add(std::unique_ptr<Effect> effect, int variant,
                         const std::string& instanceName) {
    // Returning before release() leaves the effect with the unique_ptr, so a rejected effect is
    // deleted on return.
    if (count >= kCapacity) return false;
    if (effect) {
        effect->owner = owner;
        effect->variant = variant;
        effect->instanceName = instanceName;
    }
    // A null effect still takes a position, so later entries keep their indices.
    entries[count] = effect.release();
    instanceNames[count] = instanceName;
    count += 1;
    return true;
}
