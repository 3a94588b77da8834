// The command table (one short function per command, each calling the App operation its keys
// call), the state capture and the frame hook of the remote control. Main thread.
#include "app/command/RemoteControl.h"

#include <chrono>
#include <filesystem>
#include <cmath>

#include "app/App.h"
#include "app/DemoRecorder.h"
#include "app/osc/OscServer.h"
#include "app/window/RenderWindow.h"
#include "app/web/WebServer.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "input/AudioAnalyzer.h"
#include "input/MidiInput.h"
#include "io/UserFolder.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace {

// refused and failed take string literals, as CommandResult's why requires a static text.
constexpr CommandResult kDone{};
constexpr CommandResult refused(const char* why) { return {CommandStatus::Refused, why}; }
constexpr CommandResult failed(const char* why) { return {CommandStatus::Failed, why}; }

// Any index outside 0..7 gives null, so callers handle a bad layer like an empty one.
Layer* layerAt(App& app, int i) { return i >= 0 && i < 8 ? app.layers[i] : nullptr; }

CommandResult setSlotField(App& app, const Command& c) {
    Layer* layer = layerAt(app, c.layer);
    ParamBlock* block = layer ? layer->currentBlock() : nullptr;
    // The slot is checked again here against ParamBlock::kSlotCount before it indexes slots.
    if (block == nullptr || c.slot < 0 || c.slot >= ParamBlock::kSlotCount) {
        return refused("no effect on the layer");
    }
    ParamSlot& s = block->slots[c.slot];
    // admitCommand has already truncated and clamped every whole-number field, so this cast is
    // exact for them; the slider cases ignore it.
    const int whole = static_cast<int>(c.value);
    switch (c.field) {
        case SlotField::Slider1: s.slider1 = c.value; break;
        case SlotField::Slider2: s.slider2 = c.value; break;
        case SlotField::Choice: s.choice = whole; break;
        case SlotField::Count: s.count = whole; break;
        case SlotField::Ctr: s.ctr = whole; break;
        // pool1 takes 0 or 1 and the other switches a bool; a value of 1 sets them, 0 clears them.
        case SlotField::Pool1: s.pool1 = whole != 0 ? 1 : 0; break;
        case SlotField::Smooth: s.smooth = whole != 0; break;
        case SlotField::Square: s.square = whole != 0; break;
        case SlotField::Flip: s.flipOnTrigger = whole != 0; break;
    }
    return kDone;
}

}  // namespace

CommandResult applyCommand(App& app, const Command& c) {
    // Runs on the main thread on commands admitCommand already passed; each case calls the App
    // operation its key calls and refuses only what the current App state rules out.
    switch (c.kind) {
        case CommandKind::SelectLayer:
            app.selectLayer(c.layer);
            return kDone;
        case CommandKind::SetEffect: {
            Layer* layer = layerAt(app, c.layer);
            // -1 clears the effect without asking the layer; any other number must be one the
            // layer itself accepts, since admitCommand checked only the published effect count.
            if (layer == nullptr || (c.number != -1 && !layer->validEffect(c.number))) {
                return refused("no such effect");
            }
            layer->effectIndex = c.number;
            return kDone;
        }
        case CommandKind::SetMute: {
            Layer* layer = layerAt(app, c.layer);
            if (layer == nullptr) return refused("no such layer");
            // Toggles only when the layer's mute differs from the wanted one, so sending the same
            // mute twice leaves it set rather than flipping it back.
            if (layer->mute != (c.number != 0)) app.toggleLayerMute(c.layer);
            return kDone;
        }
        case CommandKind::SetSlotField:
            return setSlotField(app, c);
        case CommandKind::ChooseSide:
            // Keeps the layer's position within its side of four and moves it to the chosen side;
            // e.g. current layer 6 with side 0 selects layer 2, and layer 1 with side 1 selects
            // layer 5.
            app.selectLayer(c.number * 4 + app.currentLayer % 4);
            return kDone;
        case CommandKind::ChooseBank:
            app.selectBank(c.number);
            return kDone;
        case CommandKind::ChooseSet:
            app.selectSet(c.number);
            return kDone;
        case CommandKind::LoadPreset:
            app.loadSet(c.number);
            return kDone;
        case CommandKind::SavePreset:
            app.saveSet(c.number);
            return kDone;
        case CommandKind::Undo:
            app.undoSet();
            return kDone;
        case CommandKind::CopyLayer:
        case CommandKind::PasteLayer: {
            // What Ctrl+C and Ctrl+V do on the layer (its key handling calls the same).
            Layer* layer = layerAt(app, c.layer);
            if (layer == nullptr) return refused("no such layer");
            if (c.kind == CommandKind::CopyLayer) {
                // A false from saveClipboard is reported as a write failure, a false from
                // loadClipboard as an empty clipboard.
                return saveClipboard(*layer) ? kDone : failed("the clipboard cannot be written");
            }
            return loadClipboard(*layer) ? kDone : failed("the clipboard is empty");
        }
        case CommandKind::Record:
        case CommandKind::Play: {
            // F9 and F11 toggle; a remote says which state it wants.
            if (app.transport == nullptr) return refused("no take recorder outside --perform");
            const DemoTransport::State want = c.kind == CommandKind::Record
                                                  ? DemoTransport::State::Recording
                                                  : DemoTransport::State::Playing;
            // Example: Play with 1 while already Playing finds on true and returns Done without
            // toggling; Record with 0 while Playing finds on false and also returns Done, leaving
            // playback running.
            const bool on = app.transport->state() == want;
            if (on == (c.number != 0)) return kDone;
            const bool done =
                c.kind == CommandKind::Record ? app.toggleRecording() : app.togglePlayback();
            return done ? kDone : failed("no take to play, or it could not be saved");
        }
        case CommandKind::SetGain:
            if (app.audio == nullptr) return refused("no audio input");
            app.setInputGain(c.value);
            return kDone;
        case CommandKind::StepMidiDevice:
            // number & 1 keeps the array index at 0 or 1, matching admitCommand's range.
            if (app.midi[c.number & 1] == nullptr) return refused("no MIDI input");
            app.stepMidiDevice(c.number & 1);
            return kDone;
        case CommandKind::MidiMessage:
            if (app.midi[c.number & 1] == nullptr) return refused("no MIDI input");
            // The packed word is handed to the input as a short message, as one from its device
            // would be.
            app.midi[c.number & 1]->handleShortMessage(c.message);
            return kDone;
        case CommandKind::SetQuantise:
            if (app.tempo == nullptr) return refused("no tempo clock");
            // admitCommand limits number to 0..2 before this cast.
            app.setQuantise(static_cast<Quantise>(c.number));
            return kDone;
        case CommandKind::TapTempo:
            if (app.tempo == nullptr) return refused("no tempo clock");
            app.tapTempo();
            return kDone;
    }
    // Reached only for a kind outside the enum.
    return refused("unknown command");
}

// Builds a fresh snapshot on each call; names is shared by every snapshot through the shared_ptr
// rather than rebuilt each frame.
std::shared_ptr<RemoteState> captureState(App& app,
                                          std::shared_ptr<const std::vector<std::string>> names) {
    auto state = std::make_shared<RemoteState>();
    state->effectNames = std::move(names);
    for (int i = 0; i < 8; ++i) {
        Layer* layer = app.layers[i];
        LayerState& ls = state->layers[i];
        // A missing layer keeps LayerState's defaults; a layer with no current block reports only
        // its mute.
        if (layer == nullptr) continue;
        ls.mute = layer->mute;
        ParamBlock* block = layer->currentBlock();
        if (block == nullptr) continue;
        ls.effect = layer->effectIndex;
        ls.name = block->effectName;
        for (int k = 0; k < ParamBlock::kSlotCount; ++k) {
            const ParamSlot& s = block->slots[k];
            SlotState& out = ls.slots[k];
            out.name = s.name;
            out.pool1 = s.pool1;
            out.ctr = s.ctr;
            out.choice = s.choice;
            out.count = s.count;
            out.slider1 = s.slider1;
            out.slider2 = s.slider2;
            out.value = s.value();
            out.smooth = s.smooth;
            out.square = s.square;
            out.flip = s.flipOnTrigger;
        }
    }
    state->currentLayer = app.currentLayer;
    // Layers 0..3 are side 0 and 4..7 side 1, matching ChooseSide's arithmetic.
    state->side = app.currentLayer / 4;
    state->bank = app.currentBank;
    state->set = app.currentSet;
    auto shown = [&](const App::PresetChoice& p) {
        // -1 when the remembered preset belongs to another bank or set, so nothing is lit for it.
        return p.bank == app.currentBank && p.set == app.currentSet ? p.f : -1;
    };
    for (int f = 0; f < 8; ++f) {
        // The error_code overload does not throw; a path that cannot be checked counts as missing.
        std::error_code error;
        state->presetExists[f] = std::filesystem::exists(
            savedWorkReadPath(
                PresetLibrary::presetPath(state->side, app.currentBank, app.currentSet, f)),
            error);
    }
    // The lit preset is the set on screen on the current side, as the control window lights it.
    state->lastLoaded = app.presets.shownPreset(state->side);
    state->lastSaved = shown(app.lastSaved);
    if (app.transport != nullptr) {
        state->canRecord = true;
        state->recording = app.transport->state() == DemoTransport::State::Recording;
        state->playing = app.transport->state() == DemoTransport::State::Playing;
    }
    if (app.tempo != nullptr) {
        const TempoDisplay tempo = app.tempoDisplay();
        state->tempoSource = tempo.source;
        state->bpm = tempo.bpm;
        // Pages are told at most 20 times a second: a beat stays lit for 120 ms so none is
        // missed.
        static uint32_t lastBeatTick = 0;
        const uint32_t now = platform::ticks();
        if (tempo.beat) lastBeatTick = now;
        // lastBeatTick is static, shared by every call, and 0 means no beat seen yet. Example: a
        // beat at tick 1000 stays lit in captures at ticks 1000..1119 and is off from 1120; the
        // unsigned difference stays right across a wrap of the tick count.
        state->beat = lastBeatTick != 0 && now - lastBeatTick < 120;
        state->quantise = static_cast<int>(app.cuts.mode());
    }
    if (app.audio != nullptr) {
        const AudioAnalyzer& a = *app.audio;
        state->gain = a.gain;
        state->bass = static_cast<float>(a.bass);
        state->snare = static_cast<float>(a.snare);
        state->total = static_cast<float>(a.total);
        state->bands = a.bandLevels();
    }
    for (int m = 0; m < 2; ++m) {
        const MidiInput* in = app.midi[m];
        if (in == nullptr) continue;
        for (int n = 0; n < 128; ++n) state->notes[m][n] = in->current[n];
        auto& cc = state->controllers[m];
        // Each value is divided by 127, so 127 gives 1.0.
        cc[1] = in->modWheel / 127.0f;
        cc[7] = in->volume / 127.0f;
        cc[11] = in->expression / 127.0f;
        for (int k = 0; k < MidiInputState::kKnobCount; ++k) {
            const int controller = MidiInput::knobController(k);
            // A controller number outside 0..127 would index past cc, so such knobs are skipped.
            if (controller < 0 || controller > 127) continue;
            const float v = in->knobs[k];
            // Bipolar knobs go through (v + 2) / 4: -2 gives 0, 0 gives 0.5, 2 gives 1; other
            // knobs are stored as they are.
            cc[controller] = MidiInput::knobBipolar(k) ? (v + 2.0f) / 4.0f : v;
        }
    }
    return state;
}

// Effect names are collected once; a registry entry with no effect uses its instance name, so
// names stays index-aligned with the registry. Publishing at once gives the front ends names and a
// state before the first frame.
RemoteControl::RemoteControl(App& app) : app_(app) {
    // The registry the layers were built with (the App's, or a test's engine context).
    const EffectRegistry* registry =
        app.registry != nullptr ? app.registry : engineContext().registry;
    auto names = std::make_shared<std::vector<std::string>>();
    if (registry != nullptr) {
        for (int i = 0; i < registry->count; ++i) {
            const Effect* e = registry->entries[i];
            names->push_back(e != nullptr ? e->name() : registry->instanceNames[i]);
        }
    }
    effectNames_ = std::move(names);
    hub.publish(captureState(app_, effectNames_));
}

RemoteControl::~RemoteControl() {
    // Both servers are stopped in the destructor body, before any member is destroyed.
    if (web_) web_->stop();
    if (osc_) osc_->stop();
}

bool RemoteControl::startOsc(const std::string& address, int port) {
    osc_ = std::make_unique<OscServer>(hub);
    std::string error;
    if (!osc_->start(address, port, error)) {
        platform::say("%s: OSC control is off", error.c_str());
        // A failed start leaves osc_ null, which the destructor checks.
        osc_.reset();
        return false;
    }
    // When pairing is needed the token is printed, so the user can pair a sender on another
    // machine.
    if (osc_->needsToken()) {
        platform::say("OSC control on %s port %d; a sender on another machine first sends "
                      "/tork/pair with the string %s",
                      address.c_str(), osc_->port(), osc_->token().c_str());
    } else {
        platform::say("OSC control on %s port %d", address.c_str(), osc_->port());
    }
    return true;
}

bool RemoteControl::startWeb(const std::string& address, int port, bool requireToken) {
    web_ = std::make_unique<WebServer>(hub, "web");
    std::string error;
    if (!web_->start(address, port, error, requireToken)) {
        platform::say("%s: the web control surface is off", error.c_str());
        // A failed start leaves web_ null, which frameDrawn and the destructor check.
        web_.reset();
        return false;
    }
    platform::say("web control surface: %s", web_->url().c_str());
    return true;
}

void RemoteControl::frameDrawn() {
    // Does nothing unless a web server exists, a page wants the preview and there is a window to
    // read.
    if (!web_ || !web_->previewWanted() || app_.window == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    // Throttles readbacks to at most one per kPreviewIntervalMs.
    if (now - lastPreview_ < std::chrono::milliseconds(WebServer::kPreviewIntervalMs)) return;
    lastPreview_ = now;
    int w = 0, h = 0;
    std::string rgba;
    if (!app_.window->readBackBuffer(w, h, rgba)) return;
    // Half size, each pixel the mean of four: small enough for a phone, cheap to encode.
    const int pw = w / 2, ph = h / 2;
    std::vector<uint8_t> rgb(static_cast<size_t>(pw) * ph * 3);
    const auto at = [&](int x, int y, int c) {
        return static_cast<uint8_t>(rgba[(static_cast<size_t>(y) * w + x) * 4 + c]);
    };
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Four 8-bit samples sum to at most 1020, so sum / 4 fits a byte.
                const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
                rgb[(static_cast<size_t>(y) * pw + x) * 3 + c] = static_cast<uint8_t>(sum / 4);
            }
        }
    }
    web_->setPreviewFrame(pw, ph, std::move(rgb));
}

void RemoteControl::beginFrame() {
    // pending_ is reused across frames; clearing it first keeps last frame's commands from being
    // applied again.
    pending_.clear();
    hub.drain(pending_);
    // applied_ counts every drained command, refused ones included.
    applied_ += pending_.size();
    for (const Command& c : pending_) {
        const CommandResult r = applyCommand(app_, c);
        // Each refusal or failure is counted under Fault::Refused and logged with the kind's
        // number and its static reason.
        if (!r.ok()) {
            hub.count(Fault::Refused);
            platform::log("remote command %d refused: %s", static_cast<int>(c.kind), r.why);
        }
    }
    // Capturing after the commands run means the published state already shows their effects;
    // frames_ is incremented before it is stored, so each published state carries a new number.
    auto state = captureState(app_, effectNames_);
    state->frame = ++frames_;
    hub.publish(std::move(state));
    // Fault lines are reported last, after this frame's refusals have been counted.
    hub.reportFaults(std::chrono::steady_clock::now());
}
