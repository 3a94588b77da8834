// JSON commands and state for the web front end, over nlohmann::json (no exceptions escape: a
// parse or type error is a fault). Any thread.
#include "app/web/JsonCommands.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/ModSourceTable.h"

using nlohmann::json;

namespace {

// A member that must be a finite number; false with `fault` set when it is missing or not one.
bool numberOf(const json& j, const char* key, double& out, Fault& fault) {
    // Both integer and floating JSON numbers pass is_number and are read as double, so "value": 1
    // and "value": 1.0 are the same; a missing key, a string, a boolean or null is WrongType.
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) {
        fault = Fault::WrongType;
        return false;
    }
    out = it->get<double>();
    // Infinity and NaN are refused here, so every caller and every command built from this value
    // gets a finite number.
    if (!std::isfinite(out)) {
        fault = Fault::NotANumber;
        return false;
    }
    return true;
}

// A whole number member within int range (a float is cut toward zero).
bool intOf(const json& j, const char* key, int& out, Fault& fault) {
    double v = 0;
    if (!numberOf(j, key, v, fault)) return false;
    // The lowest int is left out too: the F-key commands count from 1 and take one off.
    if (v < -2147483647.0 || v > 2147483647.0) {
        fault = Fault::OutOfRange;
        return false;
    }
    // The cast truncates: 2.9 becomes 2 and -2.9 becomes -2.
    out = static_cast<int>(v);
    return true;
}

// Picks the command by the "cmd" string. Each branch chains its readers with &&, so `c` is
// assigned (through the comma expression) only when every member read succeeded, and `fault` keeps
// whatever the first failing reader set.
bool parseObject(const json& j, Command& c, Fault& fault) {
    const auto cmdIt = j.find("cmd");
    if (cmdIt == j.end() || !cmdIt->is_string()) {
        fault = Fault::WrongType;
        return false;
    }
    const std::string cmd = cmdIt->get<std::string>();
    int layer = 0, n = 0;
    double v = 0;
    // Turns the page's 1-based layer into the engine's 0-based one ("layer": 1 gives 0). Nothing
    // here checks the range: "layer": 0 gives -1, which is left to the checks at submit.
    auto needLayer = [&] { return intOf(j, "layer", layer, fault) && (layer -= 1, true); };
    if (cmd == "select") return needLayer() && (c = Command::selectLayer(layer), true);
    if (cmd == "copy") return needLayer() && (c = Command::copyLayer(layer), true);
    if (cmd == "paste") return needLayer() && (c = Command::pasteLayer(layer), true);
    if (cmd == "effect") {
        return needLayer() && intOf(j, "value", n, fault) && (c = Command::setEffect(layer, n), true);
    }
    if (cmd == "mute") {
        return needLayer() && numberOf(j, "value", v, fault) &&
               (c = Command::setMute(layer, v != 0), true);
    }
    if (cmd == "slot") {
        int slot = 0;
        if (!needLayer() || !intOf(j, "slot", slot, fault)) return false;
        const auto fieldIt = j.find("field");
        SlotField field;
        if (fieldIt == j.end() || !fieldIt->is_string()) {
            fault = Fault::WrongType;
            return false;
        }
        if (!slotFieldFromName(fieldIt->get<std::string>(), field)) {
            fault = Fault::UnknownAddress;
            return false;
        }
        const auto valueIt = j.find("value");
        // For the Ctr field only, the value may be a source name: "none" or "" gives -1, and any
        // other name is looked up, with an unknown name (negative index) refused as OutOfRange.
        // Other fields, or a numeric Ctr value, go through numberOf, so a string value there is
        // WrongType.
        if (field == SlotField::Ctr && valueIt != j.end() && valueIt->is_string()) {
            const std::string name = valueIt->get<std::string>();
            v = name == "none" || name.empty() ? -1 : ModSourceTable::sourceIndex(name);
            if (v < 0 && !(name == "none" || name.empty())) {
                fault = Fault::OutOfRange;
                return false;
            }
        } else if (!numberOf(j, "value", v, fault)) {
            return false;
        }
        c = Command::setSlotField(layer, slot, field, v);
        return true;
    }
    if (cmd == "side") {
        const auto it = j.find("value");
        if (it != j.end() && it->is_string()) {
            const std::string s = it->get<std::string>();
            // "left" gives 0 and "right" gives 1; any other string gives -1 without a fault, and a
            // number is passed through unchanged.
            n = s == "left" ? 0 : s == "right" ? 1 : -1;
        } else if (!intOf(j, "value", n, fault)) {
            return false;
        }
        c = Command::chooseSide(n);
        return true;
    }
    // Bank and set are passed through as given, with no shift from 1-based numbering.
    if (cmd == "bank") return intOf(j, "value", n, fault) && (c = Command::chooseBank(n), true);
    if (cmd == "set") return intOf(j, "value", n, fault) && (c = Command::chooseSet(n), true);
    // Presets count from 1 on the page: "value": 1 loads preset index 0. The same shift applies to
    // save.
    if (cmd == "load") return intOf(j, "value", n, fault) && (c = Command::loadPreset(n - 1), true);
    if (cmd == "save") return intOf(j, "value", n, fault) && (c = Command::savePreset(n - 1), true);
    if (cmd == "undo") return (c = Command::undo(), true);
    if (cmd == "record") return numberOf(j, "value", v, fault) && (c = Command::record(v != 0), true);
    if (cmd == "play") return numberOf(j, "value", v, fault) && (c = Command::play(v != 0), true);
    if (cmd == "gain") return numberOf(j, "value", v, fault) && (c = Command::setGain(v), true);
    if (cmd == "quantise") {
        return intOf(j, "value", n, fault) && (c = Command::setQuantise(n), true);
    }
    if (cmd == "tap") return (c = Command::tapTempo(), true);
    // Reached only when no branch matched the "cmd" string.
    fault = Fault::UnknownAddress;
    return false;
}

}  // namespace

bool parseJsonCommand(std::string_view text, Command& command, Fault& fault) {
    // Malformed is set first, so the size and parse failures below need not set it themselves.
    fault = Fault::Malformed;
    // The size check comes before parsing, so oversized text is never handed to the parser.
    if (text.size() > kMaxJsonCommand) return false;
    // No exceptions: a parse error gives a discarded value; depth is bounded by the size limit.
    const json j = json::parse(text.begin(), text.end(), nullptr, false);
    // Valid JSON that is not an object, such as an array or a bare number, is Malformed as well.
    if (j.is_discarded() || !j.is_object()) return false;
    return parseObject(j, command, fault);
}

// Builds the whole state in one object. Layer, preset and currentLayer are written 1-based,
// matching what parseJsonCommand expects back.
std::string stateJson(const RemoteState& s) {
    json layers = json::array();
    // Reads exactly the first eight layers and the first eight preset flags of the state.
    for (int i = 0; i < 8; ++i) {
        const LayerState& l = s.layers[i];
        json slots = json::array();
        for (const SlotState& k : l.slots) {
            slots.push_back({{"name", k.name},
                             {"pool1", k.pool1},
                             {"ctr", k.ctr},
                             {"source", ModSourceTable::sourceName(k.ctr)},
                             {"choice", k.choice},
                             {"count", k.count},
                             {"slider1", k.slider1},
                             {"slider2", k.slider2},
                             {"value", k.value},
                             {"smooth", k.smooth},
                             {"square", k.square},
                             {"flip", k.flip}});
        }
        layers.push_back({{"layer", i + 1},
                          {"effect", l.effect},
                          {"name", l.name},
                          {"mute", l.mute},
                          {"slots", std::move(slots)}});
    }
    json presets = json::array();
    for (int f = 0; f < 8; ++f) {
        // "shown" is true only for the preset whose 0-based index equals lastLoaded.
        presets.push_back({{"preset", f + 1},
                           {"exists", s.presetExists[f]},
                           {"shown", s.lastLoaded == f}});
    }
    // side 0 is "left" and any other value is "right"; quantise 1 is "beat", 2 is "bar", and
    // anything else is "off".
    json out = {
        {"frame", s.frame},
        {"layers", std::move(layers)},
        {"currentLayer", s.currentLayer + 1},
        {"side", s.side == 0 ? "left" : "right"},
        {"bank", s.bank},
        {"set", s.set},
        {"presets", std::move(presets)},
        {"recording", s.recording},
        {"playing", s.playing},
        {"canRecord", s.canRecord},
        {"gain", s.gain},
        {"tempo",
         {{"source", s.tempoSource},
          {"bpm", s.bpm},
          {"beat", s.beat},
          {"quantise", s.quantise == 1 ? "beat" : s.quantise == 2 ? "bar" : "off"}}},
        {"levels", {{"bass", s.bass}, {"snare", s.snare}, {"total", s.total}, {"bands", s.bands}}},
        {"effects", s.effectNames ? *s.effectNames : std::vector<std::string>{}},
    };
    // Non-finite numbers would make invalid JSON: dump writes them as null.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}
