// AudioFileReader: decodes any audio file FFmpeg reads (MP3, WAV, FLAC, Ogg, ...) into mono
// 32-bit float samples at 44100 Hz, a piece at a time. The stand-in for an audio capture
// device: its samples go into the analyser's block input. One thread at a time (the main one).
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

    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // False with `error` set (one line) when the file is missing or holds no decodable audio.
    bool open(const std::string& path, std::string& error);
    void close();
    bool isOpen() const { return format != nullptr; }

    // Decodes up to `frames` mono samples into `out`; returns the number written, fewer only at
    // the end of the file (or on a decoding error, which ends the file).
    int read(float* out, int frames);
    // True once reading the file failed before its end (the file became unreadable, as a
    // capture device does when it goes away); the samples end there.
    bool failed() const { return readFailed; }

  private:
    // Decodes the next packet's samples into `pending`; false at the end.
    bool decodeMore();

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool ended = false;
    bool flushed = false;
    bool readFailed = false;
    std::vector<float> pending;  // converted samples not yet read
    size_t pendingPos = 0;
};
