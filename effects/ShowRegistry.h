// The show's registry table: the sixteen effects in their fixed order. Main thread, at start-up.
#pragma once

class EffectRegistry;

// Adds the show's sixteen entries to `registry` in index order and points `sharpenFilter` at
// entry 10 ("sharpen0"). Effects that are not built yet are added as null entries under their
// instance names, so effect indices in preset files keep their meaning.
void addShowEffects(EffectRegistry& registry);
