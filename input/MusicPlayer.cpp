// MusicPlayer and MusicDecoder on libmpg123 and the platform audio output. The decoder thread
// keeps a small ring of decoded frames ahead of the audio thread; neither waits on the other
// and the main thread takes no lock while the music plays.
#include "input/MusicPlayer.h"

#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "gl/GlHost.h"
#include "platform/Messages.h"

void reportMediaError(const std::string& text) {
    if (theGlHost != nullptr) {
        theGlHost->reportError(text);
    } else {
        platform::say("Error: %s", text.c_str());
    }
}

// ---- MusicDecoder ------------------------------------------------------------------------

MusicDecoder::~MusicDecoder() {
    close();
}

bool MusicDecoder::open(const std::string& path, std::string* error) {
    close();
    // MP3 goes through libmpg123, as the show's song always has; FFmpeg reads everything else.
    // Only the bytes count: a WAV named .mp3 is a WAV (libmpg123 would find frame headers in
    // its samples and play noise).
    const std::string container = AudioFileReader::probeContainer(path);
    if (container == "mp3") {
        if (openMp3(path)) return true;
        if (error != nullptr) *error = "cannot decode the MP3 audio of " + path;
        return false;
    }
    auto reader = std::make_unique<AudioFileReader>();
    std::string why;
    if (!reader->open(path, why, AudioFileReader::Output::kStereo16)) {
        if (error != nullptr) *error = why;
        return false;
    }
    file = std::move(reader);
    return true;
}

bool MusicDecoder::openMp3(const std::string& path) {
    int error = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    if (h == nullptr) return false;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // A damaged stretch of the file is skipped however long it is: the decoder searches on to
    // the next good frame header instead of giving up after its default 1 KB.
    mpg123_param(h, MPG123_RESYNC_LIMIT, -1, 0.0);
    // One output format whatever the file holds: mono is doubled, other rates are resampled.
    mpg123_format_none(h);
    if (mpg123_format(h, kSampleRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open(h, path.c_str()) != MPG123_OK) {
        mpg123_delete(h);
        return false;
    }
    // Reading the format decodes the first frame header: a file without MP3 audio fails here.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate != kSampleRate ||
        channels != 2 || encoding != MPG123_ENC_SIGNED_16) {
        mpg123_close(h);
        mpg123_delete(h);
        return false;
    }
    handle = h;
    return true;
}

void MusicDecoder::close() {
    file.reset();
    if (handle == nullptr) return;
    mpg123_close(handle);
    mpg123_delete(handle);
    handle = nullptr;
}

bool MusicDecoder::seekMs(int64_t ms) {
    if (file != nullptr) return file->seekMs(ms);
    if (handle == nullptr) return false;
    const off_t frame = off_t(std::max<int64_t>(ms, 0) * kSampleRate / 1000);
    return mpg123_seek(handle, frame, SEEK_SET) >= 0;
}

int MusicDecoder::read(int16_t* out, int frames) {
    if (file != nullptr) return frames > 0 ? file->readStereo(out, frames) : 0;
    if (handle == nullptr || frames <= 0) return 0;
    const size_t frameBytes = 2 * sizeof(int16_t);
    size_t total = 0;
    const size_t wanted = size_t(frames) * frameBytes;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    // Errors in a row without any sound between them before the rest counts as lost.
    constexpr int kMaxErrorsInARow = 64;
    int errors = 0;
    while (total < wanted) {
        size_t done = 0;
        const int result = mpg123_read(handle, bytes + total, wanted - total, &done);
        total += done;
        if (done > 0) errors = 0;
        if (result == MPG123_NEW_FORMAT) continue;  // the format is fixed; nothing changes
        if (result == MPG123_DONE) break;           // the end of the music
        if (result != MPG123_OK) {
            // A damaged frame: the decoder resynchronises on the next read, and the music
            // plays on after the gap.
            if (++errors > kMaxErrorsInARow) break;
            continue;
        }
        if (done == 0) break;
    }
    return int(total / frameBytes);
}

bool MusicDecoder::decodeAll(const std::string& path, int64_t fromMs, std::vector<int16_t>& pcm) {
    pcm.clear();
    MusicDecoder decoder;
    if (!decoder.open(path) || !decoder.seekMs(fromMs)) return false;
    constexpr int kBlock = 16384;
    for (;;) {
        const size_t at = pcm.size();
        pcm.resize(at + 2 * kBlock);
        const int got = decoder.read(pcm.data() + at, kBlock);
        pcm.resize(at + 2 * size_t(got));
        if (got == 0) break;
    }
    return true;
}

// ---- MusicPlayer -------------------------------------------------------------------------

MusicPlayer::MusicPlayer() : ring(2 * size_t(kRingFrames)) {
    if (mpg123_init() != MPG123_OK) reportMediaError("Bass versin 1.6 was not loaded");
    deviceReady = output.init([this](int16_t* out, int frames) { pull(out, frames); });
    if (!deviceReady) reportMediaError("Cannot initialize device");
}

MusicPlayer::~MusicPlayer() {
    stop();
    output.close();
}

bool MusicPlayer::load(const std::string& path) {
    std::string error;
    if (loadNamed(path, error)) return true;
    reportMediaError("Cannot load the music");
    return false;
}

bool MusicPlayer::loadNamed(const std::string& path, std::string& error) {
    stop();
    stream.reset();
    startMs = 0;
    auto decoder = std::make_unique<MusicDecoder>();
    if (!decoder->open(path, &error)) return false;
    stream = std::move(decoder);
    return true;
}

void MusicPlayer::play() {
    stop();
    if (!stream || !deviceReady) return;
    // The device is paused and the decoder stopped: the ring belongs to this thread now.
    writePos = 0;
    readPos = 0;
    decodeEnded = false;
    streamFinished = false;
    stream->seekMs(startMs);
    framesPlayed = startMs * MusicDecoder::kSampleRate / 1000;
    while (int64_t(writePos.load()) < kPrefillFrames && fillRing()) {
    }
    quitDecoder = false;
    decoder = std::thread([this] { decodeLoop(); });
    output.start();
    playing = true;
}

void MusicPlayer::stop() {
    output.stop();
    stopDecoder();
    playing = false;
}

void MusicPlayer::seek(int64_t ms) {
    startMs = std::max<int64_t>(ms, 0);
    if (playing) play();
}

void MusicPlayer::stopDecoder() {
    if (!decoder.joinable()) return;
    quitDecoder = true;
    wake.notify_all();
    decoder.join();
}

bool MusicPlayer::fillRing() {
    if (decodeEnded.load()) return false;
    const uint64_t w = writePos.load(std::memory_order_relaxed);
    const uint64_t r = readPos.load(std::memory_order_acquire);
    const int space = kRingFrames - int(w - r);
    const int offset = int(w % kRingFrames);
    const int frames = std::min({space, kChunkFrames, kRingFrames - offset});
    if (frames <= 0) return false;
    const int got = stream->read(ring.data() + 2 * size_t(offset), frames);
    if (got == 0) {
        decodeEnded = true;
        return false;
    }
    writePos.store(w + uint64_t(got), std::memory_order_release);
    return true;
}

void MusicPlayer::decodeLoop() {
    while (!quitDecoder.load()) {
        if (fillRing()) continue;
        if (decodeEnded.load()) return;
        // The ring is full: sleep until the audio thread has taken some (it wakes us), with a
        // short timeout in case its wake-up came just before this wait.
        std::unique_lock<std::mutex> lock(wakeMutex);
        wake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void MusicPlayer::pull(int16_t* out, int frames) {
    const uint64_t r = readPos.load(std::memory_order_relaxed);
    const uint64_t w = writePos.load(std::memory_order_acquire);
    const int available = int(std::min<uint64_t>(w - r, uint64_t(frames)));
    int copied = 0;
    while (copied < available) {
        const int offset = int((r + uint64_t(copied)) % kRingFrames);
        const int n = std::min(available - copied, kRingFrames - offset);
        std::memcpy(out + 2 * size_t(copied), ring.data() + 2 * size_t(offset),
                    size_t(n) * 2 * sizeof(int16_t));
        copied += n;
    }
    // An empty ring plays silence: at the end of the music, or if decoding ever falls behind.
    std::memset(out + 2 * size_t(copied), 0, size_t(frames - copied) * 2 * sizeof(int16_t));
    readPos.store(r + uint64_t(copied), std::memory_order_release);
    framesPlayed += copied;
    if (copied < frames && decodeEnded.load() && writePos.load() == r + uint64_t(copied)) {
        streamFinished = true;
    }
    wake.notify_one();
}
