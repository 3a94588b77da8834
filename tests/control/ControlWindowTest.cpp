// The control window on SDL's offscreen driver: keys typed into it reach the render window's key
// tables, closing it ends the program, the preset slots follow bank, set and side, the App's
// state reaches the overlay, and the drawing thread draws the overlay only while debugOn is set
// ("overlay off" and the status strip otherwise).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/App.h"
#include "app/PresetLibrary.h"
#include "app/window/ControlWindow.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "tests/support/GlTestWindow.h"

namespace {

class NamedEffect : public Effect {
  public:
    explicit NamedEffect(std::string effectName) : effectName_(std::move(effectName)) {}
    int id() const override { return 7; }
    std::string name() const override { return effectName_; }
    void render(ParamBlock&) override {}
    void describe(ParamBlock& block) override {
        describeIdentity(block);
        block.slots[10].name = effectName_ + " speed";
    }

  private:
    std::string effectName_;
};

// An App with a registry of two effects and a null entry, eight layers, and no devices.
struct SmallApp {
    EffectRegistry registry;
    EngineContext context;
    App app;
    std::unique_ptr<Layer> layers[8];

    SmallApp() {
        registry.add(std::make_unique<NamedEffect>("First"), 0, "first0");
        registry.add(std::make_unique<NamedEffect>("Second"), 0, "second0");
        registry.add(nullptr, 0, "notbuilt0");
        context.registry = &registry;
        theEngine = &context;
        for (int i = 0; i < 8; ++i) {
            layers[i] = std::make_unique<Layer>(&app);
            app.layers[i] = layers[i].get();
        }
        app.registry = &registry;
        theApp = &app;
    }
    ~SmallApp() {
        theApp = nullptr;
        theEngine = nullptr;
    }
};

platform::Event eventFor(const ControlWindow& w, platform::Event::Type type, int vk = 0) {
    platform::Event e;
    e.type = type;
    e.windowId = w.hwnd.id();
    e.vk = vk;
    return e;
}

// Waits (bounded) for the overlay thread to have drawn at least `n` overlays.
bool waitForRefreshes(const ControlWindow& w, int n) {
    for (int i = 0; i < 500 && w.refreshCount.load() < n; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return w.refreshCount.load() >= n;
}

}  // namespace

TEST(ControlWindow, KeysReachTheKeyTablesAndClosingEndsTheProgram) {
    RenderWindow& render = testWindow();
    ControlWindow control(&render);
    ASSERT_TRUE(control.create(400, 300));
    using T = platform::Event::Type;
    platform::postEvent(eventFor(control, T::KeyDown, 'Q'));
    // The render window's own pump leaves the control window's events for their pump.
    render.pumpMessages();
    EXPECT_EQ(render.keyDown['Q'], 0);
    control.pumpMessages();
    EXPECT_EQ(render.keyDown['Q'], 1);
    EXPECT_TRUE(render.takePressed('Q'));
    platform::postEvent(eventFor(control, T::KeyUp, 'Q'));
    control.pumpMessages();
    EXPECT_EQ(render.keyDown['Q'], 0);

    EXPECT_EQ(render.quitRequested, 0);
    platform::postEvent(eventFor(control, T::Close));
    control.pumpMessages();
    EXPECT_EQ(render.quitRequested, 1);
    render.quitRequested = 0;
}

TEST(ControlWindow, PresetSlotsFollowBankSetAndSide) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / "tork_control_presets";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(ControlWindow::presetPath(side, 3, 4, 1),
                  PresetLibrary::presetPath(side, 3, 4, 1));
    }
    fs::create_directories("presets/brisko/left/bank3/set4");
    std::ofstream(ControlWindow::presetPath(0, 3, 4, 1)) << "x";

    SmallApp small;
    ControlWindow control(nullptr);
    small.app.currentBank = 3;
    small.app.currentSet = 4;
    control.pumpMessages();
    EXPECT_TRUE(control.presetExists[1]);
    EXPECT_FALSE(control.presetExists[0]);
    auto lit = [&] {
        OverlayState st;
        control.gatherState(small.app, st);
        return st.highlightedPreset;
    };
    EXPECT_EQ(lit(), -1);

    // A save shows the new file and lights it (the set on screen); the slot stays lit on the
    // way back from the other side, whose own set is not lit.
    small.app.saveSet(6);
    control.presetSaved(6);
    EXPECT_TRUE(control.presetExists[6]);
    EXPECT_EQ(lit(), 6);
    small.app.currentLayer = 5;  // the right side: nothing saved there
    control.pumpMessages();
    EXPECT_EQ(lit(), -1);
    EXPECT_FALSE(control.presetExists[1]);
    small.app.currentLayer = 2;
    control.pumpMessages();
    EXPECT_TRUE(control.presetExists[1]);
    EXPECT_EQ(lit(), 6);

    fs::current_path(previous);
    fs::remove_all(folder);
}

TEST(ControlWindow, StateOfTheAppReachesTheOverlay) {
    SmallApp small;
    ControlWindow control(nullptr);
    App& app = small.app;
    app.layers[0]->effectIndex = 1;
    app.layers[0]->mute = true;
    app.layers[1]->effectIndex = 2;  // an entry not built yet
    app.layers[1]->blocks[2].slots[3].slider1 = 9;
    app.layers[2]->effectIndex = -1;
    app.layers[2]->blocks[0].slots[12].slider1 = 5;

    OverlayState st;
    app.currentLayer = 0;
    control.gatherState(app, st);
    EXPECT_TRUE(st.showSlots);
    EXPECT_EQ(st.block.effectName, "Second");
    EXPECT_TRUE(st.layers[0].hasEffect);
    EXPECT_TRUE(st.layers[0].mute);
    EXPECT_EQ(st.layers[0].effectName, "Second");
    EXPECT_FALSE(st.layers[1].hasEffect);
    EXPECT_EQ(st.midiDeviceCount, 0);

    // A layer on an entry that is not built shows no slot panels.
    app.currentLayer = 1;
    control.gatherState(app, st);
    EXPECT_FALSE(st.showSlots);
    EXPECT_EQ(st.block.slots[3].slider1, 9);

    // A layer without an effect: no slot panels, the block of effect 0.
    app.currentLayer = 2;
    OverlayState none;
    control.gatherState(app, none);
    EXPECT_FALSE(none.showSlots);
    EXPECT_EQ(none.block.effectName, "First");
    EXPECT_EQ(none.block.slots[12].slider1, 5);
}

TEST(ControlWindow, TheOverlayThreadDrawsOnlyWhileDebugIsOn) {
    RenderWindow& render = testWindow();
    SmallApp small;
    ControlWindow control(&render);
    ASSERT_TRUE(control.create(320, 240));
    control.startThread();
    control.pumpMessages();
    // With debugOn false no overlay is drawn: a few of the thread's periods go by without one.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(control.refreshCount.load(), 0);

    small.app.debugOn = true;
    control.pumpMessages();
    EXPECT_TRUE(waitForRefreshes(control, 2));

    small.app.debugOn = false;
    control.pumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a drawing under way ends
    const int drawn = control.refreshCount.load();
    const int pages = control.pagesDrawn.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(control.refreshCount.load(), drawn);
    // Switched off, the window no longer keeps the last overlay: it shows "overlay off" with the
    // status strip, still redrawn.
    EXPECT_EQ(control.publishedView().page, ControlView::Page::Off);
    EXPECT_GT(control.pagesDrawn.load(), pages);
    control.stopThread();
    // The render context is still current on the main thread and draws as before.
    render.makeCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
