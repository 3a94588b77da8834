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

// The performance mode's catalogue registry: the sixteen show entries at the same indices, then
// the catalogue effects (16..27), the five extrusion-scene variants (28..32) and the tube
// routine wired up as "Lotjuke" (33). An index means the same effect in both registries.
constexpr int kCatalogueEffectCount = 34;
constexpr int kFirstExtrusionEntry = 28;  // variants 0..4 at 28..32
constexpr int kLotjukeEntry = 33;

// Row `index` of the catalogue table (rows 0..15 are the show's); null outside 0..33. For
// the extrusion scenes `effectName` is the instance name, as their name() returns it.
const ShowEffectInfo* catalogueEffectInfo(int index);
// The effect name of catalogue entry `index`; "" outside 0..33.
const char* catalogueEffectName(int index);
