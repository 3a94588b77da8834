// The show's registry with its real effects, created as at start-up (GL context current, the
// runtime folder as working directory).
#include <gtest/gtest.h>

#include <filesystem>

#include "effects/ShowRegistry.h"
#include "engine/EffectRegistry.h"
#include "engine/ShowEffects.h"
#include "gfx/LoaderJob.h"
#include "tests/support/GlTestWindow.h"

TEST(ShowRegistry, SixteenEntriesInTheirFixedOrder) {
    testWindow();
    // Registration runs with the runtime folder as the working directory, as at start-up.
    std::filesystem::current_path(TORK_RUNTIME_DIR);
    {
        EffectRegistry registry;
        addShowEffects(registry);
        EXPECT_EQ(registry.count, 16);
        // sharpenFilter is the same object as slot 10, and slot 13 carries the same effect id.
        EXPECT_EQ(registry.sharpenFilter, registry.entries[10]);
        ASSERT_NE(registry.sharpenFilter, nullptr);
        EXPECT_EQ(registry.entries[13]->id(), registry.entries[10]->id());  // both 29
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(registry.instanceNames[i], showEffectInfo(i)->instanceName);
            // Slots may be null. Every instance name is checked against the table, but name and id
            // only for slots that hold an effect.
            if (Effect* effect = registry.entries[i]) {
                EXPECT_EQ(effect->name(), showEffectName(i)) << i;
                EXPECT_EQ(effect->id(), showEffectInfo(i)->id) << i;
                EXPECT_EQ(effect->instanceName, registry.instanceNames[i]);
            }
        }
        EXPECT_EQ(registry.instanceNames[0], "generaatio0");
        EXPECT_EQ(registry.instanceNames[15], "vdistort");
        // Called inside the block, so it runs before `registry` and its effects are destroyed at
        // the closing brace.
        finishLoaderJobs();
    }
}
