// The performance mode's actions, one function each: what its keys do to the layers, the preset
// library, the MIDI inputs, the input gain, the overlay and the take recorder. The loop's key
// handling and the remote front ends both call these (main thread).
#include <cstdio>
#include <utility>

#include "app/App.h"
#include "app/DemoRecorder.h"
#include "app/window/ControlWindow.h"
#include "app/window/RenderWindow.h"
#include "engine/Layer.h"
#include "input/AudioAnalyzer.h"
#include "input/MidiInput.h"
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
    if (validLayer(a) && validLayer(b) && a != b) std::swap(layers[a], layers[b]);
}

void App::selectBank(int bank) {
    if (bank >= 0 && bank <= 9) currentBank = bank;
}

void App::selectSet(int set) {
    if (set >= 0 && set <= 9) currentSet = set;
}

void App::loadSet(int f) {
    if (!validPreset(f)) return;
    const int side = currentLayer / 4;
    if (presets.loadSide(side, f)) {
        platform::say("loaded bank %d set %d F%d into the %s side", currentBank, currentSet, f + 1,
                      sideName(side));
    } else {
        platform::say("F%d: no preset here (%s)", f + 1,
                      presets.presetPath(side, currentBank, currentSet, f).c_str());
    }
    if (controlWindow) controlWindow->presetLoaded(f);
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
        platform::say("cannot write %s: the preset is not saved",
                      presets.presetPath(side, currentBank, currentSet, f).c_str());
    }
    if (controlWindow) controlWindow->presetSaved(f);
}

void App::undoSet() {
    const int side = currentLayer / 4;
    if (presets.undoSide(side)) {
        platform::say("undo: the %s side is back as before the last load", sideName(side));
    } else {
        platform::say("undo: nothing to undo");
    }
}

void App::stepMidiDevice(int input) {
    if ((input == 0 || input == 1) && midi[input] != nullptr) {
        midi[input]->open(midi[input]->device + 1);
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
    return transport != nullptr && transport->togglePlayback(loopElapsedMs);
}
