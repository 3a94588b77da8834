// Damaged-file sweep: every kind of file the show and the performance mode read, taken from the
// runtime folder and the test fixtures, cut at a handful of lengths and with bytes flipped, and
// loaded through the program's own loading calls. Each load must end with a result or a refusal:
// never a crash, a read out of bounds (the sanitizer builds run this too) or a hang (a watchdog
// stops the program, naming the case). The undamaged file must load, so each row is known to
// reach its reader. Test thread, with the offscreen GL context for the loaders that upload.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/App.h"
#include "app/DemoRecorder.h"
#include "app/KeyScript.h"
#include "app/PresetLibrary.h"
#include "io/ArchiveReader.h"
#include "io/ArchiveSettings.h"
#include "effects/Ribbon.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "gfx/ImageDecode.h"
#include "gfx/ImageLoaders.h"
#include "gfx/Ob3Mesh.h"
#include "gfx/ShaderProgram.h"
#include "gfx/Texture.h"
#include "input/AudioFileReader.h"
#include "input/MidiFile.h"
#include "input/MidiInput.h"
#include "input/MusicPlayer.h"
#include "input/VideoCapture.h"
#include "platform/Clock.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/GlTestWindow.h"

namespace fs = std::filesystem;

namespace {

// The runtime folder of this build, or the one TORK_RUNTIME_DIR names (a sanitizer build can
// sweep the files of the main build without making its own).
const std::string kRuntime =
    std::getenv("TORK_RUNTIME_DIR") ? std::getenv("TORK_RUNTIME_DIR") : TORK_RUNTIME_DIR;
const std::string kFixtures = TORK_FIXTURES_DIR;

// Seconds one load may take before the case counts as a hang (generous: the sanitizer builds
// are several times slower).
constexpr int kHangSeconds = 60;

std::vector<unsigned char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Stops the program when a load outlives its time, naming the case: a hang would otherwise only
// show as the test's timeout.
class Watchdog {
  public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void arm(const std::string& label) {
        std::lock_guard<std::mutex> lock(mutex_);
        label_ = label;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
        armed_ = true;
        wake_.notify_all();
    }
    void disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }

  private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!armed_) {
                wake_.wait(lock);
                continue;
            }
            if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "hang: %s did not finish within %d s\n", label_.c_str(),
                             kHangSeconds);
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string label_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

struct Damaged {
    std::string label;
    std::vector<unsigned char> bytes;
};

// The damaged copies of `good`: cut to 0, 1 and a few header lengths, to half and to all but
// the last byte; and three copies with 1, 4 and 7 bytes flipped (one always in the first 64
// bytes, the rest anywhere, except that files over 256 KiB keep the rest in their first 256 KiB,
// where their readers look first). The positions come from a fixed seed per file.
std::vector<Damaged> damagedCopies(const std::vector<unsigned char>& good, unsigned seed) {
    std::vector<Damaged> out;
    const size_t size = good.size();
    std::vector<size_t> cuts = {0, 1, 4, 16, 64, 300, size / 2, size > 0 ? size - 1 : 0};
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t cut : cuts) {
        if (cut >= size) continue;
        out.push_back({"cut to " + std::to_string(cut) + " bytes",
                       std::vector<unsigned char>(good.begin(), good.begin() + long(cut))});
    }
    if (size == 0) return out;
    std::mt19937 random(seed);
    const size_t head = std::min<size_t>(size, 64);
    const size_t body = size > (256u << 10) ? (256u << 10) : size;
    for (int flips : {1, 4, 7}) {
        Damaged d{std::to_string(flips) + " bytes flipped at", good};
        for (int k = 0; k < flips; ++k) {
            const size_t at = k == 0 ? random() % head : random() % body;
            d.bytes[at] ^= static_cast<unsigned char>(1 + random() % 255);
            d.label += " " + std::to_string(at);
        }
        out.push_back(std::move(d));
    }
    return out;
}

// A layer of the sweep's engine rendered twice, whatever the records put into its slots.
void drawLayer(Layer& layer) {
    layer.update(40.0);
    layer.update(3.6e6);
}

// One kind of file: where its samples come from, the extension its damaged copies get, and the
// program's own load of a file at a path. `load` returns whether the file was accepted.
struct FileKind {
    const char* kind;
    std::vector<std::string> samples;  // absolute paths
    std::function<bool(const std::string& path)> load;
};

// The engine, the GL window and the working folder the loaders share.
class DamagedFiles : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        useScreenTextures();
    }

    void SetUp() override {
        // The performance mode's registry size, with entries that are not built among them.
        engine = std::make_unique<TestEngine>(28, 6);
        engine->attachPasses();
        scratch = std::make_unique<ScratchFolder>();
        fs::copy_file(kRuntime + "/archive.cfg", "archive.cfg");
        for (Layer*& layer : layers) layer = new Layer(&app);
        for (int i = 0; i < 8; ++i) app.layers[i] = layers[i];
        platform::useFixedStep(40);
    }

    void TearDown() override {
        platform::useFixedStep(0);
        DataFile::setArchiveLookup(nullptr);
        for (Layer*& layer : app.layers) layer = nullptr;
        for (Layer*& layer : layers) {
            delete layer;
            layer = nullptr;
        }
        scratch.reset();
        engine.reset();
        RenderWindow& window = testWindow();
        window.quitRequested = 0;
        window.errorReported = false;
    }

    // Loads every damaged copy of every sample of `kind` through its loader, in a file named
    // like the sample (so the extension is the one the program expects).
    void sweep(const FileKind& kind) {
        unsigned seed = 1;
        for (const std::string& sample : kind.samples) {
            SCOPED_TRACE(sample);
            const std::vector<unsigned char> good = bytesOf(sample);
            ASSERT_FALSE(good.empty()) << sample << " is missing: build the runtime folder";
            const std::string path = (fs::current_path() / "sweep" / fs::path(sample).filename()).string();
            ASSERT_TRUE(writeFile(path, good));
            EXPECT_TRUE(runCase(kind, sample + " (intact)", path))
                << kind.kind << ": the intact " << sample << " was refused";
            for (const Damaged& d : damagedCopies(good, seed++)) {
                ASSERT_TRUE(writeFile(path, d.bytes));
                runCase(kind, sample + ", " + d.label, path);
            }
        }
    }

    bool runCase(const FileKind& kind, const std::string& label, const std::string& path) {
        RenderWindow& window = testWindow();
        window.quitRequested = 0;
        window.errorReported = false;
        // The loaders' own messages stay on standard error, where a sanitizer's report goes too:
        // ctest shows them when the test fails.
        std::fprintf(stderr, "[sweep] %s: %s\n", kind.kind, label.c_str());
        watchdog.arm(std::string(kind.kind) + ": " + label);
        const bool accepted = kind.load(path);
        watchdog.disarm();
        window.quitRequested = 0;
        window.errorReported = false;
        // GL state errors left by a loader would surface in the next frame's checks.
        while (glGetError() != GL_NO_ERROR) {
        }
        return accepted;
    }

    std::string runtime(const std::string& relative) const { return kRuntime + "/" + relative; }
    std::string fixture(const std::string& relative) const { return kFixtures + "/" + relative; }

    static Watchdog watchdog;
    std::unique_ptr<TestEngine> engine;
    std::unique_ptr<ScratchFolder> scratch;
    App app;
    Layer* layers[8] = {};
    int bank = 0, set = 0;
};

Watchdog DamagedFiles::watchdog;

// Copies `path` to `relative` in the working folder (the fixed paths the loaders read).
void placeAt(const std::string& path, const std::string& relative) {
    std::error_code ec;
    fs::create_directories(fs::path(relative).parent_path(), ec);
    fs::copy_file(path, relative, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

// Layer sets: the show's timeline load, the performer's undo and load of a side.
TEST_F(DamagedFiles, LayerSets) {
    sweep({"layer set",
           {runtime("presets/brisko/left/bank0/set0/preset_1.prl"),
            runtime("presets/brisko/right/bank0/set0/preset_0.prl"),
            runtime("presets/brisko/left/bank1/set0/preset_0.prl"),
            fixture("engine/handmade_set.prl"), fixture("engine/invalid_effect.prl")},
           [&](const std::string& path) {
               PresetLibrary presets(layers, bank, set);
               placeAt(path, PresetLibrary::presetPath(0, 0, 0, 3));
               placeAt(path, PresetLibrary::presetPath(1, 0, 0, 3));
               placeAt(path, PresetLibrary::kUndoPath);
               presets.loadShowPreset(0, 0, 3);
               for (int i = 0; i < 4; ++i) drawLayer(*layers[i]);
               presets.undoSide(0);
               const bool loaded = presets.loadSide(1, 3);
               for (Layer* layer : layers) drawLayer(*layer);
               return loaded;
           }});
}

// Effect presets and the clipboard.
TEST_F(DamagedFiles, EffectPresets) {
    sweep({"effect preset",
           {fixture("engine/mixed_selected.prs"), fixture("engine/short_preset.prs")},
           [&](const std::string& path) {
               placeAt(path, effectPresetPath(1, 3, 2));
               placeAt(path, kClipboardPath);
               Layer& layer = *layers[2];
               layer.effectIndex = 3;
               const int preset = loadPreset(layer, 1, 3, 2);
               drawLayer(layer);
               const int clip = loadClipboard(layer);
               drawLayer(layer);
               return preset == 1 && clip == 1;
           }});
}

// 3D objects from disk.
TEST_F(DamagedFiles, Meshes) {
    sweep({"mesh .ob3",
           {runtime("data/pallo.ob3"), runtime("data/deepness/loota2.ob3"),
            fixture("mesh/square.ob3"), fixture("mesh/arrow.ob3")},
           [](const std::string& path) {
               Ob3Mesh mesh;
               const bool loaded = mesh.loadOb3(path);
               if (loaded) {
                   mesh.callDisplayList();
                   // The coarse form Deepness draws thin boxes from, out of whatever was kept.
                   const GLuint coarse = mesh.buildCoarseBlendedNormalList(-0.5f, 20);
                   glCallList(coarse);
                   glDeleteLists(coarse, 1);
               }
               return loaded;
           }});
    sweep({"mesh .lwd",
           {runtime("data/pallo.lwd"), runtime("data/robotti.lwd"),
            fixture("mesh/red_triangle.lwd")},
           [](const std::string& path) {
               Ob3Mesh mesh;
               const bool loaded = mesh.loadLwd(path);
               if (loaded) mesh.callDisplayList();
               return loaded;
           }});
}

// The data archive itself, and its members damaged after extraction, served to the mesh loaders
// through the archive fallback of a file missing on disk.
TEST_F(DamagedFiles, ArchiveAndItsMembers) {
    const std::string password = archivePassword();
    ASSERT_FALSE(password.empty());
    sweep({"archive",
           {runtime("blow.job")},
           [&](const std::string& path) {
               bool all = true;
               for (const char* name : {"pallo.ob3", "robotti.lwd", "loota2.ob3", "nothere.prl"}) {
                   std::vector<unsigned char> out;
                   std::string problem;
                   const bool found = extractArchiveMember(path, name, password, out, &problem);
                   if (std::string(name) != "nothere.prl") all = all && found;
                   if (!found) {
                       EXPECT_TRUE(out.empty()) << name;
                   }
               }
               return all;
           }});

    for (const char* member : {"pallo.ob3", "robotti.lwd"}) {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(extractArchiveMember(runtime("blow.job"), member, password, bytes)) << member;
        const std::string extracted = (fs::current_path() / "members" / member).string();
        ASSERT_TRUE(writeFile(extracted, bytes));
        const bool lwd = fs::path(member).extension() == ".lwd";
        sweep({"archive member",
               {extracted},
               [lwd, member](const std::string& path) {
                   // The member's damaged bytes, served as the archive would serve them.
                   const std::vector<unsigned char> served = bytesOf(path);
                   DataFile::setArchiveLookup(
                       [served, member](const std::string& name, std::vector<unsigned char>& out) {
                           if (name != member) return false;
                           out = served;
                           return true;
                       });
                   Ob3Mesh mesh;
                   const std::string missing = std::string("data/not-on-disk/") + member;
                   const bool loaded = lwd ? mesh.loadLwd(missing) : mesh.loadOb3(missing);
                   DataFile::setArchiveLookup(nullptr);
                   return loaded;
               }});
    }
}

// The archive's password setting.
TEST_F(DamagedFiles, ArchiveSettings) {
    sweep({"archive settings", {runtime("archive.cfg")}, [](const std::string& path) {
               std::string password;
               return readArchiveConfig(path, password) && !password.empty();
           }});
}

// Pictures through the loaders the effects call (uploads included) and the decoders behind them.
TEST_F(DamagedFiles, Pictures) {
    sweep({"PNG",
           {runtime("data/eq1.png"), runtime("data/bubblemask.png")},
           [](const std::string& path) {
               const bool rgba = loadPngTexture(path, 1) != nullptr;
               const bool rgb = loadPngRgbTexture(path, 2) != nullptr;
               return rgba && rgb;
           }});
    std::vector<std::string> jpegs;
    for (const auto& entry : fs::directory_iterator(runtime("data/deepness"))) {
        if (entry.path().extension() == ".jpg") jpegs.push_back(entry.path().string());
    }
    std::sort(jpegs.begin(), jpegs.end());
    jpegs.resize(std::min<size_t>(jpegs.size(), 2));
    sweep({"JPEG", jpegs, [](const std::string& path) {
               const bool colour = loadJpegTexture(path, 1) != nullptr;
               const bool luminance = loadJpegLuminanceTexture(path, 0) != nullptr;
               int w = 0, h = 0;
               const bool words = loadJpegWords(path, &w, &h) != nullptr;
               return colour && luminance && words;
           }});
}

// The shaders the filters build (a damaged one fails to compile, which is reported).
TEST_F(DamagedFiles, Shaders) {
    sweep({"shader",
           {runtime("shaders/sharpen.fs"), runtime("shaders/basic.vs")},
           [&](const std::string& path) {
               const bool vertex = fs::path(path).extension() == ".vs";
               ShaderProgram program;
               program.build(vertex ? path : runtime("shaders/basic.vs"),
                             vertex ? runtime("shaders/sharpen.fs") : path);
               return program.built() && testWindow().quitRequested == 0;
           }});
}

// The music: the player's load, the decoder the player and the recorder read through (the start
// and a stretch after a seek), and the audio-file input that analyses it.
TEST_F(DamagedFiles, Music) {
    sweep({"music", {runtime("data/duvedodaro.mp3")}, [](const std::string& path) {
               bool ok = true;
               {
                   MusicPlayer player;
                   ok = player.load(path) && ok;
                   player.stop();
               }
               MusicDecoder decoder;
               if (decoder.open(path)) {
                   std::vector<int16_t> pcm(44100 * 2);
                   for (int i = 0; i < 10 && decoder.read(pcm.data(), 44100) > 0; ++i) {
                   }
                   decoder.seekMs(60000);
                   decoder.read(pcm.data(), 44100);
               } else {
                   ok = false;
               }
               AudioFileReader reader;
               std::string error;
               if (reader.open(path, error)) {
                   std::vector<float> mono(44100);
                   for (int i = 0; i < 10 && reader.read(mono.data(), 44100) > 0; ++i) {
                   }
               } else {
                   ok = false;
               }
               return ok;
           }});
}

// The video: started as the show starts it, then frames taken on the fixed-step clock.
TEST_F(DamagedFiles, Video) {
    sweep({"video", {runtime("data/video/video1.avi")}, [](const std::string& path) {
               VideoCapture video;
               video.configuration = "inputDevice=AVI_FILE,fileName=" + path +
                                     ",renderSec,pixelFormat=PIXELFORMAT_RGB32";
               const bool started = video.start();
               int frames = 0;
               for (int i = 0; i < 12 && started; ++i) {
                   if (video.waitForFrame()) {
                       ++frames;
                       video.finishFrame();
                   }
                   platform::advanceFrame();
               }
               video.stop();
               return started && frames > 0;
           }});
}

// MIDI files, played into MIDI input 0 to their end.
TEST_F(DamagedFiles, MidiFiles) {
    MidiInput input(0);
    input.attachStandIn("sweep.mid");
    sweep({"MIDI file", {runtime("catalogue-tour.mid")}, [](const std::string& path) {
               MidiFilePlayer player;
               std::string error;
               if (!player.load(path, error)) return false;
               player.playUntil(1e12, 0);
               return player.finished();
           }});
}

// RIBBON drawings, read and turned into the strokes the effect draws.
TEST_F(DamagedFiles, RibbonDrawings) {
    sweep({"RIBBON drawing",
           {runtime("data/ribbonset1/ribbon1.dat"), runtime("data/ribbonset2/ribbon1.dat")},
           [](const std::string& path) {
               RibbonFileData data;
               std::string error;
               if (!readRibbonFile(path, data, error)) return false;
               const RibbonDrawing drawing = ribbonDrawingOf(data);
               return !drawing.curves.empty();
           }});
}

// Recorded performances: read, then every snapshot restored into the eight layers and drawn.
TEST_F(DamagedFiles, DemoData) {
    sweep({"demo data", {runtime("catalogue-tour.prd")}, [&](const std::string& path) {
               DemoRecorder demo(&app);
               demo.path = path;
               const bool loaded = demo.load();
               int restored = 0;
               for (int slot = 0; slot < DemoRecorder::kSlots; ++slot) {
                   if (!demo.hasSnapshot(slot)) continue;
                   if (demo.play(slot * DemoRecorder::kUnitsPerSlot)) ++restored;
                   if (restored % 16 == 1) {
                       for (Layer* layer : layers) drawLayer(*layer);
                   }
               }
               return loaded && restored > 0;
           }});
}

// Key scripts, parsed and played out until every key is up again.
TEST_F(DamagedFiles, KeyScripts) {
    sweep({"key script", {fixture("sweep/perform.keys")}, [](const std::string& path) {
               KeyScript script;
               std::string error;
               if (!loadKeyScript(path, script, error)) {
                   EXPECT_FALSE(error.empty());
                   return false;
               }
               KeyScriptPlayer player(script);
               for (const KeyPress& press : script.presses) player.due(press.timeMs);
               player.due(INT32_MAX);
               return player.finished() && !script.presses.empty();
           }});
}
