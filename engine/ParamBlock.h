// Parameter slots and the block of twenty slots that every effect instance has on every layer:
// per-frame evaluation of each slot's signal chain (value, integral, envelope, trigger) and the
// keyboard editing of the selected slot. Main thread.
#pragma once
#include <cstdint>
#include <string>

class DataFile;

class ParamSlot {
  public:
    ParamSlot() { reset(); }
    virtual ~ParamSlot() = default;

    int pool1 = 0;               // the slot's switch
    int ctr = -1;                // modulation source 0..kSourceCount-1, -1 for none
    int choice = 0;              // free selector; the band number for the source "band"
    int count = 0;               // trigger rising edges since reset (or a MIDI note number)
    double slider1 = 1.0;        // base value
    double slider2 = 1.0;        // modulation amount
    double double1 = 0;          // modulation term of this frame: 100 * slider2 * shaped input
    double double2 = 0;          // running integral of slider2 * shaped input * deltaMs
    float envelope = 0;          // peak follower of double1
    uint8_t trigger = 0;         // 1 while double1 is above 0.7 * envelope
    int wasAbove = 0;            // trigger of the previous update
    bool smooth = false;         // average with the previous input
    bool square = false;         // square the input
    bool flipOnTrigger = false;  // each trigger rising edge flips pool1
    int lastCtr = 0;             // ctr seen at the previous update
    double lastInput = 0;        // shaped input of the previous update
    std::string name;            // label shown by the control overlay
    int reserved0 = 0;           // spare fields, stored in presets
    double reserved1 = 0;
    double reserved2 = 1.0;

    // The slot's value as effects read it: slider1 + double1 / 100.
    double value() const { return slider1 + double1 / 100; }
    bool on() const { return pool1 != 0; }

    // Restores the reset values; lastCtr, wasAbove, name and reserved0 are kept.
    void reset();
    // One evaluation step with input sample x.
    void update(double deltaMs, double x);
};

class ParamBlock {
  public:
    static constexpr int kSlotCount = 20;

    ParamBlock();
    virtual ~ParamBlock() = default;

    int effectId = -1;
    std::string effectName;
    ParamSlot slots[kSlotCount];
    int selected = -1;   // slot under keyboard editing, -1 for none
    bool learn = false;  // learn mode armed
    double timeMs = 0;   // time argument of the last evaluation
    double prevTimeMs = 0;
    double deltaMs = 0;
    double dragX = 0;  // pointer-drag deltas for the CTRL variant of the arrow keys
    double dragY = 0;

    // reset() on all slots; slot 10 follows "time", every other slot no source; no selection.
    void resetSlots();
    // Reads every slot's source and runs its update; called by the layer before the effect draws.
    void evaluate(double time);
    // Keyboard editing of the block (slot keys, reset, and the selected slot's fields).
    void handleKeys();

    // The 960-byte block record: twenty 48-byte slot records.
    void save(DataFile& file) const;
    // Replaces the stored fields of every slot; `selected` takes the last record's value (a value
    // outside -1..19 from a damaged file reads as -1).
    void load(DataFile& file);

    // True when `selected` names one of the twenty slots.
    bool hasSelection() const { return selected >= 0 && selected < kSlotCount; }

  private:
    double sampleFor(const ParamSlot& slot) const;
    void editSelected();
};

// Sizes of the stored records.
constexpr int kSlotRecordSize = 48;
constexpr int kBlockRecordSize = ParamBlock::kSlotCount * kSlotRecordSize;  // 960
