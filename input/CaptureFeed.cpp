// CaptureFeed: resampling with FFmpeg's libswresample and cutting into analyser blocks.
#include "input/CaptureFeed.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

#include "input/AudioAnalyzer.h"

CaptureFeed::~CaptureFeed() {
    swr_free(&resampler);
}

bool CaptureFeed::setUp(int deviceRate, std::string& error) {
    // Releasing any earlier resampler and dropping a half-filled block lets setUp prepare a new
    // stream without leftovers from the last one.
    swr_free(&resampler);
    filled = 0;
    if (deviceRate < 8000 || deviceRate > 384000) {
        error = "unusable capture rate " + std::to_string(deviceRate) + " Hz";
        return false;
    }
    rate = deviceRate;
    // At 44100 Hz no resampler is made; push() sees it null and collects the device samples
    // straight.
    if (rate == kAnalyzerRate) return true;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, kAnalyzerRate, &mono,
                            AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        error = "cannot resample " + std::to_string(rate) + " Hz to 44100 Hz";
        return false;
    }
    // Room for one chunk's output, and a first conversion of silence so that the resampler's
    // own buffers exist before the callback runs.
    converted.assign(static_cast<size_t>(swr_get_out_samples(resampler, kChunk)) + 64, 0.0f);
    const std::vector<float> silence(kChunk, 0.0f);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(silence.data());
    uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
    swr_convert(resampler, &out, static_cast<int>(converted.size()), &in, kChunk);
    return true;
}

// Frames go in pieces of at most kChunk because converted only has room for one chunk's output.
// Example: 5000 frames go as 2048, 2048 and 904.
void CaptureFeed::push(const float* samples, unsigned long frames, AudioAnalyzer& analyzer) {
    while (frames > 0) {
        const int n = frames > kChunk ? kChunk : static_cast<int>(frames);
        if (resampler == nullptr) {
            collect(samples, n, analyzer);
        } else {
            const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
            uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
            const int got =
                swr_convert(resampler, &out, static_cast<int>(converted.size()), &in, n);
            // The resampler may hold samples back, so got can be 0 for a short piece; a negative
            // result is passed over.
            if (got > 0) collect(converted.data(), got, analyzer);
        }
        samples += n;
        frames -= static_cast<unsigned long>(n);
    }
}

void CaptureFeed::collect(const float* samples, int n, AudioAnalyzer& analyzer) {
    while (n > 0) {
        // Fills the block up to kBlock. Example: filled 400 and n 300 take 112, send the block,
        // then copy the other 188 into a fresh one.
        const int take = n < kBlock - filled ? n : kBlock - filled;
        std::memcpy(block + filled, samples, sizeof(float) * static_cast<size_t>(take));
        filled += take;
        samples += take;
        n -= take;
        if (filled == kBlock) {
            analyzer.processBlock(block, kBlock);  // scales the block in place: it is ours
            filled = 0;
        }
    }
}
