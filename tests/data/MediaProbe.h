// Readers the data tests use to check media files the way a player sees them: an MP3 decoded
// with libmpg123, a video opened and counted with libavformat.
#pragma once

#include <string>
#include <vector>

struct DecodedAudio {
    long rate = 0;
    int channels = 0;
    std::vector<short> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// False when the file cannot be opened or decoded.
bool decodeMp3(const std::string& path, DecodedAudio& audio);

struct VideoInfo {
    std::string codec;
    int width = 0, height = 0;
    double fps = 0;
    double seconds = 0;  // from the container
    int packets = 0;     // video packets read to the end
};

bool probeVideo(const std::string& path, VideoInfo& info);
