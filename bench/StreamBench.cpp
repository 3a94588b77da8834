// The picture sent on live: the main thread's share of a streamed frame (reading it back and
// queueing it), the encoding thread's cost of one picture (converted, encoded, sent over UDP),
// and glass-to-glass latency on loopback: a picture from the moment it is handed to the stream
// until the live video source on the other end hands it to its frame procedure (encode, send,
// receive, decode, scale; the display's own delay not included). Main thread.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/FrameReadback.h"
#include "app/VideoRecorder.h"
#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "input/LiveVideoSource.h"

namespace {

constexpr int kW = 800, kH = 600;

// A port on loopback for one run; a clash with another program is unlikely and only costs
// that case its figures.
int freePort() {
    static std::random_device seed;
    return 20000 + int(seed() % 40000);
}

void fill(std::vector<uint8_t>& rgba, int frame) {
    rgba.resize(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kW + x) * 4];
            p[0] = uint8_t((x + frame * 3) & 0xff);
            p[1] = uint8_t((y * 2 + frame) & 0xff);
            p[2] = uint8_t(((x ^ y) + frame) & 0x7f);
            p[3] = 255;
        }
    }
}

// A live stream to a UDP port on loopback, and what it is fed.
struct StreamCase {
    std::unique_ptr<VideoRecorder> stream;
    std::vector<std::vector<uint8_t>> pictures;
    FrameReadback ring;
    int64_t ms = 0;
    int frame = 0;

    void setUp() {
        if (stream) return;
        stream = std::make_unique<VideoRecorder>();
        const std::string url = "udp://127.0.0.1:" + std::to_string(freePort());
        if (!stream->openLive(url, kW, kH, 60, true)) {
            std::fprintf(stderr, "stream bench: %s\n", stream->error().c_str());
            stream.reset();
            return;
        }
        pictures.resize(16);
        for (int i = 0; i < 16; ++i) fill(pictures[i], i);
        ring.open(kW, kH, 2);
    }
    void add(const uint8_t* rgba) {
        ms += 16;
        stream->addFrameAt(rgba, true, ms);
        std::vector<int16_t> sound(735 * 2, 0);
        stream->addAudio(sound.data(), 735);
    }
};

StreamCase mainShare;
StreamCase encoding;

// Glass to glass: the engine's live writer sends, the engine's live video source receives.
struct LatencyCase {
    std::unique_ptr<VideoRecorder> stream;
    std::unique_ptr<LiveVideoSource> source;
    std::vector<std::vector<uint8_t>> pictures;  // one grey level each
    std::mutex mutex;
    std::condition_variable arrived;
    int seenLevel = -1;
    int64_t ms = 0;
    int frame = 0;

    void setUp() {
        if (stream) return;
        const std::string url = "udp://127.0.0.1:" + std::to_string(freePort());
        source = std::make_unique<LiveVideoSource>(url, false, 5000, 200);
        source->open();
        source->run([this](const uint8_t* bgra, int w, int h) {
            const uint8_t* p = bgra + (size_t(h / 2) * w + w / 2) * 4;
            std::lock_guard<std::mutex> lock(mutex);
            seenLevel = p[1];
            arrived.notify_all();
        });
        stream = std::make_unique<VideoRecorder>();
        if (!stream->openLive(url, kW, kH, 60, false)) {
            std::fprintf(stderr, "latency bench: %s\n", stream->error().c_str());
            stream.reset();
            return;
        }
        // Pictures with detail all over (as costly to encode as the show's), marked by a grey
        // square in the middle.
        pictures.resize(2);
        for (int i = 0; i < 2; ++i) {
            fill(pictures[i], i * 7);
            for (int y = kH / 2 - 40; y < kH / 2 + 40; ++y) {
                for (int x = kW / 2 - 40; x < kW / 2 + 40; ++x) {
                    uint8_t* p = &pictures[i][(size_t(y) * kW + x) * 4];
                    p[0] = p[1] = p[2] = i ? 200 : 40;
                }
            }
        }
        // Until the receiver has joined the stream (its first key picture), nothing is timed.
        for (int i = 0; i < 600 && !waitFor(i % 2, 50); ++i) send(i % 2);
    }
    void send(int which) {
        ms += 16;
        stream->addFrameAt(pictures[size_t(which)].data(), false, ms);
    }
    bool waitFor(int which, int timeoutMs) {
        const int want = which ? 200 : 40;
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return seenLevel >= 0 && std::abs(seenLevel - want) < 20; });
    }
    // One picture of the other level, timed until the receiver shows it.
    void sample() {
        if (!stream) return;
        ++frame;
        send(frame % 2);
        waitFor(frame % 2, 2000);
    }
};

LatencyCase latency;

void drawSomething() {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

TORK_BENCH_CASE(
    "stream: main thread's share (read back through the ring + queue)", [] { mainShare.setUp(); },
    [] {
        if (!mainShare.stream) return;
        drawSomething();
        mainShare.ring.read([](const uint8_t* rgba) {
            if (rgba) mainShare.add(rgba);
        });
    });

TORK_BENCH_CASE(
    "stream: encode + send one picture, ultrafast H.264 (own thread)", [] { encoding.setUp(); },
    [] {
        if (!encoding.stream) return;
        encoding.add(encoding.pictures[size_t(encoding.frame++ % 16)].data());
        encoding.stream->waitForQueue();
    });

TORK_BENCH_CASE(
    "stream: glass to glass on loopback (send until the receiver has it)", [] { latency.setUp(); },
    [] { latency.sample(); });
