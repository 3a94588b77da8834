// LiveOutput: reading the pictures back, pairing them with their show time and the music, and
// the targets' failures (see LiveOutput.h). Main thread.
#include "app/LiveOutput.h"

#include <algorithm>

#include "app/App.h"
#include "app/FrameReadback.h"
#include "app/VideoRecorder.h"
#include "app/window/RenderWindow.h"
#include "input/VideoSource.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace {
constexpr int kSampleRate = 44100;
// How long the end of a run waits at most for a target to take its last packets.
constexpr int kClosingMs = 5000;
}  // namespace

struct LiveOutput::Target {
    std::string what;
    std::string shownName;  // the target without stream keys, for messages
    std::unique_ptr<VideoRecorder> writer;
    int sent = 0;
};

LiveOutput::LiveOutput() = default;

LiveOutput::~LiveOutput() = default;

bool LiveOutput::add(const std::string& what, const std::string& target, int w, int h, int fps) {
    auto t = std::make_unique<Target>();
    t->what = what;
    t->shownName = publicSourceName(target);
    t->writer = std::make_unique<VideoRecorder>();
    // On the fixed-step clock nothing is due at any real time: the run waits for its encoders
    // rather than drop pictures, so it repeats exactly.
    t->writer->setWaitWhenFull(platform::fixedStep() != 0);
    if (!t->writer->openLive(target, w, h, fps, true)) {
        platform::say("cannot start the %s to %s: %s", what.c_str(), t->shownName.c_str(),
                      t->writer->error().c_str());
        failed = true;
        return false;
    }
    platform::log("%s to %s: %d x %d at %d frames a second", what.c_str(), t->shownName.c_str(), w,
                  h, fps);
    if (targets.empty()) {
        width = w;
        height = h;
        periodMs = std::max(1, 1000 / std::max(1, fps));
        readback = std::make_unique<FrameReadback>();
        if (!readback->open(w, h, 2)) readback.reset();
    }
    targets.push_back(std::move(t));
    return true;
}

void LiveOutput::setSound(std::vector<int16_t> pcm) {
    sound = std::move(pcm);
}

void LiveOutput::frame(int32_t t) {
    if (targets.empty()) return;
    // Frames come at the display's rate; a loop that draws faster (the performance mode does
    // not wait for the display) sends one picture per period. A millisecond of slack keeps a
    // display whose period is not a whole number of milliseconds from losing frames.
    if (anyFrame && t - lastFrameT < periodMs - 1) return;
    anyFrame = true;
    lastFrameT = t;
    sendSound(t);
    if (readback) {
        readTimes.push_back(t);
        readback->read([this](const uint8_t* rgba) { sendPicture(rgba, true); });
        return;
    }
    int w = 0, h = 0;
    std::string rgba;
    if (theRenderWindow == nullptr || !theRenderWindow->readBackBuffer(w, h, rgba) || w != width ||
        h != height) {
        return;
    }
    readTimes.push_back(t);
    sendPicture(reinterpret_cast<const uint8_t*>(rgba.data()), false);
}

void LiveOutput::sendSound(int32_t t) {
    // The music up to show time t, so the sound runs with the pictures.
    const int64_t upTo = std::max<int64_t>(0, int64_t(t) * kSampleRate / 1000);
    if (upTo <= soundSent) return;
    std::vector<int16_t> span(static_cast<size_t>(upTo - soundSent) * 2, 0);
    for (int64_t i = soundSent; i < upTo && size_t(i * 2 + 1) < sound.size(); ++i) {
        span[size_t(i - soundSent) * 2] = sound[size_t(i) * 2];
        span[size_t(i - soundSent) * 2 + 1] = sound[size_t(i) * 2 + 1];
    }
    for (auto& target : targets) {
        if (target->writer) target->writer->addAudio(span.data(), int(upTo - soundSent));
    }
    soundSent = upTo;
}

void LiveOutput::sendPicture(const uint8_t* rgba, bool bottomUp) {
    if (readTimes.empty()) return;
    const int32_t t = readTimes.front();
    readTimes.pop_front();
    if (rgba == nullptr) return;  // this picture could not be read back: the stream skips it
    for (auto& target : targets) {
        if (!target->writer) continue;
        if (target->writer->addFrameAt(rgba, bottomUp, t)) {
            ++target->sent;
        } else {
            close(*target, true);
        }
    }
}

void LiveOutput::close(Target& target, bool failedNow) {
    if (!target.writer) return;
    droppedBefore += target.writer->droppedFrames();
    if (failedNow) {
        // A full disk or a network that went away: this target ends, the show does not.
        platform::say("%s to %s stopped: %s; the show goes on", target.what.c_str(),
                      target.shownName.c_str(), target.writer->error().c_str());
        target.writer->finish();
        failed = true;
    } else if (!target.writer->finish()) {
        platform::say("%s to %s failed: %s", target.what.c_str(), target.shownName.c_str(),
                      target.writer->error().c_str());
        failed = true;
    }
    target.writer.reset();
}

bool LiveOutput::finish() {
    // The show is over: its last pictures wait for room rather than be dropped.
    // A peer that stopped reading gets a few seconds, not the rest of time.
    for (auto& target : targets) {
        if (!target->writer) continue;
        target->writer->setWaitWhenFull(true);
        target->writer->endWritesWithin(kClosingMs);
    }
    if (readback) {
        if (theRenderWindow != nullptr) theRenderWindow->makeCurrent();
        readback->drain([this](const uint8_t* rgba) { sendPicture(rgba, true); });
        readback->close();
        readback.reset();
    }
    const int64_t dropped = droppedFrames();
    for (auto& target : targets) {
        const bool open = target->writer != nullptr;
        close(*target, false);
        if (open && target->what == "recording") {
            platform::say("recorded %d frames of the set to %s", target->sent,
                          target->shownName.c_str());
        }
    }
    if (dropped > 0) {
        platform::say(
            "%lld pictures were dropped on the way out (the encoder or the network "
            "fell behind)",
            static_cast<long long>(dropped));
    }
    targets.clear();
    return !failed;
}

int64_t LiveOutput::droppedFrames() const {
    int64_t total = droppedBefore;
    for (const auto& target : targets) {
        if (target->writer) total += target->writer->droppedFrames();
    }
    return total;
}

int LiveOutput::framesSent(const std::string& what) const {
    for (const auto& target : targets) {
        if (target->what == what) return target->sent;
    }
    return 0;
}

// ---- The App's side ------------------------------------------------------------------------

void App::sendLiveFrame(int32_t t) {
    if (!liveOutput) return;
    liveOutput->frame(t);
    droppedOutputFrames = liveOutput->droppedFrames();
}

void App::finishLiveOutput() {
    if (!liveOutput) return;
    window->makeCurrent();
    if (!liveOutput->finish()) failed = true;
    liveOutput.reset();
}
