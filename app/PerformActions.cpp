// The performance mode's actions, one function each: what its keys do to the layers, the preset
// library, the MIDI inputs, the input gain, the overlay and the take recorder. The loop's key
// handling and the remote front ends both call these (main thread).
#include <string>
#include <utility>

#include "app/App.h"
#include "app/DemoRecorder.h"
#include "app/window/ControlWindow.h"
#include "app/window/RenderWindow.h"
#include "engine/Layer.h"
#include "input/AudioAnalyzer.h"
#include "input/MidiInput.h"
#include "io/FileWrite.h"
#include "platform/Messages.h"

namespace {
bool validLayer(int index) { return index >= 0 && index < 8; }
bool validPreset(int f) { return f >= 0 && f < 8; }
const char* sideName(int side) { return side == 0 ? "left" : "right"; }
}  // namespace

void App::selectLayer(int index) {
    if (validLayer(index)) currentLayer = index;
}

void App::toggleLayerMute(int index) {
    if (validLayer(index) && layers[index] != nullptr) layers[index]->toggleMute();
}

void App::swapLayers(int a, int b) {
    if (!validLayer(a) || !validLayer(b) || a == b) return;
    std::swap(layers[a], layers[b]);
    if (a / 4 != b / 4) {
        // Each side now shows a layer of the other: neither is a stored set any more.
        presets.forgetShownSet(0);
        presets.forgetShownSet(1);
    }
}

void App::selectBank(int bank) {
    if (bank >= 0 && bank <= 9) currentBank = bank;
}

void App::selectSet(int set) {
    if (set >= 0 && set <= 9) currentSet = set;
}

void App::loadSet(int f) {
    if (!validPreset(f)) return;
    // With quantise on, the load waits for the beat, on the side current at the press. A missing
    // preset loads nothing and says so; the lit label (the preset library's shown set) stays
    // with the set that is on screen.
    const int side = currentLayer / 4;
    cuts.cue([this, side, f] {
        if (presets.loadSide(side, f)) {
            platform::say("loaded bank %d set %d F%d into the %s side", currentBank, currentSet,
                          f + 1, sideName(side));
        } else {
            const std::string path = presets.presetPath(side, currentBank, currentSet, f);
            platform::say("F%d: no preset here (%s: %s)", f + 1, path.c_str(),
                          readProblem(path).c_str());
        }
    });
}

void App::saveSet(int f) {
    if (!validPreset(f)) return;
    const int side = currentLayer / 4;
    // A full or read-only presets folder: one line, the previous file stays and the performance
    // goes on.
    if (presets.saveSide(side, f)) {
        platform::say("saved bank %d set %d F%d (the %s side)", currentBank, currentSet, f + 1,
                      sideName(side));
    } else {
        platform::say("cannot write %s: the preset is not saved (%s)",
                      presets.presetPath(side, currentBank, currentSet, f).c_str(),
                      writeProblem().c_str());
    }
    lastSaved = {currentBank, currentSet, f};
    if (controlWindow) controlWindow->presetSaved(f);
}

void App::undoSet() {
    // The undo slot goes back into the side whose load it holds, whichever side is current.
    if (presets.undoSide(currentLayer / 4)) {
        platform::say("undo: the layers the last load replaced are back");
    } else {
        platform::say("undo: nothing to undo");
    }
}

void App::stepMidiDevice(int input) {
    if ((input != 0 && input != 1) || midi[input] == nullptr) return;
    MidiInput& in = *midi[input];
    in.open(in.device + 1);
    // No device to step to (or it would not open): said once; what fed the input before (a
    // device or the MIDI file) goes on feeding it.
    if (!in.lastError.empty()) {
        const std::string keeps =
            in.isOpen() ? "keeps \"" + in.deviceName + "\"" : std::string("it stays closed");
        platform::say("MIDI input %d: %s; %s", input + 1, in.lastError.c_str(), keeps.c_str());
    }
}

void App::stepMainSourceMode() {
    mainSourceMode += 1;
    if (mainSourceMode > 7) mainSourceMode = 0;
}

void App::toggleOverlay() { debugOn = !debugOn; }

void App::toggleHelp() { helpOn = !helpOn; }

void App::quit() {
    if (window != nullptr) window->quitRequested = 1;
}

void App::setInputGain(double gain) {
    if (audio == nullptr) return;
    // Also catches a gain of 0 (or NaN).
    audio->gain = gain >= 0.0001 ? gain : 0.0001;
}

void App::nudgeInputGain(double direction, int32_t dt) {
    if (audio == nullptr) return;
    setInputGain(audio->gain + direction * dt * (audio->gain + 0.1) * 0.001);
}

void App::calibrateInputGain() {
    if (audio == nullptr) return;
    double peak = audio->peakDeviation;
    audio->peakDeviation = 0;
    if (peak < 0.001) peak = 0.001;
    setInputGain(64.0 / (peak / audio->gain));
}

bool App::toggleRecording() {
    return transport != nullptr && transport->toggleRecording(loopElapsedMs);
}

bool App::togglePlayback() {
    if (transport == nullptr || !transport->togglePlayback(loopElapsedMs)) return false;
    // A take sets every layer as it goes: no side shows a stored set any more.
    presets.forgetShownSet(0);
    presets.forgetShownSet(1);
    return true;
}
