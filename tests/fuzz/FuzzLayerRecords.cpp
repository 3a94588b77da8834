// Fuzz target: layer records as layer sets (.prl, four records) and effect presets (.prs, one
// record) are read into layers over a registry of 34 entries, as the performance mode has.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Effect.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "engine/PresetRecords.h"
#include "gfx/DataFile.h"

namespace {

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

struct Fixture {
    EffectRegistry registry;
    ModSourceTable sources;
    EngineContext context;
    Fixture() {
        for (int i = 0; i < 34; ++i) {
            registry.add(i % 5 == 4 ? nullptr : std::make_unique<StubEffect>(i), 0,
                         "stub" + std::to_string(i));
        }
        context.registry = &registry;
        context.sources = &sources;
        theEngine = &context;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    std::vector<unsigned char> bytes(data, data + size);
    Layer layers[4];
    {
        DataFile file(bytes.size(), bytes.data());
        for (Layer& layer : layers) loadLayer(layer, file);
    }
    // What was read must evaluate and draw (with no passes) whatever the fields hold.
    for (Layer& layer : layers) {
        layer.update(40.0);
        layer.update(1e9);
    }
    layerRecordsLength(data, size, 4);
    return 0;
}
