// LiveOutput: what the audience sees, sent on while the engine runs: the stream (--stream) and
// the live recording of a set (--record with the performance mode). Each drawn frame's picture
// is read back through a ring of pixel-pack buffers and handed, with its show time and the music
// up to that time, to one live VideoRecorder per target, whose encoding threads never hold up a
// frame: a picture they have no room for is dropped and counted. Main thread, drawing context
// current.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class FrameReadback;
class VideoRecorder;

class LiveOutput {
  public:
    LiveOutput();
    ~LiveOutput();
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // Opens a target: `what` names it in messages ("stream", "recording"); `target` is a URL or
    // a file (see VideoRecorder::openLive). Pictures of width x height come at about `fps`.
    // False, with one line said, when it cannot be opened.
    bool add(const std::string& what, const std::string& target, int width, int height, int fps);
    // The sound sent with the pictures: 44.1 kHz interleaved stereo from show time 0; silence
    // once it ends.
    void setSound(std::vector<int16_t> pcm);
    bool empty() const { return targets.empty(); }

    // After a frame is drawn at show time `t` (ms), before it is presented: starts reading its
    // picture and hands out the pictures read earlier. Frames closer together than the output
    // rate allows are not sent. A target that fails is closed with one line; the others and
    // the show go on.
    void frame(int32_t t);
    // Hands out the pictures still being read and closes every target. False when a target
    // failed at any time (its line has been said).
    bool finish();

    // Pictures dropped so far, over all targets, because an encoder or network fell behind.
    int64_t droppedFrames() const;
    // Pictures sent so far to the target named `what`, 0 when there is none.
    int framesSent(const std::string& what) const;

  private:
    struct Target;
    void sendPicture(const uint8_t* rgba, bool bottomUp);
    void sendSound(int32_t t);
    void close(Target& target, bool failed);

    std::vector<std::unique_ptr<Target>> targets;
    std::unique_ptr<FrameReadback> readback;  // null: pictures are read back directly
    std::deque<int32_t> readTimes;            // show times of the pictures being read
    std::vector<int16_t> sound;
    int64_t soundSent = 0;  // stereo frames of sound handed out
    int width = 0;
    int height = 0;
    int periodMs = 16;
    int32_t lastFrameT = 0;
    bool anyFrame = false;
    bool failed = false;
    int64_t droppedBefore = 0;  // dropped by targets already closed
};
