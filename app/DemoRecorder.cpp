// DemoRecorder: layer snapshots in 1000 slots, the "demodata.prd" file and the key-driven
// transport of the performance mode.
#include "app/DemoRecorder.h"

#include <cstdio>
#include <cstring>

#include "app/App.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "platform/Messages.h"

// Capture and restore walk kLayers entries through the borrowed pointer, so the App's array must
// hold exactly that many.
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

// Non-null layers append their records in index order and restore reads them back with the same
// null checks, so each record returns to its own layer only while the same entries are null.
void DemoRecorder::capture(unsigned char* buffer) {
    DataFile f(kSnapshotSize, buffer);
    for (int i = 0; i < kLayers; ++i) {
        if (layers[i] != nullptr) saveLayer(*layers[i], f);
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
        // Only the first call in a slot captures: t=57 fills slot 5 and a later t=59 returns here,
        // so the snapshot holds the state on entering the slot.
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
    // For t=57 with slots 5 and 4 empty and slot 3 held, slot 3 is restored.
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
            // Empty slots leave no record in the file.
            if (!snapshots[s]) continue;
            f.writeInt(kMagic);
            f.writeInt(s);
            f.write(snapshots[s].get(), kSnapshotSize);
        }
        return !f.writeFailed();
    });
}

bool DemoRecorder::load() {
    DataFile f(path, "rb");
    if (f.failed()) return false;
    // The first int that is not kMagic ends the reading as a success, so anything after the last
    // whole record is ignored.
    while (f.readInt() == kMagic) {
        const int32_t slot = f.readInt();
        if (slot < 0 || slot >= kSlots) {
            platform::say("%s: slot %d lies outside 0..999; the rest is not read", path.c_str(),
                          slot);
            return false;
        }
        auto buffer = std::make_unique<unsigned char[]>(kSnapshotSize);
        f.read(buffer.get(), kSnapshotSize);  // a short last record leaves zeros
        snapshots[slot] = std::move(buffer);
    }
    return true;
}

// ---- DemoTransport -------------------------------------------------------------------------

bool DemoTransport::toggleRecording(int32_t elapsed) {
    if (state_ == State::Recording) {
        // Idle is set before saving, so a failed save still ends the recording and its snapshots
        // stay in memory.
        state_ = State::Idle;
        const bool saved = recorder_.save();
        platform::say(saved ? "recording saved to %s (%d snapshots)"
                            : "cannot save the recording to %s (%d snapshots kept)",
                      recorder_.path.c_str(), recorder_.snapshotCount());
        return saved;
    }
    recorder_.clear();
    state_ = State::Recording;
    origin_ = elapsed;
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
    // A running recording is saved first, so the file read next holds that take.
    if (state_ == State::Recording) toggleRecording(elapsed);
    DemoRecorder fromFile(recorder_.layers);
    fromFile.path = recorder_.path;
    // The file is read into a separate recorder and swapped in only on success, so a missing or
    // damaged file leaves the held snapshots to play.
    if (fromFile.load()) {
        recorder_.clear();
        recorder_.snapshots.swap(fromFile.snapshots);
    }
    if (recorder_.snapshotCount() == 0) {
        platform::say("nothing to play: %s holds no recording", recorder_.path.c_str());
        return false;
    }
    startPlayback(elapsed);
    platform::say("playing %s", recorder_.path.c_str());
    return true;
}

void DemoTransport::startPlayback(int32_t elapsed) {
    state_ = State::Playing;
    origin_ = elapsed;
    // -1 matches no slot, so the first snapshot reached is restored even if it was the one
    // restored last time.
    lastSlot_ = -1;
}

void DemoTransport::step(int32_t elapsed) {
    // Time runs in 30 ms units from origin_: 4500 ms gives t=150, slot 15; slot 1000 comes at
    // 300000 ms.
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
        if (slot >= DemoRecorder::kSlots) {
            state_ = State::Idle;
            return;
        }
        // Restoring the same snapshot on every frame would hold the effects' clocks (their
        // integrals) still; a snapshot is restored once, when playback reaches its slot. A
        // sparse recording (one snapshot per scene) thus plays each scene on from its start.
        const int source = recorder_.latestSnapshotSlot(slot);
        // The source slot changes only on entering a slot that holds a snapshot, so play(t) runs
        // once per snapshot and restores that one.
        if (source != -1 && source != lastSlot_) {
            recorder_.play(t);
            lastSlot_ = source;
        }
    }
}
