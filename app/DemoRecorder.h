// DemoRecorder: records the state of the eight layers along a time line (one snapshot per ten
// time units, 1000 slots), keeps the snapshots in "demodata.prd" and plays them back into the
// layers. DemoTransport drives it from the performance mode's keys. Owns its snapshot buffers;
// the layers stay the App's. Main thread.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class App;
class Layer;

class DemoRecorder {
  public:
    static constexpr int kSlots = 1000;
    static constexpr int kSnapshotSize = 8000;
    static constexpr int32_t kMagic = 715517;  // bytes FD EA 0A 00
    static constexpr int kUnitsPerSlot = 10;

    static constexpr int kLayers = 8;
    // The take's origin: a tag and the origin in ms, at the end of every snapshot.
    static constexpr int kOriginOffset = kSnapshotSize - 8;
    static constexpr int32_t kOriginTag = 0x454B4154;  // bytes "TAKE"

    // Over the App's eight layers.
    explicit DemoRecorder(App* app);
    // Over eight layers given as an array of kLayers pointers (entries may be null); the array
    // must outlive the recorder.
    explicit DemoRecorder(Layer* const* layers);

    // Frees every snapshot.
    void clear();
    // Reads the file at `path` (slots it does not mention keep what they held). A record whose
    // slot number lies outside 0..999 ends the reading: the file is damaged there. False when
    // the file cannot be opened or a record was refused.
    bool load();
    // Writes every held snapshot to `path`, in slot order; the previous file stays intact when
    // the write fails. Returns success.
    bool save();
    // Takes a snapshot for time `t`; `previousT` is the time of the previous call or -1. Slots
    // skipped since `previousT` are emptied. Times outside slots 0..999 record nothing.
    void record(int32_t t, int32_t previousT);
    // Restores the layers from the latest snapshot at or before time `t`. False when there is
    // none or `t` lies outside slots 0..999.
    bool play(int32_t t);

    bool hasSnapshot(int slot) const {
        return slot >= 0 && slot < kSlots && snapshots[slot] != nullptr;
    }
    // The slot whose snapshot play(t) would restore for a time in `slot`: the latest slot at or
    // before it that holds one; -1 when there is none or `slot` lies outside 0..999.
    int latestSnapshotSlot(int slot) const;
    // The number of slots holding a snapshot.
    int snapshotCount() const;

    // Where a take begins in the music (loop time in ms at its first snapshot). Each snapshot
    // carries it in its spare bytes after the eighth layer record, so the file's layout stays;
    // files written without it read as having none.
    bool hasOrigin = false;
    int32_t originMs = 0;
    // Why the last load() failed: "no such file", a damaged record, ...; empty after success.
    std::string lastError;

    App* app = nullptr;
    Layer* const* layers = nullptr;
    std::string path = "demodata.prd";
    std::array<std::unique_ptr<unsigned char[]>, kSlots> snapshots;

  private:
    void capture(unsigned char* buffer);
    void restore(unsigned char* buffer);
};

// The performance mode's recorder controls: a recording starts at a key press and its time runs
// from there in units of kUnitMs, so 1000 slots of ten units hold five minutes. The take keeps
// the loop time of its start (the music's position), and playback runs it against the same
// music position: it waits for that position, or joins the take where the music is. A take
// without a stored start (an older file) plays from the key press. Each snapshot is restored
// once, when its slot is reached. Stopping a recording keeps the previous take beside the new
// one (demodata_1.prd, demodata_2.prd, ... next to the file) and says where each went.
class DemoTransport {
  public:
    static constexpr int32_t kUnitMs = 30;
    enum class State { Idle, Recording, Playing };

    explicit DemoTransport(DemoRecorder& recorder) : recorder_(recorder) {}

    // Starts a fresh recording at loop time `elapsed` (stopping any playback), or stops the
    // running one and saves it. Returns false when a save failed.
    bool toggleRecording(int32_t elapsed);
    // Loads the recorder's file and plays it from loop time `elapsed`, or stops playing. With no
    // file on disk it plays what the recorder holds. Returns false when nothing can be played.
    bool togglePlayback(int32_t elapsed);
    // Starts playing what the recorder holds with its time line starting at loop time `origin`.
    void startPlayback(int32_t origin);
    // The loop time a take held by `recorder` plays from: its stored start, else `fallback`.
    static int32_t playbackOrigin(const DemoRecorder& recorder, int32_t fallback) {
        return recorder.hasOrigin ? recorder.originMs : fallback;
    }
    // The first free "<stem>_<n><ext>" beside `path` (n from 1).
    static std::string keptTakePath(const std::string& path);
    // Once per frame after the keys: records or restores for loop time `elapsed`. A recording
    // that fills its last slot stops and saves itself; playback stops after the last slot.
    void step(int32_t elapsed);

    State state() const { return state_; }
    // Loop time at which the running recording or playback started.
    int32_t originMs() const { return origin_; }

  private:
    DemoRecorder& recorder_;
    State state_ = State::Idle;
    int32_t origin_ = 0;     // loop time at which the recording or playback started
    int32_t previousT_ = -1;
    int lastSlot_ = -1;       // the snapshot slot restored last during playback
};
