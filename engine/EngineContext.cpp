// The global engine context and the construction-value stand-ins for absent devices.
// Main thread.
#include "engine/EngineContext.h"

#include <cstdio>

EngineContext* theEngine = nullptr;

namespace {

const AudioAnalyzerState kSilentAudio{};
// Each idle input is built with its own index, 0 or 1.
const MidiInputState kIdleMidi[2] = {MidiInputState(0), MidiInputState(1)};
const JoystickState kNoJoystick{};
const TabletState kIdleTablet{};
const TempoState kNoTempo{};
// engineContext() returns this while theEngine is null: every pointer null, so every accessor
// reads its construction value.
const EngineContext kEmptyContext{};

}  // namespace

const AudioAnalyzerState& EngineContext::audioState() const {
    return audio ? *audio : kSilentAudio;
}

const MidiInputState& EngineContext::midiState(int i) const {
    // Any index other than 1 reads input 0, so no index reaches past the two-element arrays.
    i = i == 1 ? 1 : 0;
    return midi[i] ? *midi[i] : kIdleMidi[i];
}

const JoystickState& EngineContext::joystickState() const {
    return joystick ? *joystick : kNoJoystick;
}

const TabletState& EngineContext::tabletState() const {
    return tablet ? *tablet : kIdleTablet;
}

const TempoState& EngineContext::tempoState() const {
    return tempo ? *tempo : kNoTempo;
}

const EngineContext& engineContext() {
    return theEngine ? *theEngine : kEmptyContext;
}

void EngineContext::say(const std::string& line) const {
    if (sayLine != nullptr) {
        sayLine(line);
    } else {
        // Adds the newline the line itself leaves out.
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
