// MusicPlayer: plays the music of the show (its own song or the performer's file) once from the
// start on the default sound device, and MusicDecoder, the same decoding for readers that need
// the samples (the recorder). The player is driven from the main thread; its decoder thread and the
// audio thread only touch the ring buffer between them.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/AudioFileReader.h"
#include "platform/AudioOutput.h"

struct mpg123_handle_struct;

// Shows a set-up error of the media players the way the render window reports errors (box
// titled "Error", quitRequested set); without a render window the text goes to standard error.
void reportMediaError(const std::string& text);

// Decodes a music file to 44100 Hz signed 16-bit stereo, interleaved: MP3 through libmpg123 (the
// show's own song), every other kind FFmpeg reads (WAV, FLAC, Ogg, M4A, ...) through FFmpeg. The
// file's bytes decide which, never its name. One thread at a time.
class MusicDecoder {
  public:
    static constexpr int kSampleRate = 44100;

    MusicDecoder() = default;
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    // False when the file is missing or holds no decodable audio; `error`, when given, then
    // names the file and the reason in one line.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    bool isOpen() const { return handle != nullptr || file != nullptr; }

    // Positions the next read at `ms` from the start of the music (clamped at 0).
    bool seekMs(int64_t ms);
    // Decodes up to `frames` stereo frames into `out`; returns the number written, 0 at the end
    // of the music or on a decoding error.
    int read(int16_t* out, int frames);

    // Decodes everything from `fromMs` to the end into `pcm` (interleaved stereo); false when
    // the file cannot be opened.
    static bool decodeAll(const std::string& path, int64_t fromMs, std::vector<int16_t>& pcm);

  private:
    bool openMp3(const std::string& path);

    mpg123_handle_struct* handle = nullptr;  // an MP3 file
    std::unique_ptr<AudioFileReader> file;   // any other kind
};

class MusicPlayer {
  public:
    // Starts the decoder library and opens the default sound device; failures are reported
    // ("Bass versin 1.6 was not loaded", "Cannot initialize device").
    MusicPlayer();
    virtual ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Opens the music file; reports "Cannot load the music" when it is missing or undecodable.
    bool load(const std::string& path);
    // Opens a music file the performer named: when it cannot be decoded, `error` gets one line
    // naming it and the reason, and nothing is reported or ended (the caller decides).
    bool loadNamed(const std::string& path, std::string& error);
    // Plays from the start (or from the position given to seek) through to the end, once.
    // Decoding runs ahead on a thread of its own; only a fraction of a second is decoded
    // before the first sound.
    void play();
    // Stops the sound at once. A later play() starts again from the start position.
    void stop();
    // Sets the start position to `ms` into the music; while playing, jumps there at once.
    void seek(int64_t ms);

    bool isPlaying() const { return playing; }
    // True once the whole stream has been handed to the device.
    bool finished() const { return streamFinished.load(); }
    // Position of the next frame handed to the device, in frames from the start of the music.
    int64_t playedFrames() const { return framesPlayed.load(); }

    // The loaded stream; null when loading failed.
    std::unique_ptr<MusicDecoder> stream;

  private:
    static constexpr int kRingFrames = 16384;  // about 0.37 s
    static constexpr int kPrefillFrames = 4096;
    static constexpr int kChunkFrames = 1152;

    void pull(int16_t* out, int frames);
    void decodeLoop();
    // Decodes into the free part of the ring; false when there was no room or the stream ended.
    bool fillRing();
    void stopDecoder();

    platform::AudioOutput output;
    bool deviceReady = false;
    bool playing = false;
    int64_t startMs = 0;

    // Single-producer (decoder thread), single-consumer (audio thread) ring of stereo frames.
    std::vector<int16_t> ring;
    std::atomic<uint64_t> writePos{0};
    std::atomic<uint64_t> readPos{0};
    std::atomic<bool> decodeEnded{false};
    std::atomic<bool> streamFinished{false};
    std::atomic<int64_t> framesPlayed{0};

    std::thread decoder;
    std::atomic<bool> quitDecoder{false};
    std::mutex wakeMutex;  // only for the decoder's sleep; the audio thread never takes it
    std::condition_variable wake;
};
