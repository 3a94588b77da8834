// Preset files to text and back, byte-exact. Single-threaded tool code.
#include "tools/prl/PrlText.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "engine/PresetRecords.h"
#include "engine/ShowEffects.h"

namespace {

// One stored slot record, floats kept as their bit patterns so nothing is lost.
struct SlotRecord {
    // Each stored slot is 48 bytes, in this field order, which readLayer and writeLayer keep.
    // These initial values are what a slot gets when the text leaves it or a field out.
    uint8_t pool1 = 0;
    int32_t choice = 0;
    int32_t ctr = -1;
    int32_t reserved0 = 0;
    uint32_t slider1 = 0x3f800000;  // 1.0f
    uint32_t slider2 = 0x3f800000;
    uint32_t reserved2 = 0x3f800000;
    uint8_t smooth = 0;
    uint8_t square = 0;
    uint8_t flip = 0;
    uint32_t double1 = 0;
    uint32_t double2 = 0;
    uint32_t reserved1 = 0;
    int32_t count = 0;
    // The -1 here is replaced by finishLayer with the layer's `selected`, unless the slot line
    // gave its own.
    int32_t selected = -1;
};

// A layer with effect -1 is stored as its 5 header bytes only: no slot records follow. Otherwise
// it is 5 + 48 * kSlotCount bytes.
struct LayerRecord {
    int32_t effect = -1;
    uint8_t mute = 0;
    SlotRecord slots[ParamBlock::kSlotCount];
};

// Little-endian reader that gives 0 for bytes past the end, as the engine's stream does.
class Reader {
  public:
    // Only a reference is kept, so the vector must outlive the Reader.
    explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    // Past the end, pos_ still advances. pos() can then exceed the size, which is how
    // dumpPresetText tells that a file was shorter than its records.
    uint8_t u8() { return pos_ < bytes_.size() ? bytes_[pos_++] : (pos_++, 0); }
    uint32_t u32() {
        uint32_t v = 0;
        // Low byte first: the bytes 00 00 80 3f assemble to 0x3f800000.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::size_t pos() const { return pos_; }
    bool exhausted() const { return pos_ >= bytes_.size(); }

  private:
    const std::vector<unsigned char>& bytes_;
    std::size_t pos_ = 0;
};

class Writer {
  public:
    // Appends to the referenced vector and never clears it; the caller decides where the output
    // starts.
    explicit Writer(std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u32(uint32_t v) {
        // Low byte first, the mirror of Reader::u32, so a read followed by a write reproduces the
        // bytes.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }

  private:
    std::vector<unsigned char>& bytes_;
};

// A stored effect of -1 ends the record after the mute byte. Any other value, including an effect
// read as 0 from missing bytes, pulls kSlotCount slot records.
LayerRecord readLayer(Reader& in) {
    LayerRecord layer;
    layer.effect = in.i32();
    layer.mute = in.u8();
    if (layer.effect == -1) return layer;
    for (SlotRecord& s : layer.slots) {
        s.pool1 = in.u8();
        s.choice = in.i32();
        s.ctr = in.i32();
        s.reserved0 = in.i32();
        s.slider1 = in.u32();
        s.slider2 = in.u32();
        s.reserved2 = in.u32();
        s.smooth = in.u8();
        s.square = in.u8();
        s.flip = in.u8();
        s.double1 = in.u32();
        s.double2 = in.u32();
        s.reserved1 = in.u32();
        s.count = in.i32();
        s.selected = in.i32();
    }
    return layer;
}

// Must write the same fields in the same order as readLayer; any change to one needs the same
// change to the other, or dumps stop compiling back to identical bytes.
void writeLayer(Writer& out, const LayerRecord& layer) {
    out.i32(layer.effect);
    out.u8(layer.mute);
    if (layer.effect == -1) return;
    for (const SlotRecord& s : layer.slots) {
        out.u8(s.pool1);
        out.i32(s.choice);
        out.i32(s.ctr);
        out.i32(s.reserved0);
        out.u32(s.slider1);
        out.u32(s.slider2);
        out.u32(s.reserved2);
        out.u8(s.smooth);
        out.u8(s.square);
        out.u8(s.flip);
        out.u32(s.double1);
        out.u32(s.double2);
        out.u32(s.reserved1);
        out.i32(s.count);
        out.i32(s.selected);
    }
}

// ---- printing ----

float floatOf(uint32_t bits) {
    // memcpy reinterprets the stored bits without breaking aliasing rules.
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The shortest decimal that reads back to the same bits; the raw pattern otherwise (NaNs).
std::string formatFloat(uint32_t bits) {
    std::string best;
    // Nine significant digits are always enough to round-trip a single-precision float. Example,
    // 0.25: "%.1g" gives "0.2", which reads back to other bits and is skipped; "%.2g" gives
    // "0.25", which matches and is kept.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*g", digits, floatOf(bits));
        if (bitsOf(std::strtof(text, nullptr)) != bits) continue;
        // Compares text length, and a tie keeps the earlier, fewer-digit text.
        if (best.empty() || std::strlen(text) < best.size()) best = text;
    }
    if (!best.empty()) return best;
    char raw[24];
    // Eight hex digits, the most that parseFloatBits accepts after "bits:".
    std::snprintf(raw, sizeof raw, "bits:%08" PRIx32, bits);
    return raw;
}

std::string quoteIfNeeded(const std::string& word) {
    // A name with a space is quoted so that tokenize reads it back as one word.
    return word.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

// Mirrors parseSource: "none" for -1, the display name inside the table's range, and the bare
// number outside it.
std::string formatSource(int32_t ctr) {
    if (ctr == -1) return "none";
    if (ctr >= 0 && ctr < kSourceCount) return quoteIfNeeded(ModSourceTable::sourceName(ctr));
    return std::to_string(ctr);
}

// `name value` padded to a column, so the slots of a layer line up.
std::string field(const char* name, const std::string& value, int width) {
    std::string text = std::string(name) + " " + value;
    // The padding counts only the value: field("slot", "3", 2) gives "slot 3 " with one trailing
    // space. A value wider than `width` gets no padding.
    const int pad = width - static_cast<int>(value.size());
    if (pad > 0) text.append(pad, ' ');
    return text;
}

void printSlot(std::ostringstream& out, int k, const SlotRecord& s, int32_t layerSelected) {
    auto num = [](long long v) { return std::to_string(v); };
    out << "  " << field("slot", num(k), 2) << " " << field("pool1", num(s.pool1), 1) << " "
        << field("ctr", formatSource(s.ctr), 9) << " " << field("choice", num(s.choice), 2) << " "
        << field("count", num(s.count), 2) << " " << field("slider1", formatFloat(s.slider1), 6)
        << " " << field("slider2", formatFloat(s.slider2), 6) << " "
        << field("double1", formatFloat(s.double1), 6) << " "
        << field("double2", formatFloat(s.double2), 6) << " " << field("smooth", num(s.smooth), 1)
        << " " << field("square", num(s.square), 1) << " " << field("flip", num(s.flip), 1) << " "
        << field("reserved0", num(s.reserved0), 1) << " "
        << field("reserved1", formatFloat(s.reserved1), 1) << " "
        << "reserved2 " << formatFloat(s.reserved2);
    // The layer-level value is printed once. A slot's own copy is printed only where it differs,
    // and finishLayer fills in the rest when compiling, so the bytes come back the same.
    if (s.selected != layerSelected) out << " selected " << s.selected;
    out << "\n";
}

}  // namespace

// The match ignores case: "A.PRL" counts as a layer set. The literal suffixes must stay lowercase,
// because only the path side is lowered.
int layersForFileName(const std::string& path) {
    auto endsWith = [&](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        if (path.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i]) {
                return false;
            }
        }
        return true;
    };
    if (endsWith(".prl")) return kLayerSetLayers;
    if (endsWith(".prs")) return 1;
    return -1;
}

std::string dumpPresetText(const std::vector<unsigned char>& bytes, int layers,
                           const std::string& sourceName) {
    Reader in(bytes);
    std::vector<LayerRecord> records;
    if (layers < 0) {
        while (!in.exhausted()) records.push_back(readLayer(in));
    } else {
        // A fixed count reads that many records even from empty bytes. Those read effect 0, not
        // -1, and so print as a full layer of zero-filled slots.
        for (int i = 0; i < layers; ++i) records.push_back(readLayer(in));
    }

    std::ostringstream out;
    out << "# " << sourceName << ": " << records.size()
        << (records.size() == 1 ? " layer" : " layers") << "\n";
    // A position past the size means some fields were zero-filled.
    if (in.pos() > bytes.size()) {
        out << "# The file is " << bytes.size() << " bytes, shorter than its records (" << in.pos()
            << " bytes). The missing bytes read as 0, as the engine reads them;\n"
            << "# compiling this text gives the full-length file.\n";
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LayerRecord& layer = records[i];
        out << "\nlayer " << i << "\n";
        if (layer.effect == -1) {
            out << "  effect none\n  mute " << int(layer.mute) << "\n";
            continue;
        }
        const char* effectName = showEffectName(layer.effect);
        const char* catalogueName = catalogueEffectName(layer.effect);
        out << "  effect " << layer.effect << "  # ";
        // An empty name from a registry means the index is not in it; the show registry is tried
        // first.
        if (*effectName) {
            out << effectName;
        } else if (*catalogueName) {
            out << catalogueName << " (performance mode only: the show empties this layer)";
        } else {
            out << "not an effect of either registry: the engine empties this layer";
        }
        out << "\n";
        out << "  mute " << int(layer.mute) << "\n";
        // The last slot's copy stands for the layer; slots whose copy differs print it themselves.
        const int32_t selected = layer.slots[ParamBlock::kSlotCount - 1].selected;
        out << "  selected " << selected << "\n";
        for (int k = 0; k < ParamBlock::kSlotCount; ++k) {
            printSlot(out, k, layer.slots[k], selected);
        }
    }
    if (in.pos() < bytes.size()) {
        out << "\n# bytes after the last record\n";
        // Sixteen bytes per "trailing" line; compilePresetText collects these lines and appends
        // their bytes after the records.
        for (std::size_t p = in.pos(); p < bytes.size(); p += 16) {
            out << "trailing";
            for (std::size_t q = p; q < bytes.size() && q < p + 16; ++q) {
                char hex[4];
                // Holds " ", two hex digits and the terminating NUL.
                std::snprintf(hex, sizeof hex, " %02x", bytes[q]);
                out << hex;
            }
            out << "\n";
        }
    }
    return out.str();
}

// ---- parsing ----

namespace {

// Splits a line into words; a '#' outside quotes starts a comment; "..." is one word.
bool tokenize(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A '#' inside a quoted word never reaches here, because the quote branch skips to the
        // closing quote.
        if (c == '#') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '"') {
            // There is no escape, so a word cannot contain '"'. The text "" gives an empty word,
            // which every value parser rejects.
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "unterminated quote";
                return false;
            }
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
               line[end] != '#' && line[end] != '"') {
            ++end;
        }
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

bool parseInt(const std::string& word, long long low, long long high, long long& value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    // errno catches overflow out of long long, and *end rejects trailing text such as "12x". Then
    // the range applies, for example 0..255 for a byte.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

bool parseI32(const std::string& word, int32_t& value) {
    long long v;
    if (!parseInt(word, INT32_MIN, INT32_MAX, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool parseU8(const std::string& word, uint8_t& value) {
    long long v;
    if (!parseInt(word, 0, 255, v)) return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool parseFloatBits(const std::string& word, uint32_t& bits) {
    // Up to eight hex digits always fit in 32 bits. Anything left unparsed after them rejects the
    // word.
    if (word.rfind("bits:", 0) == 0) {
        const std::string hex = word.substr(5);
        if (hex.empty() || hex.size() > 8) return false;
        char* end = nullptr;
        const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
        if (*end != '\0') return false;
        bits = static_cast<uint32_t>(v);
        return true;
    }
    if (word.empty()) return false;
    char* end = nullptr;
    // strtof rounds a decimal to the nearest float, so "0.1" and "0.10000000149" store the same
    // bits. It also takes "inf" and "nan".
    const float f = std::strtof(word.c_str(), &end);
    if (*end != '\0') return false;
    bits = bitsOf(f);
    return true;
}

bool parseSource(const std::string& word, int32_t& ctr) {
    if (word == "none") {
        ctr = -1;
        return true;
    }
    // A number is tried before a name lookup, so any integer is stored as given, even outside the
    // source table.
    if (parseI32(word, ctr)) return true;
    const int index = ModSourceTable::sourceIndex(word);
    if (index < 0) return false;
    ctr = index;
    return true;
}

// A layer under construction and what the text has given for it.
struct PendingLayer {
    LayerRecord record;
    // The line of the layer's "layer" keyword; finishLayer errors are reported there.
    int line = 0;
    bool effectGiven = false, muteGiven = false, selectedGiven = false;
    bool slotGiven[ParamBlock::kSlotCount] = {};
    bool slotSelectedGiven[ParamBlock::kSlotCount] = {};
    // The layer-level `selected`, held here until finishLayer copies it into the slots that gave
    // none.
    int32_t selected = -1;
};

PendingLayer freshLayer(int line) {
    PendingLayer layer;
    layer.line = line;
    layer.record.slots[10].ctr = kSourceTime;  // slot 10 follows "time" in a fresh block
    return layer;
}

// Applies one `slot K key value ...` line.
bool applySlot(PendingLayer& layer, const std::vector<std::string>& w, std::string& error) {
    long long k;
    if (w.size() < 2 || !parseInt(w[1], 0, ParamBlock::kSlotCount - 1, k)) {
        error = "slot needs a number 0..19";
        return false;
    }
    // The check is per slot number, so each slot may have one line per layer.
    if (layer.slotGiven[k]) {
        error = "slot " + std::to_string(k) + " given twice in this layer";
        return false;
    }
    layer.slotGiven[k] = true;
    SlotRecord& s = layer.record.slots[k];
    if ((w.size() - 2) % 2 != 0) {
        error = "slot fields come in pairs: name value";
        return false;
    }
    for (std::size_t i = 2; i < w.size(); i += 2) {
        const std::string& key = w[i];
        const std::string& v = w[i + 1];
        bool ok = true;
        if (key == "pool1")
            ok = parseU8(v, s.pool1);
        else if (key == "ctr")
            ok = parseSource(v, s.ctr);
        else if (key == "choice")
            ok = parseI32(v, s.choice);
        else if (key == "count")
            ok = parseI32(v, s.count);
        else if (key == "slider1")
            ok = parseFloatBits(v, s.slider1);
        else if (key == "slider2")
            ok = parseFloatBits(v, s.slider2);
        else if (key == "double1")
            ok = parseFloatBits(v, s.double1);
        else if (key == "double2")
            ok = parseFloatBits(v, s.double2);
        else if (key == "smooth")
            ok = parseU8(v, s.smooth);
        else if (key == "square")
            ok = parseU8(v, s.square);
        else if (key == "flip")
            ok = parseU8(v, s.flip);
        else if (key == "reserved0")
            ok = parseI32(v, s.reserved0);
        else if (key == "reserved1")
            ok = parseFloatBits(v, s.reserved1);
        else if (key == "reserved2")
            ok = parseFloatBits(v, s.reserved2);
        else if (key == "selected") {
            ok = parseI32(v, s.selected);
            // Marks this slot so that finishLayer keeps its own value instead of the layer's.
            layer.slotSelectedGiven[k] = true;
        } else {
            error = "unknown slot field \"" + key + "\"";
            return false;
        }
        if (!ok) {
            error = "bad value \"" + v + "\" for " + key;
            return false;
        }
    }
    return true;
}

bool finishLayer(PendingLayer& layer, std::string& error) {
    // A layer that never gave an effect line is also -1 here, since the record starts at -1.
    if (layer.record.effect == -1) {
        for (bool given : layer.slotGiven) {
            if (given) {
                // writeLayer would drop these slots, so the text is refused rather than silently
                // losing them.
                error = "layer has slots but no effect (\"effect none\" stores no slots)";
                return false;
            }
        }
        return true;
    }
    for (int k = 0; k < ParamBlock::kSlotCount; ++k) {
        if (!layer.slotSelectedGiven[k]) layer.record.slots[k].selected = layer.selected;
    }
    return true;
}

}  // namespace

bool compilePresetText(const std::string& text, int layers, const std::string& sourceName,
                       std::vector<unsigned char>& bytes, std::string& error) {
    std::vector<PendingLayer> parsed;
    std::vector<unsigned char> trailing;
    // Some editors begin a UTF-8 text with a byte-order mark; it is no part of the text.
    const bool byteOrderMark = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream in(byteOrderMark ? text.substr(3) : text);
    std::string line;
    int lineNumber = 0;
    // It returns false so that callers can write `return fail(...)`; the error reads
    // "<sourceName>:<line>: <message>".
    auto fail = [&](int at, const std::string& message) {
        error = sourceName + ":" + std::to_string(at) + ": " + message;
        return false;
    };
    // Called on each new "layer" and at the end of the text, so every layer is finished exactly
    // once. An error points at that layer's own line.
    auto finishLast = [&]() {
        if (parsed.empty()) return true;
        std::string message;
        if (!finishLayer(parsed.back(), message)) return fail(parsed.back().line, message);
        return true;
    };

    std::vector<std::string> w;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string message;
        if (!tokenize(line, w, message)) return fail(lineNumber, message);
        if (w.empty()) continue;
        const std::string& keyword = w[0];
        if (keyword == "layer") {
            if (!finishLast()) return false;
            // The optional number after "layer" is never parsed or checked; layers are numbered by
            // their order.
            if (w.size() > 2) return fail(lineNumber, "layer takes at most a number");
            parsed.push_back(freshLayer(lineNumber));
            continue;
        }
        // "trailing" lines may appear anywhere, even before the first layer. Their bytes are all
        // stored after the last record, in the order they appear.
        if (keyword == "trailing") {
            for (std::size_t i = 1; i < w.size(); ++i) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(w[i].c_str(), &end, 16);
                // Each word is one or two hex digits: "ff" is accepted, while "100" or "g" fails.
                if (w[i].empty() || w[i].size() > 2 || *end != '\0') {
                    return fail(lineNumber, "trailing takes hex bytes (00..ff)");
                }
                trailing.push_back(static_cast<unsigned char>(v));
            }
            continue;
        }
        // Every other keyword applies to the most recent "layer".
        if (parsed.empty()) return fail(lineNumber, "\"" + keyword + "\" outside a layer");
        PendingLayer& layer = parsed.back();
        if (keyword == "effect") {
            if (layer.effectGiven) return fail(lineNumber, "effect given twice in this layer");
            // Marked before the word count is checked; any error ends the compile, so the early
            // mark has no lasting effect.
            layer.effectGiven = true;
            if (w.size() != 2) return fail(lineNumber, "effect takes an index or none");
            if (w[1] == "none") {
                layer.record.effect = -1;
            } else if (!parseI32(w[1], layer.record.effect)) {
                return fail(lineNumber, "bad effect index \"" + w[1] + "\"");
            }
        } else if (keyword == "mute") {
            if (layer.muteGiven) return fail(lineNumber, "mute given twice in this layer");
            layer.muteGiven = true;
            if (w.size() != 2 || !parseU8(w[1], layer.record.mute)) {
                return fail(lineNumber, "mute takes 0 or 1 (a byte)");
            }
        } else if (keyword == "selected") {
            if (layer.selectedGiven) return fail(lineNumber, "selected given twice in this layer");
            layer.selectedGiven = true;
            if (w.size() != 2 || !parseI32(w[1], layer.selected)) {
                return fail(lineNumber, "selected takes a slot number or -1");
            }
        } else if (keyword == "slot") {
            if (!applySlot(layer, w, message)) return fail(lineNumber, message);
        } else {
            return fail(lineNumber, "unknown keyword \"" + keyword + "\"");
        }
    }
    if (!finishLast()) return false;
    // The count is checked against the file name's need, for example one layer for ".prs". The
    // error points at the last line of the text.
    if (layers >= 0 && static_cast<int>(parsed.size()) != layers) {
        return fail(lineNumber, "the text holds " + std::to_string(parsed.size()) +
                                    " layers; this file needs " + std::to_string(layers));
    }

    // `bytes` is changed only here, after every check has passed, so a failed compile leaves the
    // caller's vector untouched.
    bytes.clear();
    Writer out(bytes);
    for (const PendingLayer& layer : parsed) writeLayer(out, layer.record);
    // Trailing bytes go after all records, as dumpPresetText printed them.
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());
    return true;
}
