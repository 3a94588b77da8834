// The catalogue registry table. Each row creates its effect; rows whose effect is not built
// yet add a null entry. Main thread, at start-up.
#include "effects/CatalogueRegistry.h"

#include <memory>

#include "effects/Brain.h"
#include "effects/Equalizer.h"
#include "effects/ExtrusionScene.h"
#include "effects/FractalZoom.h"
#include "effects/Lotjuke.h"
#include "effects/MidiVideoLayer.h"
#include "effects/NullEffect.h"
#include "effects/Particles.h"
#include "effects/Playman.h"
#include "effects/Ribbon.h"
#include "effects/Robot.h"
#include "effects/ShowRegistry.h"
#include "effects/Tarneffect.h"
#include "effects/UBeffect.h"
#include "effects/VideoBubbles.h"
#include "engine/EffectRegistry.h"
#include "engine/ShowEffects.h"

namespace {

// The effect of catalogue row `index` (16..33) with its variant, or null while that effect is
// not built. Rows are kept one per line with a blank line between, one owner per row.
std::unique_ptr<Effect> createCatalogueEffect(int index, int& variant) {
    variant = 0;
    switch (index) {
        case 16:  // "Brain"
            return std::make_unique<Brain>();

        case 17:  // "Equalizer"
            return std::make_unique<Equalizer>();

        case 18:  // "Tarneffect"
            return std::make_unique<Tarneffect>();

        case 19:  // "Particles"
            return std::make_unique<Particles>();

        case 20:  // "Robot"
            return std::make_unique<Robot>();

        case 21:  // "UBeffect"
            return std::make_unique<UBeffect>();

        case 22:  // "FractalZoom"
            return std::make_unique<FractalZoom>();

        case 23:  // "NullEffect"
            return std::make_unique<NullEffect>();

        case 24:  // "MidiVideoLayer"
            return std::make_unique<MidiVideoLayer>();

        case 25:  // "VideoBubbles"
            return std::make_unique<VideoBubbles>();

        case 26:  // "Playman"
            return std::make_unique<Playman>();

        case 27:  // "RIBBON"
            return std::make_unique<Ribbon>();

        case 28:  // extrusion scene, variant 0
            variant = 0;
            return std::make_unique<ExtrusionScene>();

        case 29:  // extrusion scene, variant 1
            variant = 1;
            return std::make_unique<ExtrusionScene>();

        case 30:  // extrusion scene, variant 2
            variant = 2;
            return std::make_unique<ExtrusionScene>();

        case 31:  // extrusion scene, variant 3
            variant = 3;
            return std::make_unique<ExtrusionScene>();

        case 32:  // extrusion scene, variant 4
            variant = 4;
            return std::make_unique<ExtrusionScene>();

        case 33:  // "Lotjuke"
            return std::make_unique<Lotjuke>();

        default:
            return nullptr;
    }
}

}  // namespace

void addCatalogueEffects(EffectRegistry& registry) {
    addShowEffects(registry);
    for (int i = kShowEffectCount; i < kCatalogueEffectCount; ++i) {
        int variant = 0;
        std::unique_ptr<Effect> effect = createCatalogueEffect(i, variant);
        registry.add(std::move(effect), variant, catalogueEffectInfo(i)->instanceName);
    }
}
