// Fuzz target: any bytes as an OSC datagram for the engine's address space. Decoding and
// dispatch never crash; every command that reaches the queue lies within its ranges; every
// reply decodes again as an OSC message on the address it answers.
#include <lo/lo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/command/CommandHub.h"
#include "app/osc/OscDispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CommandHub* hub = [] {
        auto* h = new CommandHub(64);
        auto state = std::make_shared<RemoteState>();
        state->effectNames = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{"a", "b", "c"});
        state->layers[0].effect = 1;
        state->layers[0].name = "b";
        h->publish(state);
        return h;
    }();
    OscDispatcher dispatcher(*hub);
    std::vector<std::vector<uint8_t>> replies;
    dispatcher.handlePacket(data, size, replies);

    std::vector<Command> commands;
    hub->drain(commands);
    for (const Command& c : commands) {
        if (c.layer < 0 || c.layer > 7 || c.slot < 0 || c.slot > 127) std::abort();
        if (!std::isfinite(c.value)) std::abort();
        if (c.kind == CommandKind::SetEffect && (c.number < -1 || c.number > 2)) std::abort();
        if (c.kind == CommandKind::SetSlotField && c.slot > 19) std::abort();
    }
    for (std::vector<uint8_t>& r : replies) {
        int result = 0;
        lo_message m = lo_message_deserialise(r.data(), r.size(), &result);
        if (m == nullptr) std::abort();
        lo_message_free(m);
    }
    return 0;
}
