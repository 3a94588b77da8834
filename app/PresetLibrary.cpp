// The preset library's files: paths, side save and load, undo, the show's timeline loads.
// Main thread.
#include "app/PresetLibrary.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "io/UserFolder.h"
#include "platform/Messages.h"

const char* const PresetLibrary::kUndoPath = "presets/undo.prl";

namespace {

const char* sideFolder(int side) {
    return side == 0 ? "left" : "right";
}

}  // namespace

PresetLibrary::PresetLibrary(Layer* (&layers)[8], const int& currentBank, const int& currentSet)
    : layers_(layers), currentBank_(currentBank), currentSet_(currentSet) {}

std::string PresetLibrary::presetPath(int side, int bank, int set, int preset) {
    return std::string("presets/brisko/") + sideFolder(side) + "/bank" + std::to_string(bank) +
           "/set" + std::to_string(set) + "/preset_" + std::to_string(preset) + ".prl";
}

Layer* PresetLibrary::layerAt(int side, int i) const {
    const int index = (side == 0 ? 0 : 4) + i;
    return layers_[index];
}

void PresetLibrary::loadShowPreset(int bank, int set, int preset) {
    // 32-bit wrap-around arithmetic, done unsigned to stay defined.
    const int32_t key =
        static_cast<int32_t>(static_cast<uint32_t>(bank) + 256u * static_cast<uint32_t>(set) +
                             65536u * static_cast<uint32_t>(preset));
    if (key == lastShowKey) return;
    lastShowKey = key;
    DataFile file(savedWorkReadPath(presetPath(0, bank, set, preset)), "rb");
    if (file.failed()) return;
    for (int i = 0; i < kLayerSetLayers; ++i) {
        if (Layer* layer = layerAt(0, i)) loadLayer(*layer, file);
    }
}

bool PresetLibrary::saveSide(int side, int f) {
    namespace fs = std::filesystem;
    const std::string path = savedWorkWritePath(presetPath(side, currentBank_, currentSet_, f));
    std::error_code error;  // folder errors are ignored; the save then fails on its own
    fs::create_directories(fs::path(path).parent_path(), error);
    const bool saved = writeFileSafely(path, [&](DataFile& file) {
        bool ok = true;
        for (int i = 0; i < kLayerSetLayers; ++i) {
            Layer* layer = layerAt(side, i);
            ok = layer && saveLayer(*layer, file) && ok;
        }
        return ok;
    });
    if (saved) shown_[side == 0 ? 0 : 1] = ShownSet{currentBank_, currentSet_, f};
    return saved;
}

int PresetLibrary::shownPreset(int side) const {
    const ShownSet& s = shownSet(side);
    return s.bank == currentBank_ && s.set == currentSet_ ? s.preset : -1;
}

bool PresetLibrary::loadSide(int side, int f) {
    DataFile preset(savedWorkReadPath(presetPath(side, currentBank_, currentSet_, f)), "rb");
    if (preset.failed()) return false;  // the undo slot keeps the state it holds
    // The undo slot is written completely before the layers change; a failed write leaves the
    // previous undo slot, and the load goes ahead with one line saying so: undo would now bring
    // back an earlier state, not the layers this load replaces.
    std::error_code error;
    std::filesystem::create_directories("presets", error);
    const bool undoWritten = writeFileSafely(savedWorkWritePath(kUndoPath), [&](DataFile& undo) {
        bool ok = true;
        for (int i = 0; i < kLayerSetLayers; ++i) {
            Layer* layer = layerAt(side, i);
            ok = layer && saveLayer(*layer, undo) && ok;
        }
        return ok;
    });
    if (undoWritten) {
        undoSide_ = side == 0 ? 0 : 1;
        undoShown_ = shown_[undoSide_];
    } else {
        engineContext().say(std::string("cannot write ") + kUndoPath +
                            ": undo will not bring back the layers this load replaces");
    }
    for (int i = 0; i < kLayerSetLayers; ++i) {
        if (Layer* layer = layerAt(side, i)) loadLayer(*layer, preset);
    }
    shown_[side == 0 ? 0 : 1] = ShownSet{currentBank_, currentSet_, f};
    return true;
}

bool PresetLibrary::undoSide(int side) {
    // The slot goes back where it came from: undoing into the other side would overwrite that
    // side's layers with no way back.
    if (undoSide_ >= 0) side = undoSide_;
    DataFile undo(savedWorkReadPath(kUndoPath), "rb");
    if (undo.failed()) return false;
    // Read the whole slot first: a slot shorter than four records changes nothing.
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    for (std::size_t n; (n = undo.read(chunk, sizeof chunk)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (layerRecordsLength(bytes.data(), bytes.size(), kLayerSetLayers) < 0) return false;
    DataFile records(bytes.size(), bytes.data());
    for (int i = 0; i < kLayerSetLayers; ++i) {
        if (Layer* layer = layerAt(side, i)) loadLayer(*layer, records);
    }
    // The side shows again what it showed before the load (unknown for an earlier run's slot).
    shown_[side == 0 ? 0 : 1] = undoSide_ >= 0 ? undoShown_ : ShownSet{};
    return true;
}
