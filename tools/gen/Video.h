// The show's video: 64 s of moving pictures at 320 x 240 and 25 frames a second (plasma, a
// tunnel flight, glowing blobs and a turning kaleidoscope, cross-faded), written as Motion-JPEG
// in AVI. A renderer keeps per-size tables and frame buffers: one renderer per thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/gen/GenCommon.h"

constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 240;
constexpr int kVideoFps = 25;
constexpr int kVideoSeconds = 64;

class VideoRenderer {
  public:
    VideoRenderer();
    ~VideoRenderer();
    // One frame at time t seconds: width x height RGB bytes, rows top row first.
    void render(double t, int width, int height, unsigned char* rgb) const;

  private:
    struct Tables;
    float tex(float u, float v) const;
    void prepare(int width, int height) const;
    void renderScene(int index, float t, std::vector<Rgb>& out) const;

    std::vector<float> texture;  // tileable grey noise
    mutable std::unique_ptr<Tables> tables;
    mutable std::vector<Rgb> frameA, frameB;
};

// Writes "video/video1.avi" into the data folder.
bool generateVideo(const std::string& dataDir);
