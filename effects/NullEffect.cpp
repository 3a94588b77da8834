// NullEffect: describes only its identity and draws nothing. Main thread.
#include "effects/NullEffect.h"

#include "engine/ParamBlock.h"

void NullEffect::render(ParamBlock&) {}

void NullEffect::describe(ParamBlock& block) {
    describeIdentity(block);
}
