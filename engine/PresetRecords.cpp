// Layer records and the preset files made of them. Main thread.
#include "engine/PresetRecords.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/Layer.h"
#include "io/DataFile.h"
#include "io/UserFolder.h"

const char* const kClipboardPath = "presets/clipboard.prs";

bool saveLayer(const Layer& layer, DataFile& file) {
    if (file.mode() == DataFile::kClosed) return false;
    file.writeInt(layer.effectIndex);
    file.writeByte(layer.mute ? 1 : 0);
    if (layer.effectIndex != -1) {
        if (layer.validEffect(layer.effectIndex)) {
            layer.blocks[layer.effectIndex].save(file);
        } else {
            // An index the layer has no block for (not set by the loader, which empties such a
            // layer) still needs its block record for the file to stay readable.
            ParamBlock fresh;
            fresh.save(file);
        }
    }
    return !file.writeFailed();
}

bool loadLayer(Layer& layer, DataFile& file) {
    if (file.mode() == DataFile::kClosed) return false;
    const int32_t index = file.readInt();
    layer.mute = file.readByte() != 0;
    if (index == -1) {
        layer.effectIndex = -1;
        return true;
    }
    if (!layer.validEffect(index)) {
        unsigned char skipped[kBlockRecordSize];
        file.read(skipped, sizeof skipped);
        layer.effectIndex = -1;
        return false;
    }
    layer.effectIndex = index;
    layer.blocks[index].load(file);
    return true;
}

std::string effectPresetPath(int set, int effect, int number) {
    return "presets/set" + std::to_string(set) + "_ef" + std::to_string(effect) + "_prs" +
           std::to_string(number) + ".prs";
}

bool writeFileSafely(const std::string& path, const std::function<bool(DataFile&)>& writer) {
    const std::string temporary = path + ".tmp";
    DataFile file;
    errno = 0;
    if (!file.open(temporary, "wb")) return false;
    bool ok = writer(file);
    ok = file.close() && ok;
    int reason = errno;  // what a failed write or close left, for the caller's message
    std::error_code error;
    if (ok) {
        std::filesystem::rename(temporary, path, error);
        if (!error) return true;
        reason = error.value();
    }
    std::filesystem::remove(temporary, error);
    errno = reason;
    return false;
}

namespace {

// Effect presets and the clipboard are saved work: written to the user folder, read from it
// first and then from the runtime folder.
int saveRecordFile(const Layer& layer, const std::string& path) {
    const auto write = [&](DataFile& file) { return saveLayer(layer, file); };
    return writeFileSafely(savedWorkWritePath(path), write) ? 1 : 0;
}

int loadRecordFile(Layer& layer, const std::string& path) {
    DataFile file(savedWorkReadPath(path), "rb");
    if (file.failed()) return 0;
    return loadLayer(layer, file) ? 1 : 0;
}

}  // namespace

int savePreset(const Layer& layer, int set, int effect, int number) {
    return saveRecordFile(layer, effectPresetPath(set, effect, number));
}

int loadPreset(Layer& layer, int set, int effect, int number) {
    return loadRecordFile(layer, effectPresetPath(set, effect, number));
}

int saveClipboard(const Layer& layer) {
    return saveRecordFile(layer, kClipboardPath);
}

int loadClipboard(Layer& layer) {
    return loadRecordFile(layer, kClipboardPath);
}

long layerRecordsLength(const unsigned char* data, std::size_t size, int records) {
    std::size_t pos = 0;
    for (int r = 0; r < records; ++r) {
        if (pos > size || size - pos < static_cast<std::size_t>(kEmptyLayerRecordSize)) return -1;
        const uint32_t u = static_cast<uint32_t>(data[pos]) |
                           (static_cast<uint32_t>(data[pos + 1]) << 8) |
                           (static_cast<uint32_t>(data[pos + 2]) << 16) |
                           (static_cast<uint32_t>(data[pos + 3]) << 24);
        pos += kEmptyLayerRecordSize;
        if (static_cast<int32_t>(u) != -1) {
            if (size - pos < static_cast<std::size_t>(kBlockRecordSize)) return -1;
            pos += kBlockRecordSize;
        }
    }
    return static_cast<long>(pos);
}
