// Writes a video of RGB frames as Motion-JPEG in an AVI file through FFmpeg's libraries. The
// file is written under a temporary name and renamed when `finish` succeeds, so a failed run
// keeps the previous video. One thread uses one writer.
#pragma once

#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class VideoWriter {
  public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter();

    // width and height even; quality 2 (best) .. 31. False on failure (reason on stderr).
    bool open(const std::string& path, int width, int height, int fps, int quality = 4);
    // One frame of width x height RGB bytes, rows top row first.
    bool addFrame(const unsigned char* rgb);
    // Flushes the encoder, writes the index and renames the file into place.
    bool finish();

  private:
    bool drain();
    void release();

    std::string finalPath, tempPath;
    int width = 0, height = 0;
    long long frameIndex = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool headerWritten = false;
};
