// Everything the engine reads from the rest of the application, in one place: the App fills an
// EngineContext in its init and points `theEngine` at it; tests set up their own. Main thread.
// Null pointers are allowed: a missing device reads its construction values, a missing key
// table reads as no key held, missing passes skip every toggle pass.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/InputState.h"
#include "engine/KeyTables.h"

class ModSourceTable;
class EffectRegistry;
class LayerPasses;

struct EngineContext {
    KeyTables* keys = nullptr;           // the render window's key tables
    ModSourceTable* sources = nullptr;   // the modulation sources
    EffectRegistry* registry = nullptr;  // the effects a layer can show
    LayerPasses* passes = nullptr;       // the screen passes; null skips every toggle pass
    const AudioAnalyzerState* audio = nullptr;
    const MidiInputState* midi[2] = {nullptr, nullptr};
    const JoystickState* joystick = nullptr;
    const TabletState* tablet = nullptr;  // the render window's tablet and remote fields
    const TempoState* tempo = nullptr;    // the tempo clock of this frame
    const int* mainSourceMode = nullptr;  // the App's field; null reads as 5
    uint32_t (*tickCount)() = nullptr;    // millisecond tick count for the sines; null reads 0
    int (*random)() = std::rand;          // random integers for "rand1" and "rand2"
    // Milliseconds the frame loop's last frame took: the arrow keys' slot editing steps by it
    // (a block's own deltaMs spans the time since its effect was last shown).
    double frameMs = 0;
    // Where the engine's lines for the user go (the application's message function); null
    // prints them on standard error.
    void (*sayLine)(const std::string& line) = nullptr;

    // Accessors that stand in the construction values for missing devices.
    const AudioAnalyzerState& audioState() const;
    const MidiInputState& midiState(int i) const;
    const JoystickState& joystickState() const;
    const TabletState& tabletState() const;
    const TempoState& tempoState() const;
    int mainMode() const { return mainSourceMode ? *mainSourceMode : 5; }
    uint32_t ticks() const { return tickCount ? tickCount() : 0; }
    int nextRandom() const { return random ? random() : 0; }
    bool keyDown(int vk) const { return keys && keys->keyDown[vk & 0xFF] != 0; }
    bool takePressed(int vk) const { return keys && keys->takePressed(vk); }
    // One line for the user (no trailing newline).
    void say(const std::string& line) const;
};

// Set by the App (and by tests). May be null: the engine then behaves as with an empty context.
extern EngineContext* theEngine;

// The context in use: *theEngine, or an empty one while none is set.
const EngineContext& engineContext();
