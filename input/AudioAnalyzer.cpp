// AudioAnalyzer: block analysis (block sums, bass, filter bank, band sums) and the PortAudio
// capture stream that feeds it.
#include "input/AudioAnalyzer.h"

#include <portaudio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/AlsaQuiet.h"
#include "platform/QuietStderr.h"

namespace {
constexpr int kCaptureBlock = 512;
constexpr double kCaptureRate = 44100.0;

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}
}  // namespace

AudioAnalyzer::AudioAnalyzer() = default;

AudioAnalyzer::~AudioAnalyzer() {
    stop();
}

void AudioAnalyzer::start() {
    closeCapture();
    for (double& h : history) h = 0;
    hasHistory = true;
    historyPos = 0;
    buffered = 0;
    if (!libraryStarted) {
        platform::quietAlsa();
        platform::QuietStderr quiet;
        libraryStarted = Pa_Initialize() == paNoError;
    }
    filterBank = BandFilterBank{};
    filterBank.setUp(32);
    for (auto& b : bands) b = 0;
    bass = snare = total = 0;
    average = deviation = peakDeviation = 0;
    sumTotal = 0;
    blocksSeen = 0;
    gain = 3.9;
    running = true;
}

void AudioAnalyzer::stop() {
    // The stream goes first so that no callback runs while the history is released.
    closeCapture();
    running = false;
    if (libraryStarted) {
        Pa_Terminate();
        libraryStarted = false;
    }
    hasHistory = false;
}

int AudioAnalyzer::processBlock(float* samples, int n) {
    if (!running || !hasHistory || historyPos < 0 || historyPos >= kHistory) {
        historyPos = 0;
        return 0;
    }
    if (samples == nullptr || n <= 0) return 0;
    if (n > kMaxBlock) n = kMaxBlock;
    // The input as it came, before the gain: the beat tracker's.
    if (AudioBlockListener* listener = blockListener.load(std::memory_order_acquire)) {
        listener->audioBlock(samples, n);
    }

    double sum = 0;
    const double g = gain;  // one read of the main thread's setting per block
    for (int i = 0; i < n; ++i) {
        samples[i] = static_cast<float>(samples[i] * g);
        sum += samples[i];
    }
    sumTotal += sum / 10;
    blocksSeen += 1;

    history[historyPos] = sum;
    historyPos = (historyPos + 1) % kHistory;
    double ring = 0;
    for (double h : history) ring += h;
    average = ring / kHistory;
    deviation = std::fabs(sum - average);
    if (deviation > peakDeviation) peakDeviation = deviation;
    bass = (7 * bass + deviation) / 8;

    // Blocks of one size always leave room for the next; a larger block than the last one
    // could overrun the buffer, so what is collected is filtered first.
    if (buffered + n > kMaxBlock) {
        filterBank.run(sampleBuffer, buffered);
        buffered = 0;
    }
    std::memcpy(sampleBuffer + buffered, samples, sizeof(float) * static_cast<size_t>(n));
    buffered += n;
    if (buffered + n > kMaxBlock) {
        filterBank.run(sampleBuffer, buffered);
        buffered = 0;
    }

    for (int j = 0; j < filterBank.bandCount && j < 32; ++j) {
        bands[j] = filterBank.levels[j] * filterBank.levels[j] / 100;
    }
    float s = 0;
    for (int j = 8; j < 32; ++j) s += bands[j];
    snare = static_cast<double>(s) * s / 10000;
    float t = 0;
    for (int j = 0; j < 32; ++j) t += bands[j];
    total = static_cast<double>(t) * t / 15000;
    return 0;
}

// ---- Capture stream --------------------------------------------------------------------------

int AudioAnalyzer::captureCallback(const void* input, void*, unsigned long frames,
                                   const PaStreamCallbackTimeInfo*, unsigned long, void* user) {
    auto* self = static_cast<AudioAnalyzer*>(user);
    const float* in = static_cast<const float*>(input);
    if (in == nullptr) return paContinue;
    // The library's input buffer is read-only; the analyser scales its block in place.
    while (frames > 0) {
        const int n = frames > kMaxBlock ? kMaxBlock : static_cast<int>(frames);
        std::memcpy(self->captureBuffer, in, sizeof(float) * static_cast<size_t>(n));
        self->processBlock(self->captureBuffer, n);
        in += n;
        frames -= static_cast<unsigned long>(n);
    }
    return paContinue;
}

bool AudioAnalyzer::openCapture(const std::string& device, std::string& error) {
    closeCapture();
    if (!libraryStarted) {
        error = "audio capture is not available (the audio library did not start)";
        return false;
    }
    const int count = Pa_GetDeviceCount();
    int chosen = -1;
    if (allDigits(device)) {
        const int number = std::atoi(device.c_str());
        if (number < count) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(number);
            if (info != nullptr && info->maxInputChannels > 0) chosen = number;
        }
    } else {
        const std::string wanted = lower(device);
        for (int i = 0; i < count && chosen < 0; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (info != nullptr && info->maxInputChannels > 0 &&
                lower(info->name).find(wanted) != std::string::npos) {
                chosen = i;
            }
        }
    }
    if (chosen < 0) {
        error = count <= 0 ? "no audio capture device found (wanted \"" + device + "\")"
                           : "no audio capture device \"" + device + "\" (see --list-devices)";
        return false;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(chosen);
    PaStreamParameters in{};
    in.device = chosen;
    in.channelCount = 1;
    in.sampleFormat = paFloat32;
    in.suggestedLatency = info->defaultLowInputLatency;
    PaStream* opened = nullptr;
    PaError result = Pa_OpenStream(&opened, &in, nullptr, kCaptureRate, kCaptureBlock, paClipOff,
                                   &captureCallback, this);
    if (result == paNoError) {
        result = Pa_StartStream(opened);
        if (result != paNoError) Pa_CloseStream(opened);
    }
    if (result != paNoError) {
        error = std::string("cannot open audio capture device \"") + info->name +
                "\": " + Pa_GetErrorText(result);
        return false;
    }
    stream = opened;
    return true;
}

bool AudioAnalyzer::captureLost() const {
    return stream != nullptr && Pa_IsStreamActive(static_cast<PaStream*>(stream)) != 1;
}

void AudioAnalyzer::closeCapture() {
    if (stream == nullptr) return;
    Pa_StopStream(static_cast<PaStream*>(stream));
    Pa_CloseStream(static_cast<PaStream*>(stream));
    stream = nullptr;
}

void AudioAnalyzer::silence() {
    bass = snare = total = 0;
    for (auto& band : bands) band = 0;
}

std::vector<CaptureDevice> AudioAnalyzer::captureDevices() {
    std::vector<CaptureDevice> list;
    platform::quietAlsa();
    {
        platform::QuietStderr quiet;
        if (Pa_Initialize() != paNoError) return list;
    }
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr || info->maxInputChannels <= 0) continue;
        std::string name = info->name;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        if (api != nullptr) name += std::string(" (") + api->name + ")";
        list.push_back({i, name});
    }
    Pa_Terminate();
    return list;
}
