// Fuzz target: the little-endian stream in memory mode: items, strings, lines and seeks in an
// order chosen by the input's first bytes.
#include <cstdint>
#include <vector>

#include "io/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    DataFile file(bytes.size(), bytes.data());
    unsigned char plan = data[0];
    unsigned char buffer[64];
    for (int step = 0; step < 64 && !file.atEnd(); ++step) {
        switch ((plan >> (step % 4 * 2)) & 3) {
            case 0:
                file.readInt();
                file.readFloat();
                break;
            case 1:
                file.readString();
                break;
            case 2:
                file.readLine();
                break;
            default:
                file.read(buffer, sizeof buffer);
                file.seek(file.readShort());
                break;
        }
        plan = static_cast<unsigned char>(plan * 5 + 1);
    }
    return 0;
}
