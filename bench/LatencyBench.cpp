// Sound-to-source latency of the audio input: how long after a sound begins the analyser's
// sources ("bass", the tone's band) first move, and when they reach half their steady level.
// Measured on the file stand-in as the frame loop feeds it at 60 frames per second, and on the
// capture path (callbacks of a 48000 Hz device, resampled) for several callback sizes, where the
// device's own input latency comes on top. Simulated time: the figures do not depend on this
// machine's speed. Its own program, `tork-latency-bench`; main thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/AudioAnalyzer.h"
#include "input/AudioFileFeed.h"
#include "input/CaptureFeed.h"

namespace {

constexpr int kRate = 44100;
constexpr double kToneHz = 100.0;  // band 4 (97.7-122 Hz)
constexpr int kToneBand = 4;

// A mono 16-bit WAV file: silence, then the tone from `onsetMs` on.
bool writeToneFile(const std::string& path, double onsetMs, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<int16_t> pcm(static_cast<size_t>(frames));
    const int onset = static_cast<int>(onsetMs * kRate / 1000);
    for (int i = onset; i < frames; ++i) {
        pcm[i] =
            static_cast<int16_t>(0.4 * 32767 * std::sin(2 * M_PI * kToneHz * (i - onset) / kRate));
    }
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    return out.good();
}

struct Latency {
    double firstMs = -1;  // the source first moves
    double halfMs = -1;   // the source reaches half its level 300 ms after the onset
};

struct Watch {
    double onsetMs;
    Latency bass, band;
    double bassSteady = 0, bandSteady = 0;
    void see(double nowMs, const AudioAnalyzer& a) {
        auto note = [&](Latency& l, double v, double steady) {
            if (l.firstMs < 0 && v > 1e-9) l.firstMs = nowMs - onsetMs;
            if (l.halfMs < 0 && steady > 0 && v >= steady / 2) l.halfMs = nowMs - onsetMs;
        };
        note(bass, a.bass, bassSteady);
        note(band, a.bands[kToneBand], bandSteady);
    }
    // The first pass: the levels the sources hold late in the tone.
    void settle(double nowMs, const AudioAnalyzer& a) {
        if (nowMs < onsetMs + 280) return;
        bassSteady = std::max(bassSteady, a.bass.load());
        bandSteady = std::max(bandSteady, static_cast<double>(a.bands[kToneBand]));
    }
    // Pass 0 settles, pass 1 watches.
    void step(int pass, double nowMs, const AudioAnalyzer& a) {
        if (pass == 0) {
            settle(nowMs, a);
        } else {
            see(nowMs, a);
        }
    }
};

// The file stand-in fed by a loop at `fps`, the onset at `onsetMs`: the frame times at which
// the sources move. The steady levels come from a first pass.
Watch measureFile(const std::string& path, double onsetMs, double fps) {
    Watch w{onsetMs, {}, {}, 0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        AudioAnalyzer a;
        a.start();
        AudioFileFeed feed;
        std::string error;
        if (!feed.open(path, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return w;
        }
        for (int frame = 0;; ++frame) {
            const double now = frame * 1000.0 / fps;
            if (now > onsetMs + 300) break;
            feed.feedUntil(static_cast<int64_t>(now), a);
            w.step(pass, now, a);
        }
        a.stop();
    }
    return w;
}

// A 48000 Hz device delivering callbacks of `callback` frames, through the capture feed; the
// time is that of each callback's last sample.
Watch measureCapture(int callback, double onsetMs) {
    constexpr int kDeviceRate = 48000;
    Watch w{onsetMs, {}, {}, 0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        AudioAnalyzer a;
        a.start();
        CaptureFeed feed;
        std::string error;
        feed.setUp(kDeviceRate, error);
        std::vector<float> block(static_cast<size_t>(callback));
        const long onset = static_cast<long>(onsetMs * kDeviceRate / 1000);
        for (long n = 0; n < onset + kDeviceRate * 3 / 10;) {
            for (float& x : block) {
                x = n >= onset ? static_cast<float>(
                                     0.4 * std::sin(2 * M_PI * kToneHz * (n - onset) / kDeviceRate))
                               : 0.0f;
                ++n;
            }
            feed.push(block.data(), block.size(), a);
            const double now = n * 1000.0 / kDeviceRate;
            w.step(pass, now, a);
        }
        a.stop();
    }
    return w;
}

}  // namespace

int main() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tork-latency-tone.wav").string();
    // Onsets spread over a block and a frame, averaged.
    const double onsets[] = {1000.0, 1003.7, 1007.3, 1011.0, 1014.6, 1018.3, 1021.9, 1025.6};
    auto average = [&](auto measure, const char* what) {
        double bassFirst = 0, bassHalf = 0, bandFirst = 0, bandHalf = 0;
        for (double onset : onsets) {
            const Watch w = measure(onset);
            bassFirst += w.bass.firstMs;
            bassHalf += w.bass.halfMs;
            bandFirst += w.band.firstMs;
            bandHalf += w.band.halfMs;
        }
        const double n = sizeof onsets / sizeof onsets[0];
        std::printf(
            "%-44s bass %5.1f ms (half level %5.1f ms)   band %5.1f ms (half level %5.1f ms)\n",
            what, bassFirst / n, bassHalf / n, bandFirst / n, bandHalf / n);
    };
    std::printf(
        "sound-to-source latency, mean over %zu onsets (the frame's drawing and the "
        "display come on top)\n",
        sizeof onsets / sizeof onsets[0]);
    average(
        [&](double onset) {
            writeToneFile(path, onset, onset / 1000 + 0.5);
            return measureFile(path, onset, 60.0);
        },
        "file stand-in, frames at 60 Hz:");
    for (int callback : {64, 128, 256, 512}) {
        const std::string what =
            "capture 48000 Hz, callbacks of " + std::to_string(callback) + " (+ device latency):";
        average([&](double onset) { return measureCapture(callback, onset); }, what.c_str());
    }
    std::filesystem::remove(path);
    return 0;
}
