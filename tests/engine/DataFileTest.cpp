// DataFile: little-endian items in memory and on disk, reads past the end, the caller's buffer,
// text helpers and the archive fallback.
#include "io/DataFile.h"

#include <cstring>

#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "tests/engine/EngineTestSupport.h"

// Writes one item of each width into a 15-byte memory block, compares the exact bytes, then reads
// them back through a second DataFile over the same buffer; 1 + 2 + 4 + 4 + 4 bytes fill the block
// exactly, so atEnd holds after the last read.
TEST(DataFile, ItemsAreLittleEndian) {
    unsigned char buffer[15] = {};
    DataFile file(sizeof buffer, buffer);
    file.writeByte(0x1AB);  // only the low byte
    file.writeShort(-2);
    file.writeInt(0x01020304);
    file.writeFloat(0.1);  // narrowed
    file.writeInt(-1);
    EXPECT_FALSE(file.writeFailed());
    // Each multi-byte item is stored lowest byte first: 0x01020304 appears as 04 03 02 01, and -2
    // as a short is FE FF.
    const unsigned char expected[15] = {0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xCD,
                                        0xCC, 0xCC, 0x3D, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);

    DataFile in(sizeof buffer, buffer);
    EXPECT_EQ(in.readByte(), 0xAB);
    EXPECT_EQ(in.readShort(), -2);
    EXPECT_EQ(in.readInt(), 0x01020304);
    // The value was narrowed to single precision on write, so the widened 0.1f is what comes back.
    EXPECT_EQ(in.readFloat(), static_cast<double>(0.1f));
    EXPECT_EQ(in.readInt(), -1);
    EXPECT_TRUE(in.atEnd());
}

TEST(DataFile, ReadsPastTheEndGiveZeros) {
    unsigned char buffer[6] = {1, 2, 3, 4, 5, 6};
    DataFile file(sizeof buffer, buffer);
    file.seek(2);
    unsigned char out[10];
    // From position 2 only 4 of the 6 bytes remain, so read returns the short count and the
    // position stops at the size.
    EXPECT_EQ(file.read(out, 10), 4u);  // 4 bytes left
    EXPECT_EQ(file.tell(), 6);

    file.seek(4);
    // Bytes 05 and 06 fill the low half and the missing high bytes count as zero, giving 0x0605.
    EXPECT_EQ(file.readInt(), 0x0605);  // two bytes, then zeros
    EXPECT_EQ(file.tell(), 6);          // stays at the size
    EXPECT_EQ(file.readInt(), 0);
    EXPECT_EQ(file.readFloat(), 0.0);
    EXPECT_TRUE(file.atEnd());

    // Writes past a memory block's end are dropped and reported.
    file.seek(5);
    // At position 5 the low byte still lands in the last byte of the block, but the high byte is
    // dropped; that partial write sets the failure flag, and close then returns false.
    file.writeShort(0x7777);
    EXPECT_EQ(buffer[5], 0x77);
    EXPECT_TRUE(file.writeFailed());
    EXPECT_FALSE(file.close());
}

TEST(DataFile, CallerBufferHoldsEightLayerRecordsAndStaysTheCallers) {
    TestEngine engine;
    std::vector<Layer> layers(8);
    for (int i = 0; i < 8; ++i) {
        layers[i].effectIndex = i % 4;
        // Each layer sets a different choice in the block its effect index picks, so a shifted or
        // swapped record would fail the comparison below.
        layers[i].blocks[i % 4].slots[12].choice = 100 + i;
    }
    std::vector<unsigned char> buffer(8000, 0xEE);
    {
        DataFile out(buffer.size(), buffer.data());
        for (const Layer& layer : layers) ASSERT_TRUE(saveLayer(layer, out));
        EXPECT_EQ(out.tell(), 8 * kLayerRecordSize);
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(buffer[8 * kLayerRecordSize], 0xEE);  // the rest is untouched

    std::vector<Layer> copies(8);
    DataFile in(buffer.size(), buffer.data());
    for (Layer& layer : copies) ASSERT_TRUE(loadLayer(layer, in));
    in.close();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(copies[i].effectIndex, i % 4);
        EXPECT_EQ(copies[i].blocks[i % 4].slots[12].choice, 100 + i);
    }
    EXPECT_EQ(buffer[0], 0);  // the buffer is still alive and readable after close
}

TEST(DataFile, DiskFileRoundTripSizeSeekAndEnd) {
    ScratchFolder folder;
    {
        DataFile out("items.bin", "wb");
        ASSERT_FALSE(out.failed());
        EXPECT_EQ(out.mode(), DataFile::kDisk);
        out.writeInt(-123456);
        out.writeFloat(2.5);
        out.writeString("layer");
        EXPECT_TRUE(out.close());
    }
    DataFile in("items.bin", "rb");
    ASSERT_FALSE(in.failed());
    // The int and the float take 4 bytes each, which leaves 6 of the 14 bytes for the string.
    EXPECT_EQ(in.size(), 14);
    EXPECT_EQ(in.tell(), 0);
    EXPECT_EQ(in.readInt(), -123456);
    EXPECT_EQ(in.readFloat(), 2.5);
    EXPECT_EQ(in.readString(), "layer");
    // Reading exactly up to the size does not set atEnd; only a read past the end does.
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(in.readInt(), 0);  // past the end
    EXPECT_TRUE(in.atEnd());
    // Seeking to 4 skips the int, so the next item is the float again.
    EXPECT_TRUE(in.seek(4));
    EXPECT_EQ(in.readFloat(), 2.5);
}

// Without an archive lookup, a missing file leaves the object closed: reads give zero and report
// the end, while writes and block reads do nothing.
TEST(DataFile, MissingFileWithoutArchiveFails) {
    ScratchFolder folder;
    DataFile::setArchiveLookup(nullptr);
    DataFile file("presets/none.prl", "rb");
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.mode(), DataFile::kClosed);
    EXPECT_EQ(file.readInt(), 0);
    EXPECT_TRUE(file.atEnd());
    file.writeInt(5);  // ignored
    unsigned char out[4];
    EXPECT_EQ(file.read(out, 4), 0u);
}

TEST(DataFile, ReadLineDropsLineEndsAndStopsAt2059Characters) {
    std::string text = "first\r\nsecond\n" + std::string(3000, 'x') + "\nlast";
    DataFile file(text.size(), text.data());
    EXPECT_EQ(file.readLine(), "first");
    EXPECT_EQ(file.readLine(), "second");
    // An overlong line is cut after 2059 characters, and the next call returns the rest of it, 941
    // characters here.
    EXPECT_EQ(file.readLine().size(), 2059u);
    EXPECT_EQ(file.readLine(), std::string(3000 - 2059, 'x'));
    EXPECT_EQ(file.readLine(), "last");
    EXPECT_TRUE(file.atEnd());
}

// The lookup gets only the part of the path after the last separator, and a hit turns the DataFile
// into a memory file over the bytes it fills in.
TEST(DataFileArchive, MissingFileIsServedFromTheArchiveByBaseName) {
    ScratchFolder folder;
    std::vector<std::string> asked;
    DataFile::setArchiveLookup([&](const std::string& name, std::vector<unsigned char>& out) {
        asked.push_back(name);
        if (name != "preset_0.prl") return false;
        out = {0xFF, 0xFF, 0xFF, 0xFF, 0x01};
        return true;
    });
    {
        DataFile file("presets/brisko/right/bank0/set0/preset_0.prl", "rb");
        ASSERT_FALSE(file.failed());
        EXPECT_EQ(file.mode(), DataFile::kMemory);
        EXPECT_EQ(file.readInt(), -1);
        EXPECT_EQ(file.readByte(), 1);
    }
    {
        // Backslashes also separate folders, so only preset_3.prl is asked for; the lookup refuses
        // it and the open fails.
        DataFile file("presets\\brisko\\left\\bank1\\set2\\preset_3.prl", "rb");
        EXPECT_TRUE(file.failed());
    }
    {
        // A write never goes into an archive member, where it would be silently discarded.
        DataFile file("nofolder/preset_0.prl", "wb");
        EXPECT_TRUE(file.failed());
    }
    DataFile::setArchiveLookup(nullptr);
    // The write open added no name, so the archive was consulted only for the two reads.
    EXPECT_EQ(asked, (std::vector<std::string>{"preset_0.prl", "preset_3.prl"}));
}
