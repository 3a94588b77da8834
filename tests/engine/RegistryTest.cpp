// The effect registry and the NullEffect.
#include "effects/NullEffect.h"
#include "engine/ShowEffects.h"
#include "tests/engine/EngineTestSupport.h"

TEST(EffectRegistry, AddSetsTheEffectsRegistrationFieldsAndStopsWhenFull) {
    // The registry only copies the App pointer into each effect's owner, so any non-null address
    // serves to check it.
    App* app = reinterpret_cast<App*>(0x1000);  // never dereferenced
    EffectRegistry registry(app);
    auto effect = std::make_unique<NullEffect>();
    NullEffect* raw = effect.get();
    ASSERT_TRUE(registry.add(std::move(effect), 3, "null0"));
    EXPECT_EQ(raw->owner, app);
    EXPECT_EQ(raw->variant, 3);
    EXPECT_EQ(raw->instanceName, "null0");
    EXPECT_EQ(registry.at(0), raw);
    EXPECT_EQ(registry.at(1), nullptr);
    // Null entries count toward capacity. Filling the remaining slots with nullptr succeeds, the
    // next add returns false, and count stays at kCapacity.
    for (int i = 1; i < EffectRegistry::kCapacity; ++i) ASSERT_TRUE(registry.add(nullptr, 0, ""));
    EXPECT_FALSE(registry.add(std::make_unique<NullEffect>(), 0, "one too many"));
    EXPECT_EQ(registry.count, EffectRegistry::kCapacity);
}

TEST(NullEffect, DescribesOnlyItsIdentity) {
    NullEffect effect;
    ParamBlock block;
    effect.describe(block);
    // describe sets only the id and name; every slot keeps a fresh block's name and ctr, with
    // pool1 0.
    EXPECT_EQ(block.effectId, 28);
    EXPECT_EQ(block.effectName, "NullEffect");
    const ParamBlock fresh;
    for (int k = 0; k < ParamBlock::kSlotCount; ++k) {
        EXPECT_EQ(block.slots[k].name, fresh.slots[k].name);
        EXPECT_EQ(block.slots[k].ctr, fresh.slots[k].ctr);
        EXPECT_EQ(block.slots[k].pool1, 0);
    }
}
