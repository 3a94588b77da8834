// Fuzz target: any bytes as a recorded performance ("demodata.prd"). The file is read through
// the recorder, then every snapshot it held is played back into eight layers over a registry
// of 34 entries, and the layers evaluate and draw (with no passes) whatever was restored.
#include <cstdint>
#include <cstdlib>

#include "app/DemoRecorder.h"
#include "engine/Layer.h"
#include "tests/fuzz/FuzzEngineFixture.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StubEngine engine;
    Layer layerObjects[DemoRecorder::kLayers];
    Layer* layers[DemoRecorder::kLayers];
    for (int i = 0; i < DemoRecorder::kLayers; ++i) layers[i] = &layerObjects[i];

    DemoRecorder demo(layers);
    demo.path = writeScratchFile(data, size, ".prd");
    demo.load();
    for (int slot = 0; slot < DemoRecorder::kSlots; ++slot) {
        if (!demo.hasSnapshot(slot)) continue;
        if (demo.latestSnapshotSlot(slot) != slot) std::abort();
        if (!demo.play(slot * DemoRecorder::kUnitsPerSlot)) std::abort();
        for (Layer& layer : layerObjects) layer.update(40.0);
    }
    return 0;
}
