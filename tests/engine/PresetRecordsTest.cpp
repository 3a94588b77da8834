// Layer records: sizes and byte layout, what loading replaces and keeps, damaged files, the
// effect-preset and clipboard files and the safe file writer.
#include "engine/PresetRecords.h"

#include <cstring>

#include "engine/Layer.h"
#include "io/DataFile.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

// Serializes the layers one after another into an 8000-byte in-memory DataFile and keeps only the
// bytes actually written, as counted by tell(). Four full records (3860 bytes) fit with room to
// spare. Every saveLayer call must report success.
std::vector<unsigned char> recordsOf(std::vector<Layer*> layers) {
    std::vector<unsigned char> buffer(8000);
    DataFile file(buffer.size(), buffer.data());
    for (Layer* layer : layers) EXPECT_TRUE(saveLayer(*layer, file));
    buffer.resize(file.tell());
    return buffer;
}

}  // namespace

// Record sizes follow from the layout. An empty layer is the 4-byte effect index plus the mute
// byte, so four of them make 20 bytes. A full layer adds 20 slot records of 48 bytes each: 5 + 960
// = 965, and four of them make 3860.
TEST(LayerRecord, SizesOfEmptyAndFullLayersAndLayerSets) {
    TestEngine engine;
    Layer empty, full;
    empty.mute = true;
    full.effectIndex = 1;

    const std::vector<unsigned char> one = recordsOf({&empty});
    // The effect index -1 appears as four 0xFF bytes, then the mute flag as a single byte; no slot
    // records follow for an empty layer.
    EXPECT_EQ(one, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    EXPECT_EQ(recordsOf({&full}).size(), size_t(kLayerRecordSize));
    EXPECT_EQ(recordsOf({&empty, &empty, &empty, &empty}).size(), 20u);
    EXPECT_EQ(recordsOf({&full, &full, &full, &full}).size(), 3860u);
}

TEST(LayerRecord, SlotRecordLayout) {
    TestEngine engine;
    Layer layer;
    layer.effectIndex = 2;
    ParamBlock& b = layer.blocks[2];
    b.selected = 6;
    ParamSlot& s = b.slots[0];
    s.pool1 = 1;
    s.choice = 0x01020304;
    s.ctr = 130;
    s.reserved0 = -2;
    s.slider1 = 0.5;
    s.slider2 = 2;
    s.reserved2 = -1;
    s.square = true;
    s.double1 = 4;
    s.double2 = 1e6;
    s.reserved1 = 0.25;
    s.count = 9;
    // Only the header and slot 0 are compared, 5 + 48 bytes; the other 19 slot records make up the
    // rest of kLayerRecordSize.
    const std::vector<unsigned char> bytes = recordsOf({&layer});
    const unsigned char expected[5 + 48] = {
        0x02, 0,    0,    0,    0x00,  // effect 2, not muted
        0x01,                          // pool1
        0x04, 0x03, 0x02, 0x01,        // choice
        0x82, 0,    0,    0,           // ctr 130
        0xFE, 0xFF, 0xFF, 0xFF,        // reserved0 -2
        0x00, 0x00, 0x00, 0x3F,        // slider1 0.5f
        0x00, 0x00, 0x00, 0x40,        // slider2 2.0f
        0x00, 0x00, 0x80, 0xBF,        // reserved2 -1.0f
        0x00, 0x01, 0x00,              // smooth, square, flipOnTrigger
        0x00, 0x00, 0x80, 0x40,        // double1 4.0f
        0x00, 0x24, 0x74, 0x49,        // double2 1e6f
        0x00, 0x00, 0x80, 0x3E,        // reserved1 0.25f
        0x09, 0,    0,    0,           // count
        0x06, 0,    0,    0,           // selected
    };
    ASSERT_EQ(bytes.size(), size_t(kLayerRecordSize));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
}

TEST(LayerRecord, LoadReplacesStoredFieldsAndKeepsTheRest) {
    TestEngine engine;
    Layer saved;
    saved.effectIndex = 3;
    ParamSlot& s = saved.blocks[3].slots[14];
    s.slider1 = 0.1;
    s.double2 = 777.5;
    s.ctr = 40;
    s.smooth = true;
    s.flipOnTrigger = true;
    s.count = 12;
    const std::vector<unsigned char> bytes = recordsOf({&saved});

    Layer loaded;
    ParamSlot& t = loaded.blocks[3].slots[14];
    t.envelope = 33;
    t.trigger = 1;
    t.lastCtr = 5;
    t.lastInput = 0.25;
    // The bytes are const, so the DataFile is given its own mutable copy to read from.
    std::vector<unsigned char> copy = bytes;
    DataFile file(copy.size(), copy.data());
    EXPECT_TRUE(loadLayer(loaded, file));
    EXPECT_EQ(loaded.effectIndex, 3);
    // slider1 is stored as a 4-byte float, so 0.1 comes back as the nearest float widened to
    // double. 777.5 in double2 survives exactly because single precision can hold it.
    EXPECT_EQ(t.slider1, static_cast<double>(0.1f));  // single precision, not 0.1
    EXPECT_NE(t.slider1, 0.1);
    EXPECT_EQ(t.double2, 777.5);
    EXPECT_EQ(t.ctr, 40);
    EXPECT_TRUE(t.smooth);
    EXPECT_TRUE(t.flipOnTrigger);
    EXPECT_EQ(t.count, 12);
    // Run-time state and names are not stored.
    EXPECT_EQ(t.envelope, 33.0f);
    // None of envelope, trigger, lastCtr or lastInput is in the 48-byte slot record, so loading
    // leaves the values set before it.
    EXPECT_EQ(t.trigger, 1);
    EXPECT_EQ(t.lastCtr, 5);
    EXPECT_EQ(t.lastInput, 0.25);
    EXPECT_EQ(t.name, "probe314");
}

TEST(LayerRecord, SelectedComesFromTheLastSlotRecord) {
    TestEngine engine;
    Layer layer;
    DataFile file(fixturePath("mixed_selected.prs"), "rb");
    ASSERT_FALSE(file.failed());
    EXPECT_TRUE(loadLayer(layer, file));
    // Each slot record ends with the block's selected value, and reading the 20 records in turn
    // overwrites it each time. The fixture's last slot record therefore decides the result, here
    // 7.
    EXPECT_EQ(layer.effectIndex, 2);
    EXPECT_EQ(layer.blocks[2].selected, 7);
}

TEST(LayerRecord, SelectedOutsideTheSlotsReadsAsNone) {
    TestEngine engine;
    Layer layer;
    layer.effectIndex = 0;
    // A selected value outside the slots 0..19 is written as it stands but reads back as -1,
    // whatever the layer held before (4 here).
    layer.blocks[0].selected = 57;  // as a damaged file would carry it
    std::vector<unsigned char> bytes = recordsOf({&layer});
    layer.blocks[0].selected = 4;
    DataFile file(bytes.size(), bytes.data());
    loadLayer(layer, file);
    EXPECT_EQ(layer.blocks[0].selected, -1);
}

TEST(LayerRecord, InvalidEffectIndexEmptiesTheLayerAndKeepsTheSetInStep) {
    TestEngine engine(4);
    Layer layers[4];
    layers[2].effectIndex = 3;
    DataFile file(fixturePath("invalid_effect.prl"), "rb");
    ASSERT_FALSE(file.failed());
    EXPECT_FALSE(loadLayer(layers[0], file));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(loadLayer(layers[i], file));

    EXPECT_EQ(layers[0].effectIndex, -1);
    EXPECT_TRUE(layers[0].mute);
    EXPECT_EQ(layers[1].effectIndex, 1);
    EXPECT_EQ(layers[1].blocks[1].slots[12].ctr, 131);
    EXPECT_EQ(layers[1].blocks[1].slots[12].slider1, 0.75);
    EXPECT_EQ(layers[1].blocks[1].selected, 12);
    EXPECT_EQ(layers[2].effectIndex, -1);
    EXPECT_TRUE(layers[2].mute);
    EXPECT_EQ(layers[3].effectIndex, 0);
    EXPECT_EQ(layers[3].blocks[0].slots[5].choice, 6);
    EXPECT_EQ(layers[3].blocks[0].selected, 5);
    // 2900 bytes are three full records and one empty one (3 × 965 + 5). The reader ends exactly
    // at the set's end even after the layer with the invalid index, so every later layer starts on
    // its own record.
    EXPECT_EQ(file.tell(), 2900);
}

TEST(LayerRecord, ShortFileReadsMissingItemsAsZero) {
    TestEngine engine(5);
    Layer layer;
    // The 500 bytes hold the 5-byte header, slots 0..9 whole (5 + 10 × 48 = 485) and part of slot
    // 10. Slot 11 starts at byte 533, wholly past the end, so its fields and the last record's
    // selected all read as zero.
    DataFile file(fixturePath("short_preset.prs"), "rb");  // 500 of 965 bytes
    ASSERT_FALSE(file.failed());
    loadLayer(layer, file);
    EXPECT_EQ(layer.effectIndex, 4);
    EXPECT_TRUE(layer.mute);
    const ParamBlock& b = layer.blocks[4];
    EXPECT_EQ(b.slots[0].pool1, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(b.slots[0].slider1), 0.8f);
    // Records past byte 500 (slot 11 on) read as zeros: slider 0, no source (ctr 0 is "time").
    EXPECT_EQ(b.slots[12].slider1, 0.0);
    EXPECT_EQ(b.slots[12].ctr, 0);
    EXPECT_EQ(b.selected, 0);
}

TEST(EffectPresets, NamesAndMissingFiles) {
    EXPECT_EQ(effectPresetPath(1, 4, 7), "presets/set1_ef4_prs7.prs");
    EXPECT_EQ(std::string(kClipboardPath), "presets/clipboard.prs");

    ScratchFolder folder;  // no presets folder: nothing can be written or read
    TestEngine engine;
    Layer layer;
    layer.effectIndex = 1;
    // Without a presets folder, each save and load returns 0 and the layer keeps its effect. Once
    // the folder exists, the save returns 1, and loading the file back restores effect 1 over -1.
    EXPECT_EQ(savePreset(layer, 1, 1, 0), 0);
    EXPECT_EQ(loadPreset(layer, 1, 1, 0), 0);
    EXPECT_EQ(saveClipboard(layer), 0);
    EXPECT_EQ(loadClipboard(layer), 0);
    EXPECT_EQ(layer.effectIndex, 1);

    std::filesystem::create_directory("presets");
    EXPECT_EQ(savePreset(layer, 1, 1, 0), 1);
    layer.effectIndex = -1;
    EXPECT_EQ(loadPreset(layer, 1, 1, 0), 1);
    EXPECT_EQ(layer.effectIndex, 1);
}

TEST(SafeWrite, AFailedWriteKeepsThePreviousFile) {
    ScratchFolder folder;
    ASSERT_TRUE(writeFileSafely("keep.prl", [](DataFile& f) {
        f.writeInt(1234);
        return true;
    }));
    EXPECT_FALSE(writeFileSafely("keep.prl", [](DataFile& f) {
        f.writeInt(99);
        return false;  // e.g. a layer that could not be written
    }));
    // 1234 is 0x04D2, written little-endian as D2 04 00 00. The second writer returns false, so
    // its 99 never replaces the file, and its temporary file is gone afterwards.
    EXPECT_EQ(readBytes("keep.prl"), (std::vector<unsigned char>{0xD2, 0x04, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists("keep.prl.tmp"));
}
