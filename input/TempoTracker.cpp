// Beat tracking on aubio: the detector's hops and level gate, the ring between the feeding
// thread and the tracker's thread, and the hand-over of the beats found to the main thread.
#include "input/TempoTracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <chrono>
#include <cstring>

// ---- BeatDetector -------------------------------------------------------------------------------

namespace {
// Mean square of a hop at -60 dBFS: 10·log10(1e-6) = -60.
constexpr double kQuietMeanSquare = 1e-6;  // -60 dBFS
}  // namespace

struct BeatDetector::Library {
    aubio_tempo_t* tempo = nullptr;
    fvec_t* in = nullptr;
    fvec_t* out = nullptr;
    // Frees only what was made, so a partly failed setup in the constructor is released when its
    // local pointer goes out of scope.
    ~Library() {
        if (tempo != nullptr) del_aubio_tempo(tempo);
        if (in != nullptr) del_fvec(in);
        if (out != nullptr) del_fvec(out);
    }
};

BeatDetector::BeatDetector() {
    auto lib = std::make_unique<Library>();
    lib->tempo = new_aubio_tempo("default", kWindow, kHop, kRate);
    lib->in = new_fvec(kHop);
    lib->out = new_fvec(2);
    // On any failure `library` stays null: hops are still counted and gated for loudness, but no
    // beat is ever found.
    if (lib->tempo == nullptr || lib->in == nullptr || lib->out == nullptr) return;
    // The library's own gate drops beats in hops quieter than this.
    aubio_tempo_set_silence(lib->tempo, -60);
    library = std::move(lib);
}

BeatDetector::~BeatDetector() = default;

void BeatDetector::process(const float* samples, int n) {
    for (int i = 0; i < n;) {
        // Fills the hop across block edges: with 200 samples filled and n = 100, 56 complete the
        // hop, then 44 start the next.
        const int take = std::min(n - i, kHop - filled);
        std::copy(samples + i, samples + i + take, hop + filled);
        filled += take;
        i += take;
        if (filled == kHop) {
            analyseHop();
            filled = 0;
        }
    }
}

void BeatDetector::analyseHop() {
    double energy = 0;
    for (float s : hop) energy += static_cast<double>(s) * s;
    energy /= kHop;
    position += kHop;
    // lastLoud is the position after the hop, so quietSec reads 0 right after a loud hop.
    if (energy >= kQuietMeanSquare) lastLoud = position;
    if (!library) return;
    std::copy(hop, hop + kHop, library->in->data);
    aubio_tempo_do(library->tempo, library->in, library->out);
    libraryFrames += kHop;
    // A zero in out->data[0] means no beat in this hop.
    if (library->out->data[0] == 0) return;
    // The library places the beat by its own frame count; its offset from the end of this hop
    // gives the position on our count, which does not wrap.
    const int32_t offset =
        static_cast<int32_t>(aubio_tempo_get_last(library->tempo) - libraryFrames);
    // With the last beat at library frame 1000 after 1280 frames, the offset is -280: the beat
    // lies 280 samples before the end of this hop.
    const int64_t at = position + offset;
    // A full list drops its oldest beat, keeping the newest 64.
    if (foundCount == kMaxFound) {
        std::memmove(found, found + 1, sizeof(found[0]) * (kMaxFound - 1));
        foundCount -= 1;
    }
    found[foundCount++] = at;
}

int BeatDetector::takeBeats(int64_t* out, int max) {
    // When max is smaller, the newest n are copied; every found beat is cleared either way.
    const int n = std::min(foundCount, max);
    std::copy(found + (foundCount - n), found + foundCount, out);
    foundCount = 0;
    return n;
}

double BeatDetector::bpmEstimate() const {
    return library ? aubio_tempo_get_bpm(library->tempo) : 0.0;
}

// ---- TempoTracker -------------------------------------------------------------------------------

TempoTracker::TempoTracker() : ring(new float[kRingSize]) {
    pending.valid = detector.valid();
    // The thread starts last, once the ring and the detector are built.
    worker = std::thread([this] { run(); });
}

TempoTracker::~TempoTracker() {
    // run sees the flag within one pass of its loop or one 2 ms sleep, then the join returns.
    stopping = true;
    if (worker.joinable()) worker.join();
}

void TempoTracker::audioBlock(const float* samples, int n) {
    if (n <= 0) return;
    const uint64_t w = written.load(std::memory_order_relaxed);
    const uint64_t r = consumed.load(std::memory_order_acquire);
    // With 260000 unread samples, a 4096-sample block would exceed 262144 and is dropped whole,
    // never split.
    if (w - r + static_cast<uint64_t>(n) > kRingSize) {
        dropped.fetch_add(n, std::memory_order_relaxed);
        return;
    }
    const uint64_t start = w % kRingSize;
    const uint64_t first = std::min<uint64_t>(static_cast<uint64_t>(n), kRingSize - start);
    std::memcpy(&ring[start], samples, first * sizeof(float));
    // Copies the part that wraps to the ring's front; without a wrap it copies nothing.
    std::memcpy(&ring[0], samples + first, (static_cast<uint64_t>(n) - first) * sizeof(float));
    // The release store publishes the samples before the count that the tracker thread acquires.
    written.store(w + static_cast<uint64_t>(n), std::memory_order_release);
}

void TempoTracker::run() {
    int64_t skipped = 0;
    int64_t beats[BeatDetector::kMaxFound];
    while (!stopping.load(std::memory_order_relaxed)) {
        const uint64_t w = written.load(std::memory_order_acquire);
        const uint64_t r = consumed.load(std::memory_order_relaxed);
        if (w == r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const uint64_t start = r % kRingSize;
        // Takes a contiguous run: up to the ring's end and at most 4096 samples.
        const uint64_t n = std::min<uint64_t>({w - r, kRingSize - start, 4096});
        const int64_t lost = dropped.load(std::memory_order_relaxed);
        if (lost > skipped) {
            // Lost samples advance the detector's position, so beat times stay on stream time as
            // streamSec counts it.
            detector.skip(lost - skipped);
            skipped = lost;
        }
        detector.process(&ring[start], static_cast<int>(n));
        const int found = detector.takeBeats(beats, BeatDetector::kMaxFound);
        {
            std::lock_guard<std::mutex> lock(newsLock);
            for (int i = 0; i < found; ++i) {
                // Beats nobody has taken keep only the newest 64.
                if (pending.beatCount == TrackerNews::kMaxBeats) {
                    std::copy(pending.beatSec + 1, pending.beatSec + TrackerNews::kMaxBeats,
                              pending.beatSec);
                    pending.beatCount -= 1;
                }
                // Sample 88200 becomes 2.0 s.
                pending.beatSec[pending.beatCount++] =
                    static_cast<double>(beats[i]) / BeatDetector::kRate;
            }
            pending.bpmEstimate = detector.bpmEstimate();
            pending.quietSec = detector.quietSec();
        }
        // Published before the samples count as analysed, so a caller that waited for them
        // finds their beats.
        consumed.store(r + n, std::memory_order_release);
    }
}

double TempoTracker::streamSec() const {
    const uint64_t w = written.load(std::memory_order_acquire);
    return static_cast<double>(static_cast<int64_t>(w) + dropped.load(std::memory_order_relaxed)) /
           BeatDetector::kRate;
}

bool TempoTracker::waitUntilAnalysed(int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 200 µs until the tracker thread has consumed every written sample.
    while (consumed.load(std::memory_order_acquire) < written.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void TempoTracker::take(TrackerNews& news) {
    std::lock_guard<std::mutex> lock(newsLock);
    news = pending;
    // Only the beats are cleared; the estimate, quiet time and validity carry over to the next
    // take.
    pending.beatCount = 0;
}
