// Shared by the fuzz targets that read layers: a registry of 34 stub effects (every fifth entry
// empty, as a registry with gaps has) and a source table, installed as the engine context.
#pragma once
#include <memory>
#include <string>

#include "engine/Effect.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"

class StubEffect : public Effect {
  public:
    explicit StubEffect(int effectId) : id_(effectId) {}
    int id() const override { return id_; }
    std::string name() const override { return "Stub"; }
    void render(ParamBlock&) override {}
    void describe(ParamBlock& block) override { describeIdentity(block); }

  private:
    int id_;
};

struct StubEngine {
    EffectRegistry registry;
    ModSourceTable sources;
    EngineContext context;
    StubEngine() {
        for (int i = 0; i < 34; ++i) {
            registry.add(i % 5 == 4 ? nullptr : std::make_unique<StubEffect>(i), 0,
                         "stub" + std::to_string(i));
        }
        context.registry = &registry;
        context.sources = &sources;
        theEngine = &context;
    }
};
