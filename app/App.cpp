// App: the show's start-up, frame loop and tear-down (main thread).
#include "app/App.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "app/ShowTimeline.h"
#include "app/window/RenderWindow.h"
#include "effects/ShowRegistry.h"
#include "engine/EffectRegistry.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "gfx/DataFile.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

App::App() = default;
App::~App() = default;

void App::init(HostWindow* host, RenderWindow* renderWindow, ControlWindow* control) {
    controlWindow = control;
    theApp = this;
    window = renderWindow;
    hostWindow = host;

    engine.keys = window;
    engine.tablet = &window->tablet;
    engine.sources = &sources;
    engine.mainSourceMode = &mainSourceMode;
    engine.tickCount = platform::ticks;
    engine.random = std::rand;
    theEngine = &engine;

    registry = new EffectRegistry(this);
    addShowEffects(*registry);
    engine.registry = registry;
    width = 800;
    height = 600;
}

void App::run() {
    frameCount = 0;
    ready = true;
    startTick = platform::ticks();
    for (Layer*& layer : layers) layer = new Layer(this);
    currentLayer = 0;
    layers[0]->effectIndex = 9;
    {
        DataFile right("presets/brisko/right/bank0/set0/preset_0.prl", "rb");
        if (!right.failed()) {
            for (int i = 4; i < 8; ++i) loadLayer(*layers[i], right);
        }
    }
    showLoop();
}

int App::fpsFromTicks(const uint32_t (&ticks)[10]) {
    const double span = static_cast<double>(ticks[9] - ticks[0]);
    if (span == 0.0) return 0;
    return static_cast<int>(1000.0 / (span / 10.0));
}

void App::pushFrameTick(uint32_t now) {
    for (int i = 0; i < 9; ++i) tickHistory[i] = tickHistory[i + 1];
    tickHistory[9] = now;
}

void App::showLoop() {
    ShowPick lastPick{-99, -99};
    while (window->keyPressed[VK_ESCAPE] == 0 && window->quitRequested == 0) {
        if (window->active) {
            window->makeCurrent();
            pushFrameTick(platform::ticks());
            fps = fpsFromTicks(tickHistory);
            frameCount += 1;
            const int32_t t = static_cast<int32_t>(platform::ticks() - startTick);
            sources.update();
            glViewport(0, 0, width, height);
            const ShowPick pick = showTimeline(t);
            if (!(pick == lastPick)) {
                platform::log("t=%d ms: layer set %d, preset %d", t, pick.set, pick.preset);
                lastPick = pick;
            }
            presets.loadShowPreset(0, pick.set, pick.preset);
            drawLayers(t);
            window->present();
            ready = true;
            platform::advanceFrame();
            platform::sleepMs(10);
            if (options.maxFrames > 0 && frameCount >= options.maxFrames) break;
        }
        hostWindow->pumpMessages();
        window->pumpMessages();
    }
    if (!options.screenshotPath.empty()) writeScreenshot();
}

void App::drawLayers(int32_t t) {
    for (Layer* layer : layers) {
        if (layer != nullptr) layer->update(t);
    }
}

void App::shutdown() {
    delete registry;
    registry = nullptr;
    engine.registry = nullptr;
}

void App::writeScreenshot() {
    int w = 0, h = 0;
    std::string rgba;
    window->makeCurrent();
    if (!window->readBackBuffer(w, h, rgba)) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    // The picture is opaque on screen whatever the alpha channel holds.
    std::string rgb(static_cast<size_t>(w) * h * 3, '\0');
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    if (!png_image_write_to_file(&image, options.screenshotPath.c_str(), 0, rgb.data(), w * 3,
                                 nullptr)) {
        std::fprintf(stderr, "cannot write %s: %s\n", options.screenshotPath.c_str(),
                     image.message);
    }
}
