// Fuzz target: the readable preset text compiled to bytes, and any bytes dumped back to text.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/prl/PrlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> bytes;
    std::string error;
    for (int layers : {1, 4, -1}) {
        bytes.clear();
        if (compilePresetText(text, layers, "fuzz", bytes, error)) {
            dumpPresetText(bytes, layers, "fuzz");
        }
    }
    const std::vector<unsigned char> raw(data, data + size);
    dumpPresetText(raw, 4, "fuzz");
    dumpPresetText(raw, -1, "fuzz");
    return 0;
}
