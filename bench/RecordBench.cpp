// The recorder's share of a recorded frame: reading the picture back (at once, or a frame late
// through the buffer ring) and converting and encoding it (the encoding thread's throughput:
// once its queue is full, each added picture waits for one to be encoded). The whole of
// `--record` is timed by bench/record.sh. Main thread.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameReadback.h"
#include "app/VideoRecorder.h"
#include "app/window/RenderWindow.h"
#include "bench/Bench.h"

namespace {

constexpr int kW = 800, kH = 600;

// A picture that changes every frame the way the show's do: smooth gradients moving, with
// some detail.
void fillPicture(std::vector<uint8_t>& rgba, int frame) {
    rgba.resize(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
            const double r = std::sin((x + frame * 3) * 0.02) * std::cos((y - frame * 2) * 0.015);
            p[0] = static_cast<uint8_t>(128 + 100 * r);
            p[1] = static_cast<uint8_t>((x * y / 64 + frame * 5) & 0xff);
            p[2] = static_cast<uint8_t>(((x ^ y) + frame) & 0x3f);
            p[3] = 255;
        }
    }
}

struct EncodeCase {
    std::unique_ptr<VideoRecorder> recorder;
    std::vector<std::vector<uint8_t>> pictures;
    int frame = 0;
    std::string path;

    void setUp() {
        if (recorder) return;
        path = (std::filesystem::temp_directory_path() / "tork_record_bench.mp4").string();
        recorder = std::make_unique<VideoRecorder>();
        if (!recorder->openFrameMs(path, kW, kH, 40, true)) {
            std::fprintf(stderr, "record bench: %s\n", recorder->error().c_str());
            recorder.reset();
            return;
        }
        pictures.resize(25);
        for (int i = 0; i < 25; ++i) fillPicture(pictures[i], i);
    }
    void frameAdded() {
        if (!recorder) return;
        recorder->addFrameBottomUp(pictures[frame % pictures.size()].data());
        std::vector<int16_t> music(1764 * 2, 0);
        recorder->addAudio(music.data(), 1764);
        ++frame;
    }
};

EncodeCase encode;

void drawSomething() {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

FrameReadback ring;
std::vector<uint8_t> taken(static_cast<size_t>(kW) * kH * 4);

}  // namespace

TORK_BENCH_CASE("record: convert + encode (own thread)", [] { encode.setUp(); },
                [] { encode.frameAdded(); });

TORK_BENCH_CASE("record: read back at once", nullptr, [] {
    drawSomething();
    int w = 0, h = 0;
    std::string rgba;
    theRenderWindow->readBackBuffer(w, h, rgba);
});

TORK_BENCH_CASE("record: read back through the ring",
                [] {
                    if (!ring.isOpen()) ring.open(kW, kH, 2);
                },
                [] {
                    drawSomething();
                    ring.read([](const uint8_t* rgba) {
                        if (rgba) std::memcpy(taken.data(), rgba, taken.size());
                    });
                });
