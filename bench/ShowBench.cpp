// The whole show as the program runs it: the App plays the timeline from 0 to 75 s at a fixed
// step of 40 ms, and the median of its frame times (start of frame to after present) is printed
// next to one screen pass, with the median of every layer set the timeline showed. The timed
// case then draws the layers of further show frames (past 75 s: the timeline's last row), with
// the video stopped and the real clock back, so the cases after it run undisturbed. Main thread;
// reads the layer sets and data of the runtime folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/App.h"
#include "app/ShowTimeline.h"
#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "input/VideoCapture.h"
#include "platform/Clock.h"

namespace {

constexpr int kStepMs = 40;
constexpr int kTimelineMs = 75000;

HostWindow* host = nullptr;
App* app = nullptr;
int32_t showTime = kTimelineMs;  // show time of the timed frames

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
        const auto start = std::chrono::steady_clock::now();
        drawTextureQuad(1.0f, 800, 600, 0.78125f, 0.5859375f, screenTexture(25));
        captureScreen(25);
        glFinish();
        if (i > 0) {
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    return median(times);
}

// Plays the timeline once and prints its medians: the whole run, then each stretch of show
// time that one layer set held, in the order the timeline showed them.
void playTimeline() {
    platform::useFixedStep(kStepMs);
    host = new HostWindow();
    host->create();
    app = new App();
    app->options.maxFrames = kTimelineMs / kStepMs;
    app->init(host, theRenderWindow, nullptr);
    app->run();
    // The App stays for the timed frames; its loader threads and video decoding end here.
    finishLoaderJobs();
    app->video->stop();
    platform::useFixedStep(0);

    const std::vector<double>& times = app->frameTimesMs;
    const double pass = screenPassMs();
    std::printf("%-36s %9.2f %9.2f   (%zu frames; one screen pass here %.2f ms)\n",
                "show: timeline 0..75 s (median)", median(times), median(times) / pass,
                times.size(), pass);
    size_t i = 0;
    while (i < times.size()) {
        const ShowPick pick = showTimeline(static_cast<int32_t>(i * kStepMs));
        const size_t first = i;
        while (i < times.size() && showTimeline(static_cast<int32_t>(i * kStepMs)) == pick) ++i;
        const std::vector<double> span(times.begin() + first, times.begin() + i);
        char label[64];
        std::snprintf(label, sizeof label, "  %5.1f s: set %d preset %d", first * kStepMs / 1000.0,
                      pick.set, pick.preset);
        std::printf("%-36s %9.2f %9.2f   (%zu frames)\n", label, median(span), median(span) / pass,
                    span.size());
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
