// VideoCapture: the frame hand-over between the streaming thread and the main thread, the key
// handling, and the upload of each frame into the live video texture.
#include "input/VideoCapture.h"

#include <algorithm>

#include "engine/EngineContext.h"
#include "gl/GlHost.h"
#include "gfx/ScreenPasses.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

VideoCapture* theVideoCapture = nullptr;

namespace {
// How long the main thread waits for a frame each frame.
constexpr uint32_t kFrameWaitMs = 5;
// Bounds of the waits on the fixed-step clock, only against a streaming thread that hangs.
constexpr uint32_t kSettleWaitMs = 2000;
constexpr uint32_t kDeliveryWaitMs = 1000;
}  // namespace

VideoCapture::VideoCapture() {
    if (theGlHost != nullptr) {
        texture = std::make_unique<Texture>(512, 256);
        texture->setRepeat(false);
        // The frame texture is made on the loader context; the two contexts share textures.
        theGlHost->acquireContext();
        frameTexture = std::make_unique<Texture>(512, 512);
        frameTexture->setRepeat(false);
        glFinish();  // complete before the render context uses it
        theGlHost->releaseContext();
        // Releasing the loader context leaves no context current: take the render one back.
        theGlHost->makeCurrent();
    }
    theVideoCapture = this;
}

VideoCapture::~VideoCapture() {
    stop();
    if (uploadTarget != 0 && gl.glDeleteFramebuffers != nullptr) {
        gl.glDeleteFramebuffers(1, &uploadTarget);
    }
    if (theVideoCapture == this) theVideoCapture = nullptr;
}

bool VideoCapture::start() {
    stop();
    VideoConfig config =
        source.empty() ? VideoConfig::parse(configuration) : VideoConfig::forSource(source);
    config.stallMs = liveStallMs;
    config.retryMs = liveRetryMs;
    auto opened = std::make_unique<VideoSource>();
    if (!opened->open(config)) {
        // The show's own video may be missing without a word; the user's source may not.
        if (!source.empty()) platform::sayLine(opened->error());
        return false;
    }
    frameWidth = opened->width();
    frameHeight = opened->height();
    frameRate = opened->frameRate();
    frameReady = std::make_unique<platform::SyncEvent>(true);
    frameDone = std::make_unique<platform::SyncEvent>(false);
    pendingFrame = nullptr;
    framesTaken = 0;
    if (startAtMs >= 0) opened->seek(startAtMs);
    graph = std::move(opened);
    if (paused) graph->pause();
    return graph->run([this](const uint8_t* pixels, int width, int height) {
        frameProcedure(pixels, width, height);
    });
}

void VideoCapture::stop() {
    if (!graph) return;
    graph->requestStop();
    frameDone->set();  // a frame procedure that waits returns, and the thread ends
    graph->stop();
    graph.reset();
    // The frame buffer belonged to the source: nothing may upload from it any more.
    frameReady->reset();
    pendingFrame = nullptr;
}

void VideoCapture::pause() {
    if (graph) graph->pause();
    paused = true;
}

void VideoCapture::resume() {
    if (graph) graph->resume();
    paused = false;
}

void VideoCapture::seek(int64_t ms) {
    startAtMs = std::max<int64_t>(ms, 0);
    if (graph) graph->seek(startAtMs);
}

void VideoCapture::frameProcedure(const uint8_t* pixels, int width, int height) {
    pendingFrame = pixels;
    pendingWidth = width;
    pendingHeight = height;
    frameReady->set();
    frameDone->wait();
}

void VideoCapture::update() {
    drewIntoBackBuffer = false;
    if (KeyTables* keys = engineContext().keys) handleKeys(*keys);
    if (!waitForFrame()) return;
    uploadFrame();
    finishFrame();
}

void VideoCapture::handleKeys(KeyTables& keys) {
    if (keys.takePressed(VK_SUBTRACT)) adjustLevel = std::max(adjustLevel - 1, 0);
    if (keys.takePressed(VK_ADD)) adjustLevel = std::min(adjustLevel + 1, 172);
    if (keys.takePressed(VK_DIVIDE)) adjustContrast = std::max(adjustContrast - 1, 0);
    if (keys.takePressed(VK_MULTIPLY)) adjustContrast = std::min(adjustContrast + 1, 144);
    if (keys.takePressed(VK_PAUSE)) ++pausePresses;
}

bool VideoCapture::waitForFrame() {
    if (!graph || !frameReady) return false;
    uint32_t waitMs = kFrameWaitMs;
    if (platform::fixedStep() != 0) {
        // Whether a frame comes is decided by now: wait for it if it does, not at all if not.
        graph->waitUntilSettled(platform::ticks(), framesTaken, kSettleWaitMs);
        waitMs = graph->deliveredFrames() > framesTaken ? kDeliveryWaitMs : 0;
    }
    return frameReady->wait(waitMs) && pendingFrame != nullptr;
}

void VideoCapture::uploadFrame() {
    if (!texture || !frameTexture || pendingFrame == nullptr) return;
    // At most 512 x 512 (the sources scale larger pictures down).
    frameWidth = std::clamp(pendingWidth, 0, 512);
    frameHeight = std::clamp(pendingHeight, 0, 512);
    frameTexture->bind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth, frameHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                    pendingFrame);
    if (!uploadTargetTried) {
        uploadTargetTried = true;
        uploadTarget = textureFramebuffer(texture->glName);
    }
    // The same quad either way: drawn into the texture it gives the pixels the copy would.
    GLint previous = 0;
    if (uploadTarget != 0) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, uploadTarget);
    }
    drawTextureQuad(1.0f, 512, 256, float(frameWidth) / 512.0f, float(frameHeight) / 512.0f,
                    frameTexture.get());
    if (uploadTarget != 0) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        texture->contentChanged();
    } else {
        texture->copyFromFramebuffer();
        drewIntoBackBuffer = true;
    }
    resetState();
}

void VideoCapture::finishFrame() {
    if (!frameReady) return;
    ++framesTaken;
    frameReady->reset();
    frameDone->set();
}
