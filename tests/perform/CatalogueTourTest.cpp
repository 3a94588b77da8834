// The catalogue tour the build makes: a readable recorded performance whose scenes, taken
// together, show every catalogue effect, and the tour builder's refusal of a bad tour text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/DemoRecorder.h"
#include "engine/PresetRecords.h"
#include "engine/ShowEffects.h"

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty vector, which the callers'
// empty checks catch.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes a little-endian 32-bit signed value at offset p, so bytes 01 02 00 00 give 513 and FF FF
// FF FF gives -1; p + 3 must lie inside the buffer.
int32_t intAt(const std::vector<unsigned char>& b, std::size_t p) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[p]) | static_cast<uint32_t>(b[p + 1]) << 8 |
                                static_cast<uint32_t>(b[p + 2]) << 16 |
                                static_cast<uint32_t>(b[p + 3]) << 24);
}

}  // namespace

TEST(CatalogueTour, ScenesInOrderShowEveryCatalogueEffect) {
    const std::vector<unsigned char> tour =
        readBytes(std::string(TORK_RUNTIME_DIR) + "/catalogue-tour.prd");
    // Each record is an 8-byte header (magic, then slot number) followed by one fixed-size
    // snapshot.
    const std::size_t recordSize = 8 + DemoRecorder::kSnapshotSize;
    ASSERT_FALSE(tour.empty());
    // A trailing partial record leaves a remainder and fails here, before any record is decoded.
    ASSERT_EQ(tour.size() % recordSize, 0u);
    std::set<int> effects;
    int lastSlot = -1;
    for (std::size_t p = 0; p < tour.size(); p += recordSize) {
        ASSERT_EQ(intAt(tour, p), DemoRecorder::kMagic);
        const int slot = intAt(tour, p + 4);
        // Slots must rise strictly, so a repeated slot fails as well as one out of order.
        EXPECT_GT(slot, lastSlot);
        EXPECT_LT(slot, DemoRecorder::kSlots);
        lastSlot = slot;
        // Eight layer records, each an effect index (or -1) the catalogue knows.
        const unsigned char* snapshot = tour.data() + p + 8;
        ASSERT_GT(layerRecordsLength(snapshot, DemoRecorder::kSnapshotSize, 8), 0);
        std::size_t q = 0;
        for (int layer = 0; layer < 8; ++layer) {
            // Layer records are walked as 4 effect bytes and 1 mute byte, plus 960 more only when
            // the effect is not -1: an empty layer takes 5 bytes, a used one 965.
            const int32_t effect = intAt(tour, p + 8 + q);
            q += 5;
            if (effect == -1) continue;
            ASSERT_NE(catalogueEffectInfo(effect), nullptr) << "slot " << slot;
            // The mute byte is the last of the first five, at q - 1 after the step; only unmuted
            // layers count as showing their effect.
            if (tour[p + 8 + q - 1] == 0) effects.insert(effect);  // not muted
            q += 960;
        }
    }
    // About two minutes: the last scene starts within the last quarter of 130 s.
    const int slotMs = DemoTransport::kUnitMs * DemoRecorder::kUnitsPerSlot;
    // lastSlot * slotMs is the start of the last scene in milliseconds.
    EXPECT_GT(lastSlot * slotMs, 100000);
    EXPECT_LT(lastSlot * slotMs, 130000);
    for (int e = kShowEffectCount; e < kCatalogueEffectCount; ++e) {
        if (e == 23) continue;  // NullEffect draws nothing to see
        EXPECT_TRUE(effects.count(e)) << catalogueEffectName(e) << " (" << e << ") is not shown";
    }
}

TEST(CatalogueTour, TheBuilderRefusesABadTourAndKeepsThePreviousFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tork-tour-test";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "tour.prd").string();
    { std::ofstream(out) << "previous"; }
    // The builder takes the tour text, the presets folder and the output path, in that order.
    const std::string bin = std::string(TORK_BIN_DIR) + "/tork-tour";
    const std::string presets = std::string(TORK_RUNTIME_DIR) + "/presets";
    struct Case {
        const char* text;
    } cases[] = {
        {"0 brisko/left/bank1/set0/preset_0.prl\n"},                    // one side missing
        {"5 none none\n2 none none\n"},                                 // out of order
        {"0 brisko/left/bank1/set0/nothing.prl none\n"},                // no such set
        {"x none none\n"},                                              // no time
        {"400 none none\n"},                                            // past five minutes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = (dir / "tour.txt").string();
        { std::ofstream(text) << c.text; }
        const std::string command =
            bin + " " + text + " " + presets + " " + out + " 2>/dev/null";
        // A refusal is a nonzero exit status; its error text is discarded.
        EXPECT_NE(std::system(command.c_str()), 0);
        std::ifstream in(out);
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "previous");
    }
    // The earlier checks are EXPECT rather than ASSERT, so this cleanup runs even when a case
    // fails.
    std::filesystem::remove_all(dir);
}
