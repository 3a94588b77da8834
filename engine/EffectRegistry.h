// The effect instances in their fixed order; a layer's effect index is a position in it. Owns
// its effects. Built once at start-up and used on the main thread.
#pragma once
#include <memory>
#include <string>

#include "engine/Effect.h"

class EffectRegistry {
  public:
    static constexpr int kCapacity = 256;

    explicit EffectRegistry(App* owner = nullptr);
    ~EffectRegistry();
    EffectRegistry(const EffectRegistry&) = delete;
    EffectRegistry& operator=(const EffectRegistry&) = delete;

    Effect* entries[kCapacity] = {};       // null: an effect that is not built yet
    std::string instanceNames[kCapacity];  // the registry name of every entry, null ones included
    int count = 0;
    Effect* sharpenFilter = nullptr;  // entry "sharpen0", reached by the "linedist" toggle
    App* owner = nullptr;

    // Appends `effect` (may be null) under `instanceName` and takes ownership; sets the effect's
    // owner, variant and instance name. False, with nothing added, once the table is full.
    bool add(std::unique_ptr<Effect> effect, int variant, const std::string& instanceName);

    // entries[i] for 0 <= i < count, else null.
    Effect* at(int i) const { return i >= 0 && i < count ? entries[i] : nullptr; }
};
