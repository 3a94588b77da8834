// DemoRecorder: layer snapshots in 1000 slots, the "demodata.prd" file and the key-driven
// transport of the performance mode.
#include "app/DemoRecorder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/App.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "io/FileWrite.h"
#include "platform/Messages.h"

static_assert(sizeof(App::layers) / sizeof(App::layers[0]) == DemoRecorder::kLayers);

DemoRecorder::DemoRecorder(App* owner) : app(owner), layers(owner->layers) {}

DemoRecorder::DemoRecorder(Layer* const* layerArray) : layers(layerArray) {}

void DemoRecorder::clear() {
    for (auto& s : snapshots) s.reset();
}

int DemoRecorder::snapshotCount() const {
    int n = 0;
    for (const auto& s : snapshots) n += s != nullptr;
    return n;
}

namespace {

void putInt(unsigned char* at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t getInt(const unsigned char* at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

static_assert(DemoRecorder::kLayers * 965 <= DemoRecorder::kOriginOffset,
              "eight layer records leave the origin's bytes free");

void DemoRecorder::capture(unsigned char* buffer) {
    DataFile f(kSnapshotSize, buffer);
    for (int i = 0; i < kLayers; ++i) {
        if (layers[i] != nullptr) saveLayer(*layers[i], f);
    }
    if (hasOrigin) {
        putInt(buffer + kOriginOffset, kOriginTag);
        putInt(buffer + kOriginOffset + 4, originMs);
    }
}

void DemoRecorder::restore(unsigned char* buffer) {
    DataFile f(kSnapshotSize, buffer);
    for (int i = 0; i < kLayers; ++i) {
        if (layers[i] != nullptr) loadLayer(*layers[i], f);
    }
}

void DemoRecorder::record(int32_t t, int32_t previousT) {
    const int32_t slot = t / kUnitsPerSlot;
    if (previousT != -1) {
        const int32_t previousSlot = previousT / kUnitsPerSlot;
        if (slot == previousSlot) return;
        // Slots that time skipped while moving forward lose their old snapshots.
        const int32_t from = previousSlot + 1 > 0 ? previousSlot + 1 : 0;
        const int32_t to = slot < kSlots ? slot : kSlots;
        for (int32_t s = from; s < to; ++s) snapshots[s].reset();
    }
    if (slot < 0 || slot >= kSlots) return;
    snapshots[slot] = std::make_unique<unsigned char[]>(kSnapshotSize);
    capture(snapshots[slot].get());
}

bool DemoRecorder::play(int32_t t) {
    const int32_t slot = t / kUnitsPerSlot;
    if (slot < 0 || slot >= kSlots) return false;
    for (int32_t s = slot; s >= 0; --s) {
        if (snapshots[s]) {
            restore(snapshots[s].get());
            return true;
        }
    }
    return false;
}

int DemoRecorder::latestSnapshotSlot(int slot) const {
    if (slot < 0 || slot >= kSlots) return -1;
    for (int s = slot; s >= 0; --s) {
        if (snapshots[s]) return s;
    }
    return -1;
}

bool DemoRecorder::save() {
    return writeFileSafely(path, [&](DataFile& f) {
        for (int s = 0; s < kSlots; ++s) {
            if (!snapshots[s]) continue;
            f.writeInt(kMagic);
            f.writeInt(s);
            f.write(snapshots[s].get(), kSnapshotSize);
        }
        return !f.writeFailed();
    });
}

bool DemoRecorder::load() {
    lastError.clear();
    DataFile f(path, "rb");
    if (f.failed()) {
        lastError = readProblem(path);
        return false;
    }
    bool first = true;
    while (f.readInt() == kMagic) {
        const int32_t slot = f.readInt();
        if (slot < 0 || slot >= kSlots) {
            lastError =
                "slot " + std::to_string(slot) + " lies outside 0..999; the rest is not read";
            platform::say("%s: %s", path.c_str(), lastError.c_str());
            return false;
        }
        auto buffer = std::make_unique<unsigned char[]>(kSnapshotSize);
        f.read(buffer.get(), kSnapshotSize);  // a short last record leaves zeros
        if (first) {
            // The file's first record says whether the take knows where it began.
            hasOrigin = getInt(buffer.get() + kOriginOffset) == kOriginTag;
            originMs = hasOrigin ? getInt(buffer.get() + kOriginOffset + 4) : 0;
            first = false;
        }
        snapshots[slot] = std::move(buffer);
    }
    return true;
}

// ---- DemoTransport -------------------------------------------------------------------------

std::string DemoTransport::keptTakePath(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    const std::string stem = (p.parent_path() / p.stem()).string();
    const std::string ext = p.extension().string();
    for (int n = 1;; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n) + ext;
        std::error_code error;
        if (!fs::exists(candidate, error) && !error) return candidate;
        if (n > 100000) return candidate;  // a folder full of takes: overwrite the last name
    }
}

bool DemoTransport::toggleRecording(int32_t elapsed) {
    if (state_ == State::Recording) {
        state_ = State::Idle;
        const int count = recorder_.snapshotCount();
        // The previous take is copied aside first; where that fails, the new take goes to the
        // numbered name instead, so no take is ever written over.
        std::string kept;
        std::error_code error;
        if (std::filesystem::exists(recorder_.path, error)) {
            kept = keptTakePath(recorder_.path);
            if (!std::filesystem::copy_file(recorder_.path, kept, error)) {
                const std::string target = recorder_.path;
                recorder_.path = kept;
                const bool saved = recorder_.save();
                recorder_.path = target;
                if (saved) {
                    platform::say("take saved to %s (%d snapshots); %s keeps the previous take",
                                  kept.c_str(), count, target.c_str());
                } else {
                    platform::say("cannot save the recording to %s (%d snapshots kept): %s",
                                  kept.c_str(), count, writeProblem().c_str());
                }
                return saved;
            }
        }
        const bool saved = recorder_.save();
        if (!saved) {
            platform::say("cannot save the recording to %s (%d snapshots kept): %s",
                          recorder_.path.c_str(), count, writeProblem().c_str());
        } else if (kept.empty()) {
            platform::say("take saved to %s (%d snapshots)", recorder_.path.c_str(), count);
        } else {
            platform::say("take saved to %s (%d snapshots); the previous take is now %s",
                          recorder_.path.c_str(), count, kept.c_str());
        }
        return saved;
    }
    recorder_.clear();
    state_ = State::Recording;
    origin_ = elapsed;
    recorder_.hasOrigin = true;
    recorder_.originMs = elapsed;
    previousT_ = -1;
    platform::say("recording the layers");
    return true;
}

bool DemoTransport::togglePlayback(int32_t elapsed) {
    if (state_ == State::Playing) {
        state_ = State::Idle;
        platform::say("playback stopped");
        return true;
    }
    if (state_ == State::Recording) toggleRecording(elapsed);
    DemoRecorder fromFile(recorder_.layers);
    fromFile.path = recorder_.path;
    if (fromFile.load()) {
        recorder_.clear();
        recorder_.snapshots.swap(fromFile.snapshots);
        recorder_.hasOrigin = fromFile.hasOrigin;
        recorder_.originMs = fromFile.originMs;
    }
    if (recorder_.snapshotCount() == 0) {
        platform::say("nothing to play: %s holds no recording", recorder_.path.c_str());
        return false;
    }
    startPlayback(playbackOrigin(recorder_, elapsed));
    platform::say("playing %s", recorder_.path.c_str());
    return true;
}

void DemoTransport::startPlayback(int32_t origin) {
    state_ = State::Playing;
    origin_ = origin;
    lastSlot_ = -1;
}

void DemoTransport::step(int32_t elapsed) {
    const int32_t t = (elapsed - origin_) / kUnitMs;
    const int slot = t / DemoRecorder::kUnitsPerSlot;
    if (state_ == State::Recording) {
        if (slot >= DemoRecorder::kSlots) {
            toggleRecording(elapsed);  // full: stop and save
            return;
        }
        recorder_.record(t, previousT_);
        previousT_ = t;
    } else if (state_ == State::Playing) {
        if (elapsed < origin_) return;  // the music has not reached the take's start yet
        if (slot >= DemoRecorder::kSlots) {
            state_ = State::Idle;
            return;
        }
        // Restoring the same snapshot on every frame would hold the effects' clocks (their
        // integrals) still; a snapshot is restored once, when playback reaches its slot. A
        // sparse recording (one snapshot per scene) thus plays each scene on from its start.
        const int source = recorder_.latestSnapshotSlot(slot);
        if (source != -1 && source != lastSlot_) {
            recorder_.play(t);
            lastSlot_ = source;
        }
    }
}
