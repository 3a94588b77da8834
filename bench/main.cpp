// tork-bench: median ms per frame for each case next to the screen-pass floor (one full-window
// textured quad plus a copy of the back buffer into a 1024 x 1024 texture), their ratio, and the
// worst frame of the case (stalls, e.g. while assets load).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "platform/Platform.h"

std::vector<BenchCase>& benchCases() {
    static std::vector<BenchCase> cases;
    return cases;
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
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"tork-bench: frame times of effects and passes against one screen pass"};
    int frames = 60;
    std::string filter = ".*";
    std::string data;
    cli.add_option("--frames", frames, "timed frames per case")->check(CLI::PositiveNumber);
    cli.add_option("--filter", filter, "regular expression selecting cases by name");
    cli.add_option("--data", data, "runtime folder (data/, shaders/, presets/)");
    CLI11_PARSE(cli, argc, argv);
    if (!data.empty()) std::filesystem::current_path(data);

    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!platform::init()) return 1;
    HostWindow host;
    host.create();
    theRenderWindow = new RenderWindow();
    if (!theRenderWindow->create(&host, 800, 600, 0)) return 1;
    host.renderWindow = theRenderWindow;
    theRenderWindow->makeCurrent();

    Floor floor;
    floor.setUp();
    const FrameTimes floorTimes = measure([&] { floor.frame(); }, frames);
    const double floorMs = floorTimes.median;
    std::printf("%-36s %9s %9s %9s\n", "case", "ms/frame", "x floor", "worst ms");
    std::printf("%-36s %9.2f %9.2f %9.2f\n", "screen pass (floor)", floorMs, 1.0,
                floorTimes.worst);
    const std::regex select(filter);
    for (BenchCase& c : benchCases()) {
        if (!std::regex_search(c.name, select)) continue;
        theRenderWindow->makeCurrent();
        if (c.setUp) c.setUp();
        const FrameTimes t = measure(c.drawFrame, frames);
        std::printf("%-36s %9.2f %9.2f %9.2f\n", c.name.c_str(), t.median, t.median / floorMs,
                    t.worst);
        std::fflush(stdout);
    }
    return 0;
}
