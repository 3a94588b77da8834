// The stored layer record (effect index, mute flag, the shown effect's 960-byte block) and the
// files built from it: effect presets, the clipboard and layer sets. Main thread.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

class DataFile;
class Layer;

constexpr int kEmptyLayerRecordSize = 5;  // i32 effect index -1, u8 mute
constexpr int kLayerRecordSize = 965;     // with the block record
constexpr int kLayerSetLayers = 4;        // layers in a layer-set file

extern const char* const kClipboardPath;  // "presets/clipboard.prs"

// Writes the layer record at the stream position. False when the stream is not open or a write
// was lost.
bool saveLayer(const Layer& layer, DataFile& file);
// Reads the next layer record into the layer. An effect index that is neither -1 nor a valid
// registry index empties the layer (index -1); its block record is skipped so that the records
// after it stay in step. Missing bytes of a short file read as 0. False when the stream is not
// open or the index was invalid.
bool loadLayer(Layer& layer, DataFile& file);

// "presets/set<s>_ef<e>_prs<n>.prs".
std::string effectPresetPath(int set, int effect, int number);

// Effect presets and the clipboard: 0 when the file cannot be opened (or written), else 1 for
// a record written or read (0 for a damaged one).
int savePreset(const Layer& layer, int set, int effect, int number);
int loadPreset(Layer& layer, int set, int effect, int number);
int saveClipboard(const Layer& layer);
int loadClipboard(Layer& layer);

// Writes `path` through `writer` without ever leaving a half-written file in its place: the data
// goes to a temporary file in the same folder, which replaces `path` only when every write
// succeeded. False (and `path` untouched, errno saying why) otherwise.
bool writeFileSafely(const std::string& path, const std::function<bool(DataFile&)>& writer);

// The number of bytes `records` consecutive layer records take at the start of `data`, or -1
// when `size` bytes end before the last record does.
long layerRecordsLength(const unsigned char* data, std::size_t size, int records);
