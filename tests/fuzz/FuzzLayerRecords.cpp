// Fuzz target: layer records as layer sets (.prl, four records) and effect presets (.prs, one
// record) are read into layers over a registry of 34 entries, as the performance mode has.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "tests/fuzz/FuzzEngineFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StubEngine engine;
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
