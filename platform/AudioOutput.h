// AudioOutput: one stream to the default sound device, 44100 Hz stereo signed 16-bit, filled
// by a pull procedure on the audio library's own thread. Owned by a music or module player;
// every operation except the pull procedure is called from the owner's thread (main thread).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

class AudioOutput {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    // Fills `frames` interleaved stereo frames at `out`. Runs on the audio thread; it must not
    // block on anything the main thread holds for long.
    using PullProc = std::function<void(int16_t* out, int frames)>;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the audio subsystem and opens the default device, paused. False when there is no
    // usable device (the reason goes to the developer log).
    bool init(PullProc proc);
    bool isOpen() const { return device != 0; }

    // Starts (or resumes) calling the pull procedure.
    void start();
    // Stops calling the pull procedure; the device plays silence. When this returns the pull
    // procedure is not running and will not run again until start().
    void pause();
    // pause(), named for the player's stop.
    void stop() { pause(); }
    // Output gain 0..1, applied to every sample the pull procedure delivers.
    void setVolume(float volume);
    float volume() const { return gain.load(); }

    // Holds off the pull procedure while the owner changes state it reads (short sections only).
    void lock();
    void unlock();

    // Closes the device and releases the audio subsystem; safe to call twice.
    void close();

  private:
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device = 0;
    bool subsystemStarted = false;
    PullProc pull;
    std::atomic<float> gain{1.0f};
};

}  // namespace platform
