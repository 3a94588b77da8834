// The live video from a camera or a stream: a stream sent on loopback fills the live video
// texture under its size rules, a stream that stops leaves the last picture with one line and
// comes back with one line when it is sent again, and a camera that does not exist is one line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "gfx/ScreenPasses.h"
#include "input/VideoCapture.h"
#include "platform/Messages.h"
#include "tests/streams/StreamsTestSupport.h"
#include "tests/support/GlTestWindow.h"

namespace {

// Collects the lines said while it lives.
class SaidLines {
  public:
    SaidLines() {
        platform::setMessageListener([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~SaidLines() { platform::setMessageListener({}); }
    int count(const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const std::string& line : lines) n += line.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

  private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The colour in the middle of the live video texture, drawn over the window.
Rgba textureColour(VideoCapture& video) {
    glViewport(0, 0, 800, 600);
    glClearColor(0.5f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawTextureQuad(1.0f, 800, 600, 1.0f, 1.0f, video.texture.get());
    return readPixel(400, 300);
}

// Runs the frame loop's video step until the texture shows `want` (true) or `seconds` pass.
bool waitForColour(VideoCapture& video, Rgba want, double seconds, Rgba& last) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        testWindow();
        video.update();
        last = textureColour(video);
        // The corners too: the frame is stretched over the whole texture.
        drawTextureQuad(1.0f, 800, 600, 1.0f, 1.0f, video.texture.get());
        if (near(last, want, 24) && near(readPixel(4, 4), want, 24) &&
            near(readPixel(795, 595), want, 24)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(LiveVideoSourceNames, KindAndShownName) {
    struct Case {
        const char* source;
        const char* kind;
        const char* shown;
    };
    const Case cases[] = {
        {"clip.mp4", VideoConfig::kFile, "clip.mp4"},
        {"/home/me/my clip.mkv", VideoConfig::kFile, "/home/me/my clip.mkv"},
        {"/dev/video0", VideoConfig::kCamera, "/dev/video0"},
        {"udp://127.0.0.1:5000", VideoConfig::kStream, "udp://127.0.0.1:5000"},
        {"srt://host:9000?passphrase=secretsecret", VideoConfig::kStream, "srt://host:9000/..."},
        {"rtsp://user:pw@cam.local:554/live", VideoConfig::kStream, "rtsp://cam.local:554/..."},
        {"rtmp://server/app/streamkey", VideoConfig::kStream, "rtmp://server/..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const VideoConfig config = VideoConfig::forSource(c.source);
        EXPECT_EQ(config.inputDevice, c.kind);
        EXPECT_EQ(config.fileName, c.source);
        EXPECT_TRUE(config.supported());
        EXPECT_EQ(publicSourceName(c.source), c.shown);
    }
}

TEST(LiveVideo, AMissingCameraOrFileIsOneLine) {
    struct Case {
        std::string source;
        const char* says;
    };
    const std::string missingFile =
        (std::filesystem::temp_directory_path() / "tork-no-such-clip.mp4").string();
    const Case cases[] = {{"/dev/video0", "cannot open camera /dev/video0"},
                          {missingFile, "cannot play video "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        if (c.source == "/dev/video0" && std::filesystem::exists(c.source)) continue;
        SaidLines said;
        testWindow();
        VideoCapture video;
        video.source = c.source;
        EXPECT_FALSE(video.start());
        video.update();  // nothing waits: returns at once, the texture stays black
        const auto lines = said.all();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.source), std::string::npos) << lines[0];
    }
}

TEST(LiveVideo, AStreamOnLoopbackFillsTheTextureAndComesBackAfterARestart) {
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    const std::string url = "udp://127.0.0.1:" + std::to_string(port);
    SaidLines said;
    testWindow();
    VideoCapture video;
    video.source = url;
    video.liveStallMs = 700;
    video.liveRetryMs = 300;
    ASSERT_TRUE(video.start());
    Rgba last{};
    {
        // 640 x 480 is larger than the frame texture: it arrives scaled to 512 x 384.
        PatternSender red(url, 640, 480, 230, 20, 20);
        ASSERT_TRUE(red.started());
        ASSERT_TRUE(waitForColour(video, Rgba{230, 20, 20, 255}, 20.0, last)) << describe(last);
        EXPECT_EQ(video.frameWidth, 512);
        EXPECT_EQ(video.frameHeight, 384);
    }
    // The sender is gone: after the stall time, one line; the last picture stays.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (said.count("stopped") == 0 && std::chrono::steady_clock::now() < until) {
        video.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(said.count("stopped"), 1);
    EXPECT_TRUE(near(textureColour(video), Rgba{230, 20, 20, 255}, 24));
    // Sent again (another picture, another size): it comes back, with one line.
    {
        PatternSender green(url, 320, 240, 20, 200, 40);
        ASSERT_TRUE(green.started());
        EXPECT_TRUE(waitForColour(video, Rgba{20, 200, 40, 255}, 20.0, last)) << describe(last);
        EXPECT_EQ(video.frameWidth, 320);
        EXPECT_EQ(video.frameHeight, 240);
    }
    video.stop();
    EXPECT_EQ(said.count("is back"), 1);
    EXPECT_EQ(said.count("stopped"), 1);
    for (const std::string& line : said.all()) {
        EXPECT_NE(line.find(url), std::string::npos) << line;
    }
}
