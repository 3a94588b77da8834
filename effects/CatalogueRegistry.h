// The performance mode's registry table: the show's sixteen effects at indices 0..15, then the
// catalogue effects in their fixed order (see engine/ShowEffects.h). Main thread, at start-up.
#pragma once

class EffectRegistry;

// Adds the show's entries, then the catalogue's (16..33) in index order. An effect that is not
// built yet is added as a null entry under its instance name, so indices keep their meaning
// and a layer on it draws nothing.
void addCatalogueEffects(EffectRegistry& registry);
