// AudioOutput on SDL2 audio: the device thread calls back into the owner's pull procedure.
#include "platform/AudioOutput.h"

#include <SDL.h>

#include <cstring>

#include "platform/AlsaQuiet.h"
#include "platform/Platform.h"

namespace platform {

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::init(PullProc proc) {
    // A second init first closes any earlier device and subsystem, so at most one stays open.
    close();
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: cannot start the audio system: %s", SDL_GetError());
        return false;
    }
    // This is recorded before the device opens so that close() on the failure path below also
    // quits the subsystem this call started.
    subsystemStarted = true;
    pull = std::move(proc);

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    // The device asks for 1024 frames per callback, about 23 ms at 44100 Hz.
    want.samples = 1024;
    want.callback = &AudioOutput::callback;
    // The callback is static and reaches this object through userdata, so the object must not move
    // or die while the device is open.
    want.userdata = this;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts whatever the device really runs at.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        log("audio: cannot open the default device: %s", SDL_GetError());
        close();
        return false;
    }
    log("audio: device open on driver %s", SDL_GetCurrentAudioDriver());
    return true;
}

void AudioOutput::start() {
    if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void AudioOutput::pause() {
    // SDL pauses under the device lock, so no callback is running once this returns.
    if (device != 0) SDL_PauseAudioDevice(device, 1);
}

void AudioOutput::setVolume(float volume) {
    gain = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

void AudioOutput::lock() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void AudioOutput::unlock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

void AudioOutput::close() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
    }
}

void AudioOutput::callback(void* self, uint8_t* stream, int bytes) {
    auto* output = static_cast<AudioOutput*>(self);
    auto* samples = reinterpret_cast<int16_t*>(stream);
    // The byte count gives the frame count, e.g. 4096 bytes / (2 bytes × 2 channels) = 1024
    // frames.
    const int frames = bytes / int(sizeof(int16_t) * kChannels);
    if (!output->pull) {
        // With no pull procedure the buffer is zeroed, which is silence in signed 16-bit.
        std::memset(stream, 0, size_t(bytes));
        return;
    }
    output->pull(samples, frames);
    const float g = output->gain.load();
    // setVolume clamps to 0..1, so full gain skips the loop; at 0.5 a sample of 1000 becomes 500
    // and -3 becomes -1, since the cast truncates toward zero.
    if (g >= 1.0f) return;
    for (int i = 0; i < frames * kChannels; ++i) {
        samples[i] = int16_t(float(samples[i]) * g);
    }
}

}  // namespace platform
