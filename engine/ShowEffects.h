// The sixteen effects of the show's registry, in registry order: instance name, effect name and
// id. The registry builder uses it to add the show's entries; tools use it to name effect
// indices without building any effect. Any thread (constant data).
#pragma once

struct ShowEffectInfo {
    const char* instanceName;
    const char* effectName;
    int id;
};

constexpr int kShowEffectCount = 16;

// Row `index` of the show's table; null outside 0..15.
const ShowEffectInfo* showEffectInfo(int index);
// The effect name of show entry `index`; "" outside 0..15.
const char* showEffectName(int index);
