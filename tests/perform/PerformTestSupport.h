// Test scaffolding for the performance mode: an App with eight layers over a probe registry and
// a render window (never created) whose key tables are fed through its message handler, as the
// window system feeds them. Test thread only.
#pragma once
#include <memory>

#include "app/App.h"
#include "app/window/RenderWindow.h"
#include "engine/Layer.h"
#include "input/AudioAnalyzer.h"
#include "input/MidiInput.h"
#include "tests/engine/EngineTestSupport.h"

struct PerformApp {
    PerformApp() : engine(6) {
        engine.context.keys = &window;  // the layers' key handling reads the same tables
        app.window = &window;
        app.audio = &audio;
        for (int i = 0; i < 2; ++i) {
            midi[i] = std::make_unique<MidiInput>(i);
            app.midi[i] = midi[i].get();
        }
        for (int i = 0; i < 8; ++i) {
            owned[i] = std::make_unique<Layer>(&app);
            app.layers[i] = owned[i].get();
        }
    }

    void down(int vk) { window.handleMessage(event(platform::Event::Type::KeyDown, vk)); }
    void up(int vk) { window.handleMessage(event(platform::Event::Type::KeyUp, vk)); }
    // One frame of the loop's key handling (the layer's keys, then the loop's), then the latches
    // are cleared as the loop clears them.
    void frame(int dtMs = 40) {
        engine.context.frameMs = dtMs;
        app.layers[app.currentLayer]->handleKeys();
        app.handleLoopKeys(dtMs);
        for (int& latch : window.keyPressed) latch = 0;
    }
    // Presses `key` with `held` keys down, runs a frame, releases them all.
    void chord(std::initializer_list<int> held, int key) {
        for (int vk : held) down(vk);
        down(key);
        frame();
        up(key);
        for (int vk : held) up(vk);
    }

    static platform::Event event(platform::Event::Type type, int vk) {
        platform::Event e;
        e.type = type;
        e.vk = vk;
        return e;
    }

    TestEngine engine;
    RenderWindow window;
    AudioAnalyzer audio;
    std::unique_ptr<MidiInput> midi[2];
    App app;
    std::unique_ptr<Layer> owned[8];
};
