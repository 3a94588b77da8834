// App: the show's start-up, frame loop and tear-down (main thread).
#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "app/DemoRecorder.h"
#include "app/FrameReadback.h"
#include "app/LiveOutput.h"
#include "app/RunStats.h"
#include "app/ShowTimeline.h"
#include "app/command/RemoteControl.h"
#include "app/VideoRecorder.h"
#include "app/window/RenderWindow.h"
#include "io/ArchiveReader.h"
#include "io/ArchiveSettings.h"
#include "effects/CatalogueRegistry.h"
#include "effects/ShowRegistry.h"
#include "engine/Effect.h"
#include "engine/EffectRegistry.h"
#include "engine/Layer.h"
#include "engine/ParamBlock.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "io/UserFolder.h"
#include "gfx/ImageDecode.h"
#include "gfx/LayerToggles.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "input/AudioAnalyzer.h"
#include "input/Joystick.h"
#include "input/MidiInput.h"
#include "input/MusicPlayer.h"
#include "input/VideoCapture.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace {
constexpr const char* kMusicPath = "data/duvedodaro.mp3";
constexpr const char* kRightStartPreset = "presets/brisko/right/bank0/set0/preset_0.prl";

// Any thread (loader jobs look members up too).
// The moment the program was launched (static initialisation runs before main), the origin of
// the start-up timing lines.
const std::chrono::steady_clock::time_point launchTime = std::chrono::steady_clock::now();

// The sines' clock (main thread): the tick count, counted from the start of the run in a
// fixed-step run so that the same run gives the same sines whenever it is made; a live run
// reads the real tick count as designed.
uint32_t sineOrigin = 0;
uint32_t sineTicks() { return platform::ticks() - sineOrigin; }

void reportArchiveProblem(const std::string& problem) {
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (told.insert(problem).second) platform::sayLine(problem);
}
}  // namespace

void logStartup(const char* step) {
    platform::log("start-up: %s at %.0f ms", step,
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                            launchTime)
                      .count());
}

App::App() = default;
App::~App() = default;

std::string App::musicFile() const {
    if (options.musicPath == "none") return "";
    return options.musicPath.empty() ? kMusicPath : options.musicPath;
}

void App::loadMusic() {
    if (musicFile().empty()) return;  // --music none: show time runs on the clock
    if (options.musicPath.empty() && !options.perform) {
        music->load(kMusicPath);  // the show's own song; a failure ends the show as designed
        return;
    }
    // The performance mode needs no music to start; the performer's own file was checked
    // before the windows opened, so a failure here is rare (the file changed meanwhile).
    std::string error;
    if (music->loadNamed(musicFile(), error)) return;
    if (options.perform) {
        platform::say("music: %s; the performance goes on without music", error.c_str());
        options.musicPath = "none";
        return;
    }
    platform::say("music: %s; the show cannot start", error.c_str());
    window->quitRequested = 1;
    failed = true;
}

void App::init(HostWindow* host, RenderWindow* renderWindow, ControlWindow* control) {
    logStartup("windows open");
    controlWindow = control;
    theApp = this;
    window = renderWindow;
    hostWindow = host;

    engine.keys = window;
    engine.tablet = &window->tablet;
    engine.sources = &sources;
    engine.mainSourceMode = &mainSourceMode;
    sineOrigin = platform::fixedStep() > 0 ? platform::ticks() : 0;
    engine.tickCount = sineTicks;
    engine.sayLine = platform::sayLine;
    engine.random = std::rand;
    theEngine = &engine;

    // Presets and 3D objects missing on disk are served from the data archive. A wrong
    // password or a damaged archive gets one line of its own on standard error (never the
    // password), next to whatever the caller reports; each such line is printed once.
    DataFile::setArchiveLookup(
        [password = archivePassword()](const std::string& name, std::vector<unsigned char>& out) {
            std::string problem;
            const bool found = extractArchiveMember("blow.job", name, password, out, &problem);
            if (!problem.empty()) reportArchiveProblem(problem);
            return found;
        });

    registry = new EffectRegistry(this);
    if (options.perform) {
        addCatalogueEffects(*registry);
    } else {
        addShowEffects(*registry);
    }
    engine.registry = registry;
    logStartup("effects created");
    audio = new AudioAnalyzer();
    engine.audio = audio;
    logStartup("audio analyser created");
    screenTextures = new ScreenTextures(800, 600);
    logStartup("screen textures created");
    layerPasses = std::make_unique<ScreenLayerPasses>();
    engine.passes = layerPasses.get();
    video = new VideoCapture();
    video->source = options.videoSource;
    logStartup("video capture created");
    joystick = new Joystick();
    engine.joystick = joystick;
    for (int i = 0; i < 2; ++i) {
        midi[i] = new MidiInput(i);
        engine.midi[i] = midi[i];
    }
    width = 800;
    height = 600;
    logStartup("subsystems created");
}

void App::run() {
    frameCount = 0;
    audio->start();
    openLiveInputs();
    startTempo();
    logStartup("audio analyser started");
    ready = true;
    setLoaderJobsReady();
    waitForLoading();
    logStartup("assets loaded");
    // Errors that loader threads reported are shown now, on this thread.
    window->showPendingErrors();

    music = new MusicPlayer();
    loadMusic();
    if (options.startAtMs > 0) {
        music->seek(options.startAtMs);
        video->seek(options.startAtMs);
    }
    video->start();
    // A start-up error (missing music or 3D object, GL failure) has ended the show before its
    // first frame: a recording is not even begun, so the target file stays as it was.
    startedUp = window->quitRequested == 0;
    openLiveOutput();
    if (!options.recordPath.empty() && !options.recordLive) {
        if (!startedUp) {
            fail("nothing recorded: the show did not start; " + options.recordPath +
                 " is left as it was");
        } else if (!startRecording()) {
            window->quitRequested = 1;
        }
    } else {
        music->play();
    }
    logStartup("music and video started");
    startTick = platform::ticks() - static_cast<uint32_t>(options.startAtMs);

    // Room for the frame times of a bounded run, up to a million frames (a larger count given on
    // the command line grows the list as it goes rather than asking for it all at once).
    if (options.maxFrames > 0) {
        frameTimesMs.reserve(static_cast<size_t>(std::min(options.maxFrames, 1 << 20)));
    }
    if (!options.statsPath.empty() && startedUp) {
        stats = std::make_unique<RunStats>();
        std::string error;
        if (!stats->open(options.statsPath, error)) {
            fail(error);
            stats.reset();
            window->quitRequested = 1;
        }
    }

    for (Layer*& layer : layers) layer = new Layer(this);
    currentLayer = 0;
    layers[0]->effectIndex = 9;
    {
        DataFile right(savedWorkReadPath(kRightStartPreset), "rb");  // the user's own first
        if (!right.failed()) {
            for (int i = 4; i < 8; ++i) loadLayer(*layers[i], right);
        }
    }
    if (options.perform) {
        interactiveLoop();
    } else {
        showLoop();
    }
    if (stats) stats->finish();
    music->stop();
    audio->stop();
    if (recorder) finishRecording();
    finishLiveOutput();
    platform::log("%d frames drawn", frameCount);
}

// Waits for the effects' loader jobs, showing their progress in the window meanwhile (redrawn
// every 100 ms; the wait ends as soon as the last job is done). The show time starts only
// afterwards, so the timeline is unaffected by how long loading takes.
void App::waitForLoading() {
    const int total = loaderJobCount();
    for (;;) {
        const int left = loaderJobCount();
        if (left == 0) break;
        if (window->active && window->quitRequested == 0) {
            window->makeCurrent();
            drawLoadingScreen(total - left, total);
            window->present();
        }
        hostWindow->pumpMessages();
        window->pumpMessages();
        waitForLoaderJobsFor(std::chrono::milliseconds(100));
    }
}

void App::drawLoadingScreen(int done, int total) {
    glViewport(0, 0, width, height);
    glClearColor(0.02f, 0.02f, 0.04f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float x0 = width * 0.25f, x1 = width * 0.75f, y0 = height * 0.48f, y1 = height * 0.52f;
    const float fill = total > 0 ? x0 + (x1 - x0) * static_cast<float>(done) / total : x0;
    glColor3f(0.35f, 0.35f, 0.4f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0 - 2, y0 - 2);
    glVertex2f(x1 + 2, y0 - 2);
    glVertex2f(x1 + 2, y1 + 2);
    glVertex2f(x0 - 2, y1 + 2);
    glEnd();
    glColor3f(0.85f, 0.85f, 0.9f);
    glRectf(x0, y0, fill, y1);
    if (rasterFontBuilt) {
        char text[64];
        std::snprintf(text, sizeof text, "loading %d/%d", done, total);
        glRasterPos2f(x0, y1 + 12);
        glListBase(rasterFontBase);
        glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    }
    glColor3f(1, 1, 1);
}

int App::fpsFromTicks(const uint32_t (&ticks)[10]) {
    const double span = static_cast<double>(ticks[9] - ticks[0]);
    if (span == 0.0) return 0;
    return static_cast<int>(1000.0 / (span / 10.0));
}

uint32_t App::pacingSleepMs(double frameMs, int refreshHz) {
    const double periodMs = 1000.0 / (refreshHz > 0 ? refreshHz : 60);
    const double left = periodMs - frameMs - 1.0;
    if (!(left >= 1.0)) return 0;
    return static_cast<uint32_t>(left);
}

int App::framesForDuration(double seconds, uint32_t stepMs) {
    const double frames = seconds * 1000.0 / (stepMs > 0 ? stepMs : 40) + 0.5;
    if (!(frames >= 1.0)) return 1;
    if (frames >= static_cast<double>(INT_MAX)) return 0;
    return static_cast<int>(frames);
}

void App::pushFrameTick(uint32_t now) {
    for (int i = 0; i < 9; ++i) tickHistory[i] = tickHistory[i + 1];
    tickHistory[9] = now;
}

void App::updateVideo() {
    if (video == nullptr || video->paused) return;
    video->update();
    if (video->drewIntoBackBuffer) backBufferHoldsPrevious = false;
}

void App::showLoop() {
    ShowPick lastPick{-99, -99};
    backBufferHoldsPrevious = false;  // whatever came before (the loading screen) drew into it
    // Ctrl+C (or a termination request) ends the loop like Escape.
    while (window->keyPressed[VK_ESCAPE] == 0 && window->quitRequested == 0 &&
           !platform::interrupted()) {
        if (window->active) {
            const auto frameStart = std::chrono::steady_clock::now();
            window->makeCurrent();
            // Remote commands first: one received before this frame is in its picture.
            if (remote) remote->beginFrame();
            updateVideo();
            pushFrameTick(platform::ticks());
            fps = fpsFromTicks(tickHistory);
            frameCount += 1;
            const int32_t t = static_cast<int32_t>(platform::ticks() - startTick);
            stepLiveInputs(t);
            stepTempo(t, false);
            sources.update();
            traceSources(t);
            {
                ObservedStep step(frameObserver, kStepBackground);
                glViewport(0, 0, width, height);
                drawPreviousFrame(backBufferHoldsPrevious);
            }
            const ShowPick pick = showTimeline(t);
            if (!(pick == lastPick)) {
                platform::log("t=%d ms: layer set %d, preset %d", t, pick.set, pick.preset);
                lastPick = pick;
            }
            presets.loadShowPreset(0, pick.set, pick.preset);
            drawLayers(t);
            {
                ObservedStep step(frameObserver, kStepCapture);
                captureScreen(25);
                resetState();
            }
            if (remote) remote->frameDrawn();  // the web page's preview
            // Kept between frames only by the off-screen back buffer; a window's own back
            // buffer is undefined once presented.
            backBufferHoldsPrevious = window->frameBuffer != 0;
            sendLiveFrame(t);
            if (recorder) {
                // A recording is drawn off-screen and seen by nobody: the picture goes only to
                // the recorder, without the window's copy of it and the wait for the finished
                // frame that presenting costs.
                recordFrame();
            } else {
                ObservedStep step(frameObserver, kStepPresent);
                window->present();
            }
            if (frameCount == 1) logStartup("first show frame presented");
            const double frameMs = frameDone(frameStart, t);
            ready = true;
            platform::advanceFrame();
            // Paced by the display's refresh: the frame sleeps only what is left of its period
            // (a fixed 10 ms after every present halved the frame rate of most rows at 60 Hz).
            if (!recorder) {
                const uint32_t sleep = pacingSleepMs(frameMs, window->hwnd.refreshRate());
                if (sleep > 0) platform::sleepMs(sleep);
            }
            if (options.maxFrames > 0 && frameCount >= options.maxFrames) break;
        }
        hostWindow->pumpMessages();
        window->pumpMessages();
    }
    if (!options.screenshotPath.empty()) {
        if (frameCount > 0 && startedUp) {
            writeScreenshot();
        } else {
            fail("no screenshot written: the show drew no frame");
        }
    }
}

double App::frameDone(std::chrono::steady_clock::time_point frameStart, int32_t t) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
            .count();
    if (options.maxFrames > 0) frameTimesMs.push_back(ms);
    if (stats) stats->frame(t);
    return ms;
}

void App::fail(const std::string& line) {
    platform::sayLine(line);
    failed = true;
}

void App::drawLayers(int32_t t) {
    resetState();
    for (int i = 0; i < 8; ++i) {
        {
            ObservedStep step(frameObserver, i);
            if (layers[i] != nullptr) layers[i]->update(t);
        }
        if (options.checkGl) checkGlError(i);
    }
    resetState();
}

// Reports a GL error left by layer `index` (its effect or its passes) and ends the show.
void App::checkGlError(int index) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    const Layer* layer = layers[index];
    const Effect* effect = layer ? registry->at(layer->effectIndex) : nullptr;
    char text[160];
    std::snprintf(text, sizeof text, "GL error 0x%04x after layer %d (%s) at frame %d", error,
                  index, effect ? effect->name().c_str() : "no effect", frameCount);
    window->reportError(text);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void App::shutdown() {
    remote.reset();  // its server threads end before anything they read goes
    finishLoaderJobs();
    window->makeCurrent();
    delete video;
    video = nullptr;
    for (int i = 0; i < 2; ++i) {
        engine.midi[i] = nullptr;
        delete midi[i];
        midi[i] = nullptr;
    }
    // After the MIDI inputs (no clock message arrives any more), before the analyser (the
    // tracker leaves it).
    stopTempo();
    engine.joystick = nullptr;
    delete joystick;
    joystick = nullptr;
    engine.audio = nullptr;
    delete audio;
    audio = nullptr;
    engine.passes = nullptr;
    delete screenTextures;
    screenTextures = nullptr;
    delete registry;
    registry = nullptr;
    engine.registry = nullptr;
}

bool App::writeEffectDefaults(const std::string& folder) {
    Layer layer(this);
    // The effect presets hold no slot names, so an index of the effects with their slots' names
    // goes beside them: "<index> <name> (id <id>)", then "  slot <k> <name>" for slots 10..19.
    std::string index;
    for (int e = 0; e < layer.effectCount(); ++e) {
        if (registry->at(e) == nullptr) continue;
        layer.effectIndex = e;
        const std::string path = folder + "/effect_" + std::to_string(e) + ".prs";
        if (!writeFileSafely(path, [&](DataFile& f) { return saveLayer(layer, f); })) {
            platform::say("cannot write %s", path.c_str());
            return false;
        }
        const ParamBlock& block = layer.blocks[e];
        index += std::to_string(e) + " " + block.effectName + " (id " +
                 std::to_string(block.effectId) + ")\n";
        for (int k = 10; k < ParamBlock::kSlotCount; ++k) {
            index += "  slot " + std::to_string(k) + " " + block.slots[k].name + "\n";
        }
    }
    const std::string indexPath = folder + "/effects.txt";
    if (!writeFileSafely(indexPath, [&](DataFile& f) {
            f.write(index.data(), index.size());
            return true;
        })) {
        platform::say("cannot write %s", indexPath.c_str());
        return false;
    }
    return true;
}

// ---- Recording -----------------------------------------------------------------------------

// The stream and the live recording: opened before the music starts, so the frames' show
// times and the music line up from the first frame. Each target that cannot be opened has said
// its line and the run will end with status 1; the show goes on with what did open.
void App::openLiveOutput() {
    const bool liveRecording = options.recordLive && !options.recordPath.empty();
    if (!liveRecording && options.streamUrl.empty()) return;
    if (!startedUp) {
        if (liveRecording) {
            fail("nothing recorded: the show did not start; " + options.recordPath +
                 " is left as it was");
        }
        return;
    }
    // The display's rate; on the fixed-step clock, the rate its steps make.
    const uint32_t step = platform::fixedStep();
    const int refresh = window->hwnd.refreshRate();
    int fps = refresh > 0 ? refresh : 60;
    if (step > 0) fps = std::max(1, static_cast<int>(1000 / step));
    window->makeCurrent();
    liveOutput = std::make_unique<LiveOutput>();
    bool opened = true;
    if (!options.streamUrl.empty()) {
        opened = liveOutput->add("stream", options.streamUrl, width, height, fps) && opened;
    }
    if (liveRecording) {
        opened = liveOutput->add("recording", options.recordPath, width, height, fps) && opened;
    }
    if (!opened) failed = true;
    if (liveOutput->empty()) {
        liveOutput.reset();
        return;
    }
    std::vector<int16_t> sound;
    // The music the run plays (the show's song or the performer's file; none: silence).
    if (!musicFile().empty() && MusicDecoder::decodeAll(musicFile(), options.startAtMs, sound)) {
        liveOutput->setSound(std::move(sound));
    }
}

bool App::startRecording() {
    const int step = platform::fixedStep() > 0 ? static_cast<int>(platform::fixedStep()) : 40;
    const bool withMusic = !musicFile().empty();
    if (withMusic && !MusicDecoder::decodeAll(musicFile(), options.startAtMs, recordedMusic)) {
        recordedMusic.clear();
    }
    if (withMusic && recordedMusic.empty()) {
        // The music loaded (the show started), so there is none left after the start time.
        fail("cannot record: --start-at " + std::to_string(options.startAtMs) +
             " ms is at or beyond the end of the music");
        return false;
    }
    if (options.maxFrames == 0) {
        // Unbounded: record until the music ends.
        const int64_t ms = static_cast<int64_t>(recordedMusic.size() / 2) * 1000 / 44100;
        options.maxFrames = std::max(1, static_cast<int>(ms / step));
    }
    recorder = std::make_unique<VideoRecorder>();
    if (!recorder->openFrameMs(options.recordPath, width, height, step, withMusic)) {
        fail("cannot record to " + options.recordPath + ": " + recorder->error());
        recorder.reset();
        return false;
    }
    // Pictures are read back a frame late through a ring of buffers, so reading one does not
    // wait for the frame to be finished; without such buffers each is read at once.
    window->makeCurrent();
    readback = std::make_unique<FrameReadback>();
    if (!readback->open(width, height, 2)) readback.reset();
    return true;
}

void App::recordFrame() {
    if (readback) {
        readback->read([this](const uint8_t* rgba) { addRecordedFrame(rgba, true); });
        return;
    }
    int w = 0, h = 0;
    std::string rgba;
    if (!window->readBackBuffer(w, h, rgba)) return;
    addRecordedFrame(reinterpret_cast<const uint8_t*>(rgba.data()), false);
}

void App::addRecordedFrame(const uint8_t* rgba, bool bottomUp) {
    if (recordingLost) return;
    if (rgba == nullptr) {
        // A lost picture would put the pictures and the music out of step: the recording ends
        // and is not kept.
        recordingLost = true;
        window->quitRequested = 1;
        return;
    }
    if (!(bottomUp ? recorder->addFrameBottomUp(rgba) : recorder->addFrame(rgba))) {
        // The encoder failed; finish() reports why.
        window->quitRequested = 1;
        return;
    }
    const int n = recorder->framesWritten();
    const int64_t step = platform::fixedStep() > 0 ? platform::fixedStep() : 40;
    const int64_t from = (n - 1) * step * 44100 / 1000, to = n * step * 44100 / 1000;
    std::vector<int16_t> span(static_cast<size_t>(to - from) * 2, 0);
    for (int64_t i = from; i < to && static_cast<size_t>(i * 2 + 1) < recordedMusic.size(); ++i) {
        span[(i - from) * 2] = recordedMusic[i * 2];
        span[(i - from) * 2 + 1] = recordedMusic[i * 2 + 1];
    }
    if (!musicFile().empty()) recorder->addAudio(span.data(), static_cast<int>(to - from));
    if (n % 25 == 0 || n == options.maxFrames) {
        if (options.maxFrames > 0) {
            std::fprintf(stderr, "\rrecording: frame %d/%d (%.1f s of show time)", n,
                         options.maxFrames, n * step / 1000.0);
        } else {
            std::fprintf(stderr, "\rrecording: frame %d (%.1f s of show time)", n,
                         n * step / 1000.0);
        }
        std::fflush(stderr);
    }
}

void App::finishRecording() {
    if (readback) {
        window->makeCurrent();
        readback->drain([this](const uint8_t* rgba) { addRecordedFrame(rgba, true); });
        readback->close();
        readback.reset();
    }
    const int frames = recorder->framesWritten();
    if (frames > 0) std::fputc('\n', stderr);
    if (recordingLost) {
        fail("recording failed: a picture could not be read back; " + options.recordPath +
             " is left as it was");
    } else if (frames == 0) {
        // Nothing to keep: dropping the recorder removes its unfinished file.
        fail("nothing recorded: no frame was drawn; " + options.recordPath +
             " is left as it was");
    } else if (recorder->finish()) {
        if (platform::interrupted()) {
            // Finished and playable, but shorter than asked: not a success.
            fail("recording interrupted: the " + std::to_string(frames) +
                 " frames drawn so far are in " + options.recordPath);
        } else {
            platform::say("recorded %d frames to %s", frames, options.recordPath.c_str());
        }
    } else {
        fail("recording failed: " + recorder->error());
    }
    recorder.reset();
}

void App::writeScreenshot() {
    int w = 0, h = 0;
    std::string rgba;
    window->makeCurrent();
    if (!window->readBackBuffer(w, h, rgba)) {
        fail("cannot read the picture for the screenshot " + options.screenshotPath);
        return;
    }
    // The picture is opaque on screen whatever the alpha channel holds.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<unsigned char>(rgba[i * 4 + c]);
    }
    if (!writePng(options.screenshotPath, w, h, 3, rgb.data())) {
        fail("cannot write the screenshot " + options.screenshotPath);
    }
}
