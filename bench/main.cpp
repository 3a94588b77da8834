// tork-bench: median ms per frame for each case next to the screen-pass floor (one full-window
// textured quad plus a copy of the back buffer into a 1024 x 1024 texture), their ratio, and the
// worst frame of the case (stalls, e.g. while assets load). With --screenshots DIR each case's
// picture after its last frame is written as DIR/<case>.png; the run then keeps the fixed-step
// clock (40 ms a frame) throughout, so the pictures come out the same on every run.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cctype>
#include <regex>

#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "gfx/ImageDecode.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

std::vector<BenchCase>& benchCases() {
    static std::vector<BenchCase> cases;
    return cases;
}

BenchOptions& benchOptions() {
    static BenchOptions options;
    return options;
}

namespace {

struct FrameTimes {
    double median = 0;
    double worst = 0;
};

FrameTimes measure(const std::function<void()>& frame, int frames) {
    std::vector<double> times;
    frame();  // warm-up: first use compiles shaders and uploads
    glFinish();
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        glFinish();
        platform::advanceFrame();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// A file name from a case name: lower-case letters, digits and '-', every other run of
// characters one '_'.
std::string pictureName(const std::string& caseName) {
    std::string name;
    for (char c : caseName) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        if (keep) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// The back buffer as an RGB PNG in `folder`; false with a line on standard error on failure.
bool writeCasePicture(const std::string& folder, const std::string& caseName) {
    int w = 0, h = 0;
    std::string rgba;
    const std::string path = folder + "/" + pictureName(caseName) + ".png";
    if (!theRenderWindow->readBackBuffer(w, h, rgba)) {
        std::fprintf(stderr, "cannot read the picture of %s\n", caseName.c_str());
        return false;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<unsigned char>(rgba[i * 4 + c]);
    }
    return writePng(path, w, h, 3, rgb.data());
}

struct Floor {
    GLuint texture = 0;
    void setUp() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    void frame() {
        glViewport(0, 0, 800, 600);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(0.78125f, 0); glVertex2f(1, -1);
        glTexCoord2f(0.78125f, 0.5859375f); glVertex2f(1, 1);
        glTexCoord2f(0, 0.5859375f); glVertex2f(-1, 1);
        glEnd();
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 800, 600);
    }
};

// Before a case whose picture is taken: what earlier cases left behind (the back buffer, the
// screen textures, the random sequence) is reset, so a case's picture does not depend on which
// cases ran before it.
void startCleanPicture() {
    std::srand(1);
    glViewport(0, 0, 800, 600);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (theScreenTextures != nullptr) {
        for (int n = 0; n < ScreenTextures::kCount; ++n) {
            if (theScreenTextures->texture(n) != nullptr) captureScreen(n);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"tork-bench: frame times of effects and passes against one screen pass"};
    int frames = 60;
    std::string filter = ".*";
    std::string data;
    cli.add_option("--frames", frames, "timed frames per case")->check(CLI::PositiveNumber);
    cli.add_option("--filter", filter, "regular expression selecting cases by name");
    cli.add_option("--data", data, "runtime folder (data/, shaders/, presets/)");
    BenchOptions& options = benchOptions();
    cli.add_flag("--breakdown", options.breakdown,
                 "show rows: ms of each layer's effect and pass and of the screen passes around "
                 "them (the timeline plays once more, the GPU finished around each step)");
    cli.add_flag("!--no-presented", options.presentedFps,
                 "skip the show's real-clock run against a simulated 60 Hz display (75 s; "
                 "always skipped with --screenshots)");
    cli.add_flag("!--no-vsync-wait", options.vsyncWait,
                 "that display's present returns at once instead of waiting for the refresh");
    cli.add_option("--screenshots", options.screenshots,
                   "write each case's picture after its last frame into DIR (fixed-step clock)")
        ->type_name("DIR");
    CLI11_PARSE(cli, argc, argv);
    if (!options.screenshots.empty()) {
        options.screenshots = std::filesystem::absolute(options.screenshots).string();
        std::filesystem::create_directories(options.screenshots);
    }
    if (!data.empty()) std::filesystem::current_path(data);

    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!platform::init()) return 1;
    HostWindow host;
    host.create();
    theRenderWindow = new RenderWindow();
    theGlHost = theRenderWindow;
    if (!theRenderWindow->create(&host, 800, 600, 0)) return 1;
    host.renderWindow = theRenderWindow;
    theRenderWindow->makeCurrent();

    // Taking pictures: every clock reading advances by one step per frame only.
    if (!options.screenshots.empty()) platform::useFixedStep(40);
    Floor floor;
    floor.setUp();
    const FrameTimes floorTimes = measure([&] { floor.frame(); }, frames);
    const double floorMs = floorTimes.median;
    std::printf("%-36s %9s %9s %9s\n", "case", "ms/frame", "x floor", "worst ms");
    std::printf("%-36s %9.2f %9.2f %9.2f\n", "screen pass (floor)", floorMs, 1.0,
                floorTimes.worst);
    const std::regex select(filter);
    int status = 0;
    for (BenchCase& c : benchCases()) {
        if (!std::regex_search(c.name, select)) continue;
        theRenderWindow->makeCurrent();
        if (!options.screenshots.empty()) startCleanPicture();
        if (c.setUp) c.setUp();
        const FrameTimes t = measure(c.drawFrame, frames);
        std::printf("%-36s %9.2f %9.2f %9.2f\n", c.name.c_str(), t.median, t.median / floorMs,
                    t.worst);
        std::fflush(stdout);
        if (!options.screenshots.empty() && !writeCasePicture(options.screenshots, c.name)) {
            status = 1;
        }
    }
    return status;
}
