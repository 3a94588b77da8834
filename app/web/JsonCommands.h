// The web front end's JSON: commands as the page sends them over its WebSocket (one object per
// message, {"cmd": "slot", "layer": 1, "slot": 12, "field": "slider1", "value": 0.5}), and the
// published state as the page and GET /api/state read it. Pure; the web server's threads.
#pragma once
#include <string>
#include <string_view>

#include "app/command/Command.h"
#include "app/command/RemoteState.h"

// The largest command message taken; longer ones are refused unparsed.
constexpr size_t kMaxJsonCommand = 4096;

// Parses one command. Layers and presets count from 1 as on the keys, slots from 0. False with
// `fault` set (Malformed, UnknownAddress for an unknown "cmd", WrongType, OutOfRange, NotANumber)
// when the text is not a command; range checks of the command layer still follow at submit.
bool parseJsonCommand(std::string_view text, Command& command, Fault& fault);

// The state as JSON text: layers (effect, name, mute, slots with their fields and names), side,
// bank, set, the preset grid, takes, gain, levels and the effect names.
std::string stateJson(const RemoteState& state);
