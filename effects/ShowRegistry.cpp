// The show's registry table. Each row creates its effect; rows whose effect is not built yet
// add a null entry. Main thread, at start-up.
#include "effects/ShowRegistry.h"

#include <memory>

#include "effects/AchromaFilter.h"
#include "effects/Arrows.h"
#include "effects/Deepness.h"
#include "effects/Displacement.h"
#include "effects/DistLayer.h"
#include "effects/Generaatio.h"
#include "effects/IMosaik.h"
#include "effects/Grid3D.h"
#include "effects/MedianFilter.h"
#include "effects/NesFilter.h"
#include "effects/PostLayer.h"
#include "effects/SharpenFilter.h"
#include "effects/Slideshow.h"
#include "effects/Suoli.h"
#include "effects/VDistortFilter.h"
#include "effects/VideoLayer.h"
#include "engine/EffectRegistry.h"
#include "engine/ShowEffects.h"

namespace {

// The effect of show row `index`, or null while that effect is not built.
std::unique_ptr<Effect> createShowEffect(int index) {
    switch (index) {
        case 0: return std::make_unique<Generaatio>();
        case 1: return std::make_unique<Deepness>();
        case 2: return std::make_unique<VideoLayer>();
        case 3: return std::make_unique<PostLayer>();
        case 4: return std::make_unique<Slideshow>();
        case 5: return std::make_unique<DistLayer>();
        case 6: return std::make_unique<IMosaik>();
        case 7: return std::make_unique<Arrows>();
        case 8: return std::make_unique<Grid3D>();
        case 9: return std::make_unique<Displacement>();
        case 10: return std::make_unique<SharpenFilter>();
        case 11: return std::make_unique<AchromaFilter>();
        case 12: return std::make_unique<NesFilter>();
        case 13: return std::make_unique<MedianFilter>();
        case 14: return std::make_unique<Suoli>();
        case 15: return std::make_unique<VDistortFilter>();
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
