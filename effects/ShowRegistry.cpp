// The show's registry table. Each row creates its effect; rows whose effect is not built yet
// add a null entry. Main thread, at start-up.
#include "effects/ShowRegistry.h"

#include <memory>

#include "engine/EffectRegistry.h"
#include "engine/ShowEffects.h"

namespace {

// The effect of show row `index`, or null while that effect is not built.
std::unique_ptr<Effect> createShowEffect(int index) {
    switch (index) {
        default:
            return nullptr;
    }
}

}  // namespace

void addShowEffects(EffectRegistry& registry) {
    for (int i = 0; i < kShowEffectCount; ++i) {
        registry.add(createShowEffect(i), 0, showEffectInfo(i)->instanceName);
    }
    registry.sharpenFilter = registry.entries[10];
}
