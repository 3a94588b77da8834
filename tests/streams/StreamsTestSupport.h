// Loopback streams and media files for the streams tests: a free UDP port on loopback, a sender
// of one-colour pictures, a reader that decodes a stream or a file into small pictures with their
// times and stereo sound, and runs of the `tork` program. Test thread (the sender has its own).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A UDP port on 127.0.0.1 that nothing uses right now.
int freeUdpPort();

// Sends width x height pictures of one colour to `url` at `fps` (real time) from a thread of its
// own, H.264 in MPEG-TS, until stopped.
class PatternSender {
  public:
    PatternSender(const std::string& url, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                  int fps = 25);
    ~PatternSender();
    bool started() const { return ok; }
    void stop();

  private:
    std::thread thread;
    std::atomic<bool> stopping{false};
    bool ok = false;
};

// What a stream or a file held: pictures scaled down to a quarter of their size (RGB, top row
// first) with their times, and the sound as 44.1 kHz stereo.
struct DecodedMedia {
    static constexpr int kShrink = 4;
    struct Picture {
        int64_t ms = 0;
        std::vector<uint8_t> rgb;
    };
    int width = 0;  // of the pictures as stored (a quarter of the source's)
    int height = 0;
    std::vector<Picture> pictures;
    std::vector<float> left;
    std::vector<float> right;
    int64_t firstSoundMs = 0;
    std::string error;  // empty when it could be opened
};

// Decodes `url`: a file to its end, or a stream (waited for up to `waitMs`) until it has been
// silent for `quietMs`, or for a second once `senderDone` is set.
DecodedMedia readMedia(const std::string& url, int waitMs = 0, int quietMs = 0,
                       const std::atomic<bool>* senderDone = nullptr);

// Mean absolute difference per colour channel of two pictures of the same size.
double meanDifference(const DecodedMedia::Picture& a, const DecodedMedia::Picture& b);

// Runs the `tork` program on the offscreen drivers with `arguments` (standard error to
// `stderrPath`); the exit status, -1 when it did not end normally.
int runTork(const std::string& arguments, const std::string& stderrPath);
// A fresh folder for one test's files.
std::string scratchFolder(const std::string& name);
std::string fileText(const std::string& path);
// The lines of `text` that contain `part`.
int linesWith(const std::string& text, const std::string& part);
