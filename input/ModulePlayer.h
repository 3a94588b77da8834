// ModulePlayer: plays a tracker module (MOD, XM, S3M, IT, ...) from the start on the default
// sound device, with a byte position, seeking, a volume fade and two sync callbacks. Driven
// from the main thread; the module renders on the audio thread, where the syncs are called.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/AudioOutput.h"

struct openmpt_module;

class ModulePlayer {
  public:
    // A sync procedure, called on the audio thread. `data`: see onSync3 and onSync2.
    using SyncProc = std::function<void(uint32_t data)>;

    // Opens the default sound device; failures are reported ("Bass versin 1.6 was not
    // loaded", "Can't initialize device").
    ModulePlayer();
    virtual ~ModulePlayer();
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;

    // Loads the module; reports "Can't load the module" when it is missing or not a module.
    bool load(const std::string& path);
    // Plays from the start at full volume, once through the song.
    void play();
    // Lowers the volume 100, 95, ..., 0 with 1 ms between the steps, then stops.
    void fadeStop();
    void stop();

    // Called whenever a row with the sync command is played; `data` is the command's x.
    // The sync command is E8x in MOD and XM patterns and S2x in S3M and IT patterns (x 0..15).
    void onSync3(SyncProc proc);
    // Called once when playback reaches the end of the song; `data` is 0.
    void onSync2(SyncProc proc);

    // Bytes of 44100 Hz 16-bit stereo played so far (frames x 4), counted from the start.
    int64_t position() const { return framesPlayed.load() * 4; }
    // Moves to `ms` into the song: byte position ms x 1764 / 10.
    void seek(int64_t ms);
    // The byte position a seek to `ms` asks for.
    static int64_t seekBytes(int64_t ms) { return ms * 1764 / 10; }

    // Renders `frames` stereo frames of the song into `out` at the current position, calling
    // the syncs it passes; silence once the song has ended. This is what the audio thread
    // plays; a recorder may call it instead of playing through the device.
    void render(int16_t* out, int frames);

    // Called with the volume (0..100) at every step of play and fadeStop, on the calling
    // thread; a recorder that mixes the module follows the fade through it.
    std::function<void(int percent)> volumeObserver;

    // The loaded module; null when loading failed.
    openmpt_module* music = nullptr;

  private:
    void setVolume(int percent);
    // Scans the row that has just become current for the sync command; -1 when it has none.
    int syncCommandOfRow(int pattern, int row) const;

    platform::AudioOutput output;
    bool deviceReady = false;

    std::mutex lock;  // the module, the syncs and the row tracking; held briefly by both threads
    SyncProc sync3;
    SyncProc sync2;
    int lastOrder = -1;
    int lastRow = -1;
    bool ended = false;
    std::atomic<int64_t> framesPlayed{0};
};
