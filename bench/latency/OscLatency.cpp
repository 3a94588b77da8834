// tork-osc-latency: how long an OSC message takes from the sender to the slot it sets. A
// sender thread sends a new slider value over loopback UDP now and then; the main thread runs
// the start of a frame (the remote control's beginFrame) at a display's 60 Hz, and, in a second
// run, back to back; each run prints the median, 99th percentile and worst time from the send
// to the frame that has the value. No GL: only the command path is measured.
//
//   tork-osc-latency [SAMPLES]     (default 300 per run)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <lo/lo.h>

#include "app/App.h"
#include "app/command/RemoteControl.h"
#include "app/osc/OscServer.h"
#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    const char* name;
    double framePeriodMs;  // 0: frames back to back
};

// Sends `samples` values and returns the latency of each in ms.
std::vector<double> measure(App& app, RemoteControl& remote, int samples, double periodMs) {
    std::atomic<int64_t> sentAtNs{0};
    std::atomic<int> sentValue{0};
    std::atomic<bool> stop{false};
    ParamSlot& slot = app.layers[0]->blocks[0].slots[12];
    slot.slider1 = 0;
    const int port = remote.osc()->port();
    std::thread sender([&] {
        lo_address to = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        int value = 0;
        while (!stop) {
            // Wait until the frame loop has seen the previous value (or given up on it).
            if (sentValue.load() != 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            // An interval no frame period divides, so sends fall on every phase of a frame.
            std::this_thread::sleep_for(std::chrono::microseconds(7300 + (value % 11) * 1000));
            ++value;
            sentAtNs = Clock::now().time_since_epoch().count();
            sentValue = value;
            lo_send(to, "/tork/layer/1/slot/12/slider1", "f", static_cast<float>(value));
        }
        lo_address_free(to);
    });
    std::vector<double> latencies;
    auto nextFrame = Clock::now();
    while (static_cast<int>(latencies.size()) < samples) {
        if (periodMs > 0) {
            nextFrame += std::chrono::microseconds(static_cast<int64_t>(periodMs * 1000));
            std::this_thread::sleep_until(nextFrame);
        }
        remote.beginFrame();
        const int expected = sentValue.load();
        if (expected == 0) continue;
        const int64_t now = Clock::now().time_since_epoch().count();
        if (slot.slider1 == expected) {
            latencies.push_back((now - sentAtNs.load()) / 1e6);
            sentValue = 0;
        } else if (now - sentAtNs.load() > 1000000000) {
            sentValue = 0;  // lost on the way (UDP): send the next one
        }
    }
    stop = true;
    sender.join();
    return latencies;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // One unbuilt registry entry: the layers have a block to edit and nothing draws.
    EffectRegistry registry;
    registry.add(nullptr, 0, "probe");
    EngineContext context;
    context.registry = &registry;
    theEngine = &context;
    App app;
    std::vector<std::unique_ptr<Layer>> layers;
    for (int i = 0; i < 8; ++i) {
        layers.push_back(std::make_unique<Layer>(&app));
        app.layers[i] = layers.back().get();
    }
    app.layers[0]->effectIndex = 0;
    RemoteControl remote(app);
    if (!remote.startOsc("127.0.0.1", 0)) return 1;

    const Run runs[] = {{"frames at 60 Hz", 1000.0 / 60}, {"frames back to back", 0}};
    std::printf("OSC message to slot value, %d messages per run (ms)\n", samples);
    std::printf("%-22s %8s %8s %8s %8s\n", "run", "min", "median", "p99", "max");
    for (const Run& run : runs) {
        const std::vector<double> l = measure(app, remote, samples, run.framePeriodMs);
        std::printf("%-22s %8.3f %8.3f %8.3f %8.3f\n", run.name, percentile(l, 0),
                    percentile(l, 0.5), percentile(l, 0.99), percentile(l, 1));
    }
    theEngine = nullptr;
    return 0;
}
