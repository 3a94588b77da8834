// The performance mode's frame loop (main thread): like the show loop without its timeline; the
// keyboard selects and edits layers, loads and saves layer sets, steps the MIDI devices, sets the
// input gain, switches the control window's overlay and records or plays the layer states.
// The devices are those of the start-up (the live-input options choose capture and MIDI); the
// loop polls the joystick and steps the MIDI inputs on Ctrl+Space and Shift+Space.
#include <chrono>
#include <cstdio>

#include "app/App.h"
#include "app/DemoRecorder.h"
#include "app/command/RemoteControl.h"
#include "app/window/ControlPages.h"
#include "app/window/ControlWindow.h"
#include "app/window/RenderWindow.h"
#include "engine/Layer.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "input/AudioAnalyzer.h"
#include "input/Joystick.h"
#include "input/MidiInput.h"
#include "input/VideoCapture.h"
#include "io/UserFolder.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace {

// Keys of the layer-state recorder; no other key handling reads them.
constexpr int kRecordKey = VK_F1 + 8;  // F9: start recording / stop and save
constexpr int kPlayKey = VK_F1 + 10;   // F11: play "demodata.prd" / stop playing

}  // namespace

void App::handleLoopKeys(int32_t dt) {
    KeyTables& keys = *window;
    auto held = [&](int vk) { return keys.keyDown[vk] != 0; };
    auto pressed = [&](int vk) { return keys.keyPressed[vk] != 0; };

    if (pressed(VK_TAB)) stepMainSourceMode();

    if (held(VK_CONTROL) && keys.takePressed(VK_SPACE)) stepMidiDevice(0);
    if (held(VK_SHIFT) && keys.takePressed(VK_SPACE)) stepMidiDevice(1);

    // Holding one digit and pressing another swaps the two layers.
    for (int a = 1; a <= 8; ++a) {
        if (!held('0' + a)) continue;
        for (int b = 1; b <= 8; ++b) {
            if (b == a || !pressed('0' + b)) continue;
            swapLayers(a - 1, b - 1);
            keys.keyPressed['0' + a] = 0;
            keys.keyPressed['0' + b] = 0;
        }
    }

    const bool ctrl = held(VK_CONTROL), shift = held(VK_SHIFT);
    if (ctrl && shift) {
        for (int d = 0; d <= 9; ++d) {
            if (keys.takePressed('0' + d)) selectBank(d);
        }
    } else if (ctrl) {
        for (int f = 0; f < 8; ++f) {
            if (keys.takePressed(VK_F1 + f)) saveSet(f);
        }
        for (int d = 1; d <= 8; ++d) {
            if (keys.takePressed('0' + d)) toggleLayerMute(d - 1);
        }
    } else if (shift) {
        for (int d = 0; d <= 9; ++d) {
            if (keys.takePressed('0' + d)) selectSet(d);
        }
    } else {
        // The F-keys act on the side of the layer that was current before this frame's digit
        // keys, so they go first.
        for (int f = 0; f < 8; ++f) {
            if (keys.takePressed(VK_F1 + f)) loadSet(f);
        }
        if (keys.takePressed(VK_F12)) undoSet();
        for (int d = 1; d <= 8; ++d) {
            if (keys.takePressed('0' + d)) selectLayer(d - 1);
        }
    }

    // Input gain: both Page keys at once calibrate it so that the latest peak reads 64.
    if (audio != nullptr && (held(VK_PRIOR) || held(VK_NEXT))) {
        if (pressed(VK_PRIOR) && pressed(VK_NEXT)) {
            calibrateInputGain();
            keys.keyPressed[VK_PRIOR] = 0;
            keys.keyPressed[VK_NEXT] = 0;
        } else {
            nudgeInputGain(held(VK_NEXT) ? -1.0 : 1.0, dt);
        }
    }

    if (keys.takePressed(VK_OEM_2)) toggleOverlay();
    if (keys.takePressed(kHelpKey)) toggleHelp();
    if (ctrl && shift && keys.takePressed(kQuitKey)) quit();
}

void App::interactiveLoop() {
    demo = std::make_unique<DemoRecorder>(this);
    transport = std::make_unique<DemoTransport>(*demo);
    if (!options.playDemoPath.empty()) {
        demo->path = options.playDemoPath;
        const bool loaded = demo->load();
        if (!loaded || demo->snapshotCount() == 0) {
            platform::say("cannot play %s: %s", options.playDemoPath.c_str(),
                          loaded ? "no recorded performance in it" : demo->lastError.c_str());
            window->errorReported = true;
            window->quitRequested = 1;
        }
        // A take plays against the music position it was recorded at; an older file from the
        // start of the music.
        transport->startPlayback(DemoTransport::playbackOrigin(*demo, 0));
        presets.forgetShownSet(0);
        presets.forgetShownSet(1);
        demo->path = "demodata.prd";  // recording keys write the usual file
    }
    // The usual file is saved work: it goes to the user folder.
    demo->path = savedWorkWritePath(demo->path);
    KeyScriptPlayer script(options.keyScript);

    int32_t elapsed = 0;
    backBufferHoldsPrevious = false;  // whatever came before (the loading screen) drew into it
    while (window->quitRequested == 0 && !platform::interrupted()) {
        if (window->active) {
            const auto frameStart = std::chrono::steady_clock::now();
            // Remote commands first: one received before this frame is in its picture.
            if (remote) remote->beginFrame();
            window->makeCurrent();
            updateVideo();
            glViewport(0, 0, width, height);
            drawPreviousFrame(backBufferHoldsPrevious);
            if (joystick != nullptr) joystick->poll();
            pushFrameTick(platform::ticks());
            fps = fpsFromTicks(tickHistory);
            frameCount += 1;
            const int32_t now = static_cast<int32_t>(platform::ticks() - startTick);
            const int32_t dt = now - elapsed;
            elapsed = now;
            loopElapsedMs = elapsed;
            engine.frameMs = dt;  // the arrow keys' slot editing steps by the frame's time
            stepLiveInputs(elapsed);
            stepTempo(elapsed, true);
            sources.update();
            traceSources(elapsed);

            handleCurrentLayerKeys();
            handleLoopKeys(dt);
            runDueCuts();
            if (window->takePressed(kRecordKey)) toggleRecording();
            if (window->takePressed(kPlayKey)) togglePlayback();
            for (int& latch : window->keyPressed) latch = 0;
            transport->step(elapsed);

            drawLayers(elapsed);
            captureScreen(25);
            resetState();
            if (remote) remote->frameDrawn();  // the web page's preview
            backBufferHoldsPrevious = window->frameBuffer != 0;  // as in the show loop
            sendLiveFrame(elapsed);
            if (recorder) recordFrame();
            window->present();
            if (frameCount == 1) logStartup("first performance frame presented");
            ready = true;
            frameDone(frameStart, elapsed);
            platform::advanceFrame();
            if (options.maxFrames > 0 && frameCount >= options.maxFrames) break;
        }
        // Scripted keys take the real keys' path: queued as window events, then pumped. Under
        // the fixed-step clock ticks() already reads the next frame's time here.
        for (const KeyEvent& k : script.due(static_cast<int32_t>(platform::ticks() - startTick))) {
            platform::Event e;
            e.type = k.down ? platform::Event::Type::KeyDown : platform::Event::Type::KeyUp;
            e.windowId = window->hwnd.id();
            e.vk = k.vk;
            platform::postEvent(e);
        }
        hostWindow->pumpMessages();
        window->pumpMessages();
        if (controlWindow) controlWindow->pumpMessages();
    }
    if (transport->state() == DemoTransport::State::Recording) transport->toggleRecording(elapsed);
    if (!options.screenshotPath.empty()) {
        // As in the show loop: a start-up that failed drew no frame of the performance, and the
        // loading screen is no picture of it.
        if (frameCount > 0 && startedUp) {
            writeScreenshot();
        } else {
            fail("no screenshot written: the performance drew no frame");
        }
    }
}
