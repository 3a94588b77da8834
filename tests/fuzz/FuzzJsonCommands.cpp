// Fuzz target: any bytes as a WebSocket message of the web control surface. Parsing never
// crashes; a parsed command that the command layer admits lies within its ranges; the state of
// any admitted command serialises to JSON that parses again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command/Command.h"
#include "app/command/RemoteState.h"
#include "app/web/JsonCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Command command;
    Fault fault;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseJsonCommand(text, command, fault)) return 0;
    if (!admitCommand(command, 3, fault)) return 0;
    if (command.layer < 0 || command.layer > 7 || !std::isfinite(command.value)) std::abort();
    if (command.kind == CommandKind::SetSlotField && (command.slot < 0 || command.slot > 19)) {
        std::abort();
    }
    RemoteState state;
    state.layers[0].slots[0].slider1 = command.value;
    state.layers[0].name = std::string(text.substr(0, 64));  // any bytes, even invalid UTF-8
    const std::string json = stateJson(state);
    if (nlohmann::json::parse(json, nullptr, false).is_discarded()) std::abort();
    return 0;
}
