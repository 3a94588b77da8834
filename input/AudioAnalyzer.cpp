// AudioAnalyzer: block analysis (block sums, bass, filter bank, band sums) and the PortAudio
// capture stream that feeds it.
#include "input/AudioAnalyzer.h"

#include <portaudio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "input/DeviceNames.h"
#include "platform/AlsaQuiet.h"
#include "platform/QuietStderr.h"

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
    // At the device's rate and block size: the feed resamples and cuts analyser blocks.
    self->captureFeed.push(in, frames, *self);
    return paContinue;
}

namespace {

// A device's name as --list-devices prints it: "<name> (<host API>)".
std::string listedName(int device) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr) return std::string();
    std::string name = info->name;
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    if (api != nullptr) name += std::string(" (") + api->name + ")";
    return name;
}

// The capture devices with their listed and bare names.
std::vector<CaptureDevice> captureList() {
    std::vector<CaptureDevice> list;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr || info->maxInputChannels <= 0) continue;
        list.push_back({i, listedName(i), info->name});
    }
    return list;
}

int findCaptureDevice(const std::string& wanted) {
    return AudioAnalyzer::pickCaptureDevice(captureList(), wanted);
}

}  // namespace

int AudioAnalyzer::pickCaptureDevice(const std::vector<CaptureDevice>& devices,
                                     const std::string& wanted) {
    if (isDeviceNumber(wanted)) {
        const long number = std::strtol(wanted.c_str(), nullptr, 10);
        for (const CaptureDevice& d : devices) {
            if (d.number == number) return d.number;
        }
        return -1;
    }
    for (const CaptureDevice& d : devices) {
        if (d.name == wanted || d.bareName == wanted) return d.number;
    }
    const std::string part = lowerAscii(wanted);
    for (const CaptureDevice& d : devices) {
        if (lowerAscii(d.name).find(part) != std::string::npos) return d.number;
    }
    return -1;
}

bool AudioAnalyzer::openCapture(const std::string& device, std::string& error) {
    closeCapture();
    if (!libraryStarted) {
        error = "audio capture is not available (the audio library did not start)";
        return false;
    }
    const int count = Pa_GetDeviceCount();
    const int chosen = findCaptureDevice(device);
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
    // The lowest latency the device offers; the host's own block size (no re-blocking by the
    // library, which would add a block of delay).
    in.suggestedLatency = info->defaultLowInputLatency;
    // 44100 Hz where the device takes it; else its own rate (most run at 48000 Hz), resampled.
    double rate = 0;
    for (double r : {44100.0, info->defaultSampleRate, 48000.0, 96000.0, 88200.0, 32000.0}) {
        if (r > 0 && Pa_IsFormatSupported(&in, nullptr, r) == paFormatIsSupported) {
            rate = r;
            break;
        }
    }
    if (rate == 0) {
        error = std::string("cannot open audio capture device \"") + listedName(chosen) +
                "\": it takes none of the sample rates 32000 to 96000 Hz";
        return false;
    }
    if (!captureFeed.setUp(static_cast<int>(rate), error)) return false;
    PaStream* opened = nullptr;
    PaError result = Pa_OpenStream(&opened, &in, nullptr, rate, paFramesPerBufferUnspecified,
                                   paClipOff, &captureCallback, this);
    if (result == paNoError) {
        result = Pa_StartStream(opened);
        if (result != paNoError) Pa_CloseStream(opened);
    }
    if (result != paNoError) {
        error = std::string("cannot open audio capture device \"") + listedName(chosen) +
                "\": " + Pa_GetErrorText(result);
        return false;
    }
    stream = opened;
    captureName = listedName(chosen);
    const PaStreamInfo* streamInfo = Pa_GetStreamInfo(opened);
    captureLatencyMs = streamInfo != nullptr ? streamInfo->inputLatency * 1000 : 0;
    return true;
}

bool AudioAnalyzer::reopenCapture(const std::string& device) {
    if (stream != nullptr || !running) return false;
    // The library lists the devices it found when it started: started again, it sees a device
    // that came back. No stream is open now, so nothing runs on it meanwhile.
    if (libraryStarted) Pa_Terminate();
    {
        platform::quietAlsa();
        platform::QuietStderr quiet;
        libraryStarted = Pa_Initialize() == paNoError;
    }
    if (!libraryStarted || findCaptureDevice(device) < 0) return false;
    std::string error;
    return openCapture(device, error);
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
    list = captureList();
    Pa_Terminate();
    return list;
}
