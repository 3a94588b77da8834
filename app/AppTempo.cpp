// The App's tempo: the clock the command line asks for, stepped each frame with the tap and
// quantise keys; the quantised cuts (layer-set loads and effect changes that wait for the beat);
// what the control window shows of it. Main thread.
#include <map>

#include "app/App.h"
#include "app/window/RenderWindow.h"
#include "engine/Layer.h"
#include "input/MidiInput.h"
#include "input/Tempo.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

void App::startTempo() {
    Tempo::Options o;
    o.kind = options.audioIn.empty() ? TempoSourceKind::Tap : TempoSourceKind::Audio;
    if (!options.tempoSource.empty()) parseTempoSource(options.tempoSource, o.kind);
    o.bpmGiven = options.bpm > 0;
    o.bpm = o.bpmGiven ? options.bpm : 120;
    o.repeatable = platform::fixedStep() > 0;
    tempo = new Tempo(o);
    const bool midiOpen =
        (midi[0] != nullptr && midi[0]->isOpen()) || (midi[1] != nullptr && midi[1]->isOpen());
    tempo->start(audio, !options.audioIn.empty(), midiOpen);
    engine.tempo = &tempo->state();
}

void App::stopTempo() {
    engine.tempo = nullptr;
    delete tempo;
    tempo = nullptr;
}

void App::stepTempo(int32_t t, bool keys) {
    if (tempo == nullptr) return;
    if (keys && window != nullptr) {
        if (window->takePressed(kTapKey)) tempo->tap(t);
        if (window->takePressed(kQuantiseKey)) cycleQuantise();
    }
    tempo->step(t);
}

void App::tapTempo() {
    if (tempo != nullptr) tempo->tap(static_cast<int32_t>(platform::ticks() - startTick));
}

void App::cycleQuantise() {
    setQuantise(cuts.mode() == Quantise::Off    ? Quantise::Beat
                : cuts.mode() == Quantise::Beat ? Quantise::Bar
                                                : Quantise::Off);
}

void App::setQuantise(Quantise q) {
    if (q == cuts.mode()) return;
    cuts.setMode(q);
    if (q == Quantise::Off) {
        pendingEffects.clear();
        platform::say("quantise off: loads and effect changes happen at once");
    } else {
        platform::say("quantise: loads and effect changes wait for the next %s", quantiseName(q));
    }
}

void App::runDueCuts() {
    if (tempo != nullptr) cuts.step(tempo->state());
}

void App::handleCurrentLayerKeys() {
    if (currentLayer < 0 || currentLayer >= 8 || layers[currentLayer] == nullptr) return;
    Layer* layer = layers[currentLayer];
    const int before = layer->effectIndex;
    layer->handleKeys();
    const int after = layer->effectIndex;
    if (after == before || cuts.mode() == Quantise::Off) return;
    // The effect shown stays until the beat. A second step while one waits goes on from where
    // the waiting one will land.
    int target = after;
    const auto waiting = pendingEffects.find(layer);
    const int n = layer->effectCount();
    if (waiting != pendingEffects.end() && waiting->second >= 0 && after >= 0 && before >= 0 &&
        n > 0) {
        target = ((waiting->second + after - before) % n + n) % n;
    }
    layer->effectIndex = before;
    pendingEffects[layer] = target;
    cuts.cue([this, layer, target] {
        layer->effectIndex = target;
        pendingEffects.erase(layer);
    });
}

TempoDisplay App::tempoDisplay() const {
    TempoDisplay d;
    d.quantise = quantiseName(cuts.mode());
    d.waitingCuts = cuts.waiting();
    if (tempo == nullptr) return d;
    const TempoState& s = tempo->state();
    d.source = tempoSourceName(tempo->kind());
    d.bpm = s.bpm;
    d.running = s.running;
    d.beat = s.beat;
    d.barPhase = s.barPhase;
    d.linkPeers = static_cast<int>(tempo->linkPeers());
    return d;
}
