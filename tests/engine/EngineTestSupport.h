// Test scaffolding for the engine: a private engine context with its own key tables, sources,
// devices and registry, probe effects and passes that log their calls, and a scratch working
// folder for the file tests. Test thread only.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Effect.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/LayerPasses.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"

// An effect that names its slots, sets one default and logs each render.
class ProbeEffect : public Effect {
  public:
    ProbeEffect(int effectId, std::string effectName, std::vector<std::string>* log)
        : id_(effectId), name_(std::move(effectName)), log_(log) {}
    int id() const override { return id_; }
    std::string name() const override { return name_; }
    void render(ParamBlock& block) override {
        if (log_) log_->push_back("render " + name_);
    }
    void describe(ParamBlock& block) override {
        describeIdentity(block);
        for (int k = 10; k < 20; ++k) block.slots[k].name = name_ + std::to_string(k);
        block.slots[11].slider1 = 0.5;
    }

  private:
    int id_;
    std::string name_;
    std::vector<std::string>* log_;
};

// Passes that only log what the layer asked for.
class LoggingPasses : public LayerPasses {
  public:
    explicit LoggingPasses(std::vector<std::string>* log) : log_(log) {}
    void captureScreen(int texture) override { add("captureScreen " + std::to_string(texture)); }
    void multiplyBefore(ParamBlock&) override { add("multiplyBefore"); }
    void invertPass(ParamBlock&) override { add("invertPass"); }
    void glowPass(ParamBlock&, float level) override {
        glowLevel = level;
        add("glowPass");
    }
    void glow2Pass(ParamBlock&) override { add("glow2Pass"); }
    void mosaicPass(ParamBlock&) override { add("mosaicPass"); }
    void bouncePass(ParamBlock&) override { add("bouncePass"); }
    void lineDistPass(ParamBlock&) override { add("lineDistPass"); }
    void contrastSharpenPass(ParamSlot& slot) override { add("contrastSharpenPass " + slot.name); }
    void multiplyAfter() override { add("multiplyAfter"); }
    void blendBack(double v, double a, int mode, int texture) override {
        blendV = v;
        blendA = a;
        blendMode = mode;
        add("blendBack " + std::to_string(texture));
    }

    float glowLevel = 0;
    double blendV = 0, blendA = 0;
    int blendMode = 0;

  private:
    void add(const std::string& s) { log_->push_back(s); }
    std::vector<std::string>* log_;
};

// A complete engine context for one test: installs itself as `theEngine` and removes itself
// afterwards. The registry holds `effects` probe effects (entry i: id 100 + i, name "probe<i>"),
// followed by `nullEntries` entries that are not built.
struct TestEngine {
    explicit TestEngine(int effects = 4, int nullEntries = 0) : registry(nullptr) {
        for (int i = 0; i < effects; ++i) {
            registry.add(std::make_unique<ProbeEffect>(100 + i, "probe" + std::to_string(i), &log),
                         0, "probe" + std::to_string(i));
        }
        for (int i = 0; i < nullEntries; ++i) registry.add(nullptr, 0, "unbuilt");
        context.keys = &keys;
        context.sources = &sources;
        context.registry = &registry;
        context.audio = &audio;
        context.midi[0] = &midi0;
        context.midi[1] = &midi1;
        context.joystick = &joystick;
        context.tablet = &tablet;
        context.tempo = &tempo;
        context.mainSourceMode = &mainSourceMode;
        context.tickCount = &fixedTicks;
        context.random = &fixedRandom;
        ticksNow = 0;
        randomNext = 0;
        theEngine = &context;
    }
    ~TestEngine() { theEngine = nullptr; }

    void attachPasses() { context.passes = &passes; }

    // Key helpers: hold (keyDown) and press (keyDown + the latch).
    void hold(int vk) { keys.keyDown[vk] = 1; }
    void release(int vk) { keys.keyDown[vk] = 0; }
    void press(int vk) {
        keys.keyDown[vk] = 1;
        keys.keyPressed[vk] = 1;
    }
    void releaseAll() { keys = KeyTables{}; }

    static uint32_t fixedTicks() { return ticksNow; }
    static int fixedRandom() { return randomNext; }
    static inline uint32_t ticksNow = 0;
    static inline int randomNext = 0;

    std::vector<std::string> log;
    KeyTables keys;
    ModSourceTable sources;
    EffectRegistry registry;
    AudioAnalyzerState audio;
    MidiInputState midi0{0};
    MidiInputState midi1{1};
    JoystickState joystick;
    TabletState tablet;
    TempoState tempo;
    int mainSourceMode = 5;
    LoggingPasses passes{&log};
    EngineContext context;
};

// Runs a test in a fresh, empty working folder and returns to the previous one afterwards.
class ScratchFolder {
  public:
    ScratchFolder() : previous_(std::filesystem::current_path()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("tork-engine-") + info->test_suite_name() + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::vector<unsigned char> readBytes(const std::filesystem::path& path);
// Path of a file under tests/fixtures/engine.
std::string fixturePath(const std::string& name);
