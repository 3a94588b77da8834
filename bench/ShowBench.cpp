// The whole show as the program runs it: the App plays the timeline from 0 to 75 s at a fixed
// step of 40 ms, and the median of its frame times (start of frame to after present) is printed
// next to one screen pass, with the median of every layer set the timeline showed. With
// --breakdown the timeline plays a second time with the GPU finished around every step, and
// under each row the mean ms of each step follows: the previous frame drawn back, each layer's
// effect and each of its toggles' passes, the copy into texture 25 and the present. Unless
// --no-presented, the timeline then plays on the real clock against a simulated 60 Hz display
// (a present waits for the next refresh, as a swap interval of 1 does), and each row gets the
// frames per second the display showed. The timed case then draws the layers of further show
// frames (past 75 s: the timeline's last row), with the video stopped, so the cases after it run
// undisturbed. Main thread; reads the layer sets and data of the runtime folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/App.h"
#include "app/ShowTimeline.h"
#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "engine/Effect.h"
#include "engine/EffectRegistry.h"
#include "engine/Layer.h"
#include "engine/LayerPasses.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "input/VideoCapture.h"
#include "platform/Clock.h"

namespace {

constexpr int kStepMs = 40;
constexpr int kTimelineMs = 75000;
constexpr double kRefreshMs = 1000.0 / 60.0;

HostWindow* host = nullptr;
App* app = nullptr;
int32_t showTime = kTimelineMs;  // show time of the timed frames

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One screen pass as the show loop does it every frame: the previous frame drawn over the
// window and the window copied back into its texture.
double screenPassMs() {
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const auto start = Clock::now();
        drawTextureQuad(1.0f, 800, 600, 0.78125f, 0.5859375f, screenTexture(25));
        captureScreen(25);
        glFinish();
        if (i > 0) times.push_back(msSince(start));
    }
    return median(times);
}

// ---- Breakdown --------------------------------------------------------------------------------

// Where one frame's time went: named parts in the order they ran, ms each.
using FrameParts = std::vector<std::pair<std::string, double>>;

// Times each step of the show frames with the GPU finished before and after it, and the toggle
// passes inside each layer (through TimedPasses); a layer's effect gets its step's time less its
// passes'.
class BreakdownObserver : public FrameObserver {
  public:
    std::vector<FrameParts> frames;

    void stepBegins(int step) override {
        if (step == kStepBackground || frames.empty()) frames.emplace_back();
        glFinish();
        layer_ = step;
        passesMs_ = 0;
        start_ = Clock::now();
    }
    void stepEnds(int step) override {
        glFinish();
        const double ms = msSince(start_);
        if (step >= 0 && step < 8) {
            if (!layerLabel(step).empty()) add(layerLabel(step) + " effect", ms - passesMs_);
        } else {
            add(step == kStepBackground ? "previous frame drawn back"
                : step == kStepCapture  ? "copy into texture 25"
                                        : "present",
                ms);
        }
        layer_ = -1;
    }
    // A toggle pass of the current layer took `ms`.
    void addPass(const char* pass, double ms) {
        passesMs_ += ms;
        if (layer_ >= 0 && layer_ < 8) add(layerLabel(layer_) + " " + pass, ms);
    }
    bool insideLayer() const { return layer_ >= 0 && layer_ < 8; }

  private:
    // "layer N <effect>", or empty for a layer that draws nothing.
    static std::string layerLabel(int i) {
        const Layer* layer = app->layers[i];
        if (layer == nullptr || layer->mute) return "";
        const Effect* effect = app->registry->at(layer->effectIndex);
        if (effect == nullptr) return "";
        return "layer " + std::to_string(i) + " " + effect->name();
    }
    void add(const std::string& part, double ms) {
        if (frames.empty()) frames.emplace_back();
        frames.back().emplace_back(part, ms);
    }

    int layer_ = -1;
    double passesMs_ = 0;
    Clock::time_point start_;
};

// The layer toggles' passes with each call timed for the breakdown.
class TimedPasses : public LayerPasses {
  public:
    TimedPasses(LayerPasses& inner, BreakdownObserver& observer)
        : inner_(inner), observer_(observer) {}
    void captureScreen(int texture) override {
        timed("blend (copy)", [&] { inner_.captureScreen(texture); });
    }
    void multiplyBefore(ParamBlock& block) override {
        timed("multiply (before)", [&] { inner_.multiplyBefore(block); });
    }
    void invertPass(ParamBlock& block) override {
        timed("invert", [&] { inner_.invertPass(block); });
    }
    void glowPass(ParamBlock& block, float level) override {
        timed("glow", [&] { inner_.glowPass(block, level); });
    }
    void glow2Pass(ParamBlock& block) override {
        timed("glow2", [&] { inner_.glow2Pass(block); });
    }
    void mosaicPass(ParamBlock& block) override {
        timed("mosaic", [&] { inner_.mosaicPass(block); });
    }
    void bouncePass(ParamBlock& block) override {
        timed("bounce", [&] { inner_.bouncePass(block); });
    }
    void lineDistPass(ParamBlock& block) override {
        timed("linedist", [&] { inner_.lineDistPass(block); });
    }
    void contrastSharpenPass(ParamSlot& slot) override {
        timed("contrast/sharpen", [&] { inner_.contrastSharpenPass(slot); });
    }
    void multiplyAfter() override {
        timed("multiply (after)", [&] { inner_.multiplyAfter(); });
    }
    void blendBack(double v, double a, int mode, int texture) override {
        timed("blend (back)", [&] { inner_.blendBack(v, a, mode, texture); });
    }

  private:
    template <typename F>
    void timed(const char* pass, F&& draw) {
        if (!observer_.insideLayer()) {
            draw();
            return;
        }
        glFinish();
        const auto start = Clock::now();
        draw();
        glFinish();
        observer_.addPass(pass, msSince(start));
    }

    LayerPasses& inner_;
    BreakdownObserver& observer_;
};

// ---- Simulated display ------------------------------------------------------------------------

// A 60 Hz display for the real-clock run: each present waits for the next refresh (none when
// --no-vsync-wait), and the refresh that shows the frame is kept with the frame's show time. The
// run ends after the frame that reaches the end of the timeline.
class DisplayObserver : public FrameObserver {
  public:
    std::vector<int32_t> showTimes;  // per frame
    std::vector<long> refreshes;     // per frame: the refresh (counted from the run's start)

    explicit DisplayObserver(bool wait) : wait_(wait) {}
    void stepBegins(int step) override {
        if (step == kStepBackground) {
            showTimes.push_back(static_cast<int32_t>(platform::ticks() - app->startTick));
        }
    }
    void stepEnds(int step) override {
        if (step != kStepPresent || showTimes.empty()) return;
        const double now = msSince(start_);
        const long refresh = static_cast<long>(std::ceil(now / kRefreshMs));
        if (wait_) {
            std::this_thread::sleep_until(start_ + std::chrono::microseconds(static_cast<int64_t>(
                                                       refresh * kRefreshMs * 1000)));
        }
        refreshes.push_back(refresh);
        if (showTimes.back() >= kTimelineMs) app->options.maxFrames = app->frameCount;
    }

  private:
    bool wait_;
    Clock::time_point start_ = Clock::now();
};

// Frames per second the display showed for frames first .. last - 1: the refreshes that showed
// a new frame per refresh that passed (a refresh without a new frame repeats the previous one),
// from the first frame's refresh to the next stretch's first (or one past the last).
double shownFps(const std::vector<long>& refreshes, size_t first, size_t last) {
    if (first >= last) return 0;
    long distinct = 0;
    for (size_t i = first; i < last; ++i) {
        if (i == first || refreshes[i] != refreshes[i - 1]) ++distinct;
    }
    const long end = last < refreshes.size() ? refreshes[last] : refreshes[last - 1] + 1;
    const long passed = std::max(1L, end - refreshes[first]);
    return 60.0 * static_cast<double>(distinct) / static_cast<double>(passed);
}

// ---- Timeline runs ----------------------------------------------------------------------------

// Plays the timeline again on the App that played it first: from show time 0, the video sought
// back, until the frame count or the observer ends the loop.
void replayTimeline(uint32_t stepMs, int maxFrames, FrameObserver* observer) {
    platform::useFixedStep(stepMs);
    app->video->seek(0);
    app->video->start();
    app->frameTimesMs.clear();
    app->frameCount = 0;
    app->options.maxFrames = maxFrames;
    app->frameObserver = observer;
    app->startTick = platform::ticks();
    app->showLoop();
    app->frameObserver = nullptr;
    app->video->stop();
}

// The stretches of show time that one layer set held: [first, last) frame indices.
struct Stretch {
    size_t first, last;
    ShowPick pick;
};
std::vector<Stretch> stretches(const std::vector<int32_t>& showTimes) {
    std::vector<Stretch> list;
    size_t i = 0;
    while (i < showTimes.size() && showTimes[i] < kTimelineMs) {
        const ShowPick pick = showTimeline(showTimes[i]);
        const size_t first = i;
        while (i < showTimes.size() && showTimes[i] < kTimelineMs &&
               showTimeline(showTimes[i]) == pick) {
            ++i;
        }
        list.push_back({first, i, pick});
    }
    return list;
}

// The parts of frames first .. last - 1 in the order they first ran, with their mean ms over
// those frames (a part a frame did not run counts 0 there), printed as ms and screen passes.
void printBreakdown(const std::vector<FrameParts>& frames, size_t first, size_t last, double pass) {
    std::vector<std::pair<std::string, double>> sums;
    for (size_t f = first; f < last && f < frames.size(); ++f) {
        for (const auto& [part, ms] : frames[f]) {
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const auto& s) { return s.first == part; });
            if (it == sums.end()) {
                sums.emplace_back(part, ms);
            } else {
                it->second += ms;
            }
        }
    }
    const double n = static_cast<double>(std::min(last, frames.size()) - first);
    double total = 0;
    for (const auto& [part, sum] : sums) {
        const double mean = sum / n;
        total += mean;
        if (mean < 0.005) continue;
        std::printf("      %-42s %9.2f %9.2f\n", part.c_str(), mean, mean / pass);
    }
    std::printf("      %-42s %9.2f %9.2f\n", "(sum of the means)", total, total / pass);
}

// Plays the timeline and prints its medians: the whole run, then each stretch of show time that
// one layer set held, in the order the timeline showed them, with the breakdown and the shown
// frame rate when asked for.
void playTimeline() {
    const BenchOptions& options = benchOptions();
    platform::useFixedStep(kStepMs);
    host = new HostWindow();
    host->create();
    app = new App();
    app->options.maxFrames = kTimelineMs / kStepMs;
    app->init(host, theRenderWindow, nullptr);
    app->run();
    // The App stays for the replays and the timed frames; its loader threads end here.
    finishLoaderJobs();
    app->video->stop();
    const std::vector<double> times = app->frameTimesMs;

    BreakdownObserver breakdown;
    if (options.breakdown) {
        std::fprintf(stderr, "show: timeline again, with the breakdown\n");
        LayerPasses* screenPasses = app->engine.passes;
        TimedPasses timedPasses(*screenPasses, breakdown);
        app->engine.passes = &timedPasses;
        replayTimeline(kStepMs, kTimelineMs / kStepMs, &breakdown);
        app->engine.passes = screenPasses;
    }
    DisplayObserver display(options.vsyncWait);
    // Not while taking pictures: the real clock would leave the effects in a state that differs
    // from run to run before the timed frames.
    if (options.presentedFps && options.screenshots.empty()) {
        std::fprintf(stderr, "show: timeline on the real clock against a 60 Hz display (75 s)\n");
        replayTimeline(0, 0, &display);
    }
    // The timed frames keep the clock of the run (fixed-step while pictures are taken).
    platform::useFixedStep(options.screenshots.empty() ? 0 : kStepMs);

    const double pass = screenPassMs();
    std::vector<int32_t> fixedTimes;
    for (size_t i = 0; i < times.size(); ++i)
        fixedTimes.push_back(static_cast<int32_t>(i * kStepMs));
    const std::vector<Stretch> rows = stretches(fixedTimes);
    const std::vector<Stretch> shownRows = stretches(display.showTimes);
    char shown[64] = "";
    if (!shownRows.empty()) {
        std::snprintf(shown, sizeof shown, "; %.1f fps shown at 60 Hz",
                      shownFps(display.refreshes, 0, shownRows.back().last));
    }
    std::printf("%-36s %9.2f %9.2f   (%zu frames; one screen pass here %.2f ms%s)\n",
                "show: timeline 0..75 s (median)", median(times), median(times) / pass,
                times.size(), pass, shown);
    for (const Stretch& row : rows) {
        const std::vector<double> span(times.begin() + row.first, times.begin() + row.last);
        char label[64];
        std::snprintf(label, sizeof label, "  %5.1f s: set %d preset %d",
                      row.first * kStepMs / 1000.0, row.pick.set, row.pick.preset);
        // The real-clock run's stretch of the same layer set at the same point of the show.
        char fps[48] = "";
        for (const Stretch& s : shownRows) {
            const int32_t rowFrom = static_cast<int32_t>(row.first * kStepMs);
            const int32_t rowTo = static_cast<int32_t>(row.last * kStepMs);
            if (s.pick == row.pick && display.showTimes[s.first] < rowTo &&
                display.showTimes[s.last - 1] >= rowFrom) {
                std::snprintf(fps, sizeof fps, ", %.1f fps shown",
                              shownFps(display.refreshes, s.first, s.last));
                break;
            }
        }
        std::printf("%-36s %9.2f %9.2f   (%zu frames%s)\n", label, median(span),
                    median(span) / pass, span.size(), fps);
        if (options.breakdown) printBreakdown(breakdown.frames, row.first, row.last, pass);
    }
    std::fflush(stdout);
}

// The eight layers of the next show frame (40 ms later), with the timeline's layer set and the
// sources as the show loop updates them.
void drawShowFrame() {
    showTime += kStepMs;
    app->sources.update();
    const ShowPick pick = showTimeline(showTime);
    app->presets.loadShowPreset(0, pick.set, pick.preset);
    app->drawLayers(showTime);
}

}  // namespace

TORK_BENCH_CASE(
    "show: layers of a frame after 75 s",
    [] {
        if (app == nullptr) playTimeline();
        theRenderWindow->makeCurrent();
    },
    drawShowFrame);
