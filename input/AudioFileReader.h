// AudioFileReader: decodes any audio file FFmpeg reads (MP3, WAV, FLAC, Ogg, M4A, ...), its
// kind told by its bytes and not its name, at 44100 Hz a piece at a time: mono 32-bit float
// samples for the analyser's block input (the stand-in for a capture device), or interleaved
// signed 16-bit stereo for the music. One thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

class AudioFileReader {
  public:
    static constexpr int kSampleRate = 44100;
    // What read hands out: one float sample a frame, or two 16-bit samples (left, right).
    enum class Output { kMonoFloat, kStereo16 };

    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // False with `error` set (one line naming the file and the reason) when the file is
    // missing or holds no decodable audio.
    bool open(const std::string& path, std::string& error, Output output = Output::kMonoFloat);
    void close();
    bool isOpen() const { return format != nullptr; }
    // The name of the container FFmpeg found in the file's bytes ("mp3", "wav", "flac", ...);
    // empty when the file is not open.
    std::string containerName() const;

    // Decodes up to `frames` frames into `out` (mono float, opened with kMonoFloat); returns the
    // number written, fewer only at the end of the file (or on a decoding error, which ends it).
    int read(float* out, int frames);
    // The same for files opened with kStereo16: `out` takes 2 x `frames` samples.
    int readStereo(int16_t* out, int frames);
    // Positions the next read at `ms` from the start of the file (0 when negative). False when
    // the file cannot seek; the position is then unchanged.
    bool seekMs(int64_t ms);
    // True once reading the file failed before its end (the file became unreadable, as a
    // capture device does when it goes away); the samples end there.
    bool failed() const { return readFailed; }

    // The container a file's first bytes make it, decided by content alone (the name plays no
    // part): FFmpeg's short name, or empty when no reader knows the bytes or the file cannot be
    // read.
    static std::string probeContainer(const std::string& path);

  private:
    // Decodes the next packet's samples into `pending`; false at the end.
    bool decodeMore();
    // Copies up to `frames` pending frames to `out`, decoding as needed.
    int readFrames(uint8_t* out, int frames);
    // Drops `frames` converted frames from the front of `pending` (after a seek).
    void dropPending(int64_t frames);

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int frameBytes = 4;  // bytes of one output frame
    bool ended = false;
    bool flushed = false;
    bool readFailed = false;
    int64_t skipFrames = 0;        // converted frames still to drop to reach a seek's target
    std::vector<uint8_t> pending;  // converted frames not yet read
    size_t pendingPos = 0;         // in bytes
};
