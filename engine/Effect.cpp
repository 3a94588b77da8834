// The shared part of the effect interface. Main thread.
#include "engine/Effect.h"

#include "engine/ParamBlock.h"

void Effect::describeIdentity(ParamBlock& block) const {
    block.effectId = id();
    block.effectName = name();
}
