// The layer-state recorder: slots and skipping, playback search, the "demodata.prd" format with
// its refusals, and the transport the performance mode drives it with.
#include "app/DemoRecorder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/perform/PerformTestSupport.h"

namespace {

// Marks the stack so that a snapshot can be told apart: layer 0 shows `effect`.
void mark(PerformApp& p, int effect) { p.app.layers[0]->effectIndex = effect; }
int marked(PerformApp& p) { return p.app.layers[0]->effectIndex; }

}  // namespace

TEST(DemoRecorder, RecordAndPlaySlots) {
    PerformApp p;
    DemoRecorder demo(&p.app);
    mark(p, 1);
    demo.record(15, -1);  // slot 1
    demo.record(25, 15);  // slot 2
    mark(p, 2);
    demo.record(5, -1);  // slot 0
    mark(p, 3);
    demo.record(7, 5);   // same slot: nothing
    mark(p, 4);
    demo.record(35, 7);  // frees 1 and 2, records 3
    EXPECT_TRUE(demo.hasSnapshot(0));
    EXPECT_FALSE(demo.hasSnapshot(1));
    EXPECT_FALSE(demo.hasSnapshot(2));
    EXPECT_TRUE(demo.hasSnapshot(3));

    struct Case {
        int32_t t;
        bool restores;
        int effect;
    };
    const Case cases[] = {
        {34, true, 4}, {29, true, 2}, {-15, false, -1}, {10000, false, -1}, {-5, true, 2},
        {9999, true, 4},  // slot 999 searches down to slot 3
    };
    for (const Case& c : cases) {
        mark(p, -1);
        EXPECT_EQ(demo.play(c.t), c.restores) << c.t;
        EXPECT_EQ(marked(p), c.effect) << c.t;
    }
    // Moving backward frees nothing; times outside the slots record nothing.
    demo.record(12, 35);
    EXPECT_TRUE(demo.hasSnapshot(3));
    EXPECT_TRUE(demo.hasSnapshot(1));
    // A jump past the last slot records nothing but still empties the slots it skipped.
    demo.record(10000, 12);
    demo.record(-20, -1);
    EXPECT_FALSE(demo.hasSnapshot(3));
    EXPECT_EQ(demo.snapshotCount(), 2);
    demo.clear();
    EXPECT_EQ(demo.snapshotCount(), 0);
}

TEST(DemoRecorder, FileRoundTripAndFormat) {
    ScratchFolder folder;
    PerformApp p;
    DemoRecorder demo(&p.app);
    mark(p, 3);
    p.app.layers[7]->effectIndex = 5;
    p.app.layers[7]->blocks[5].slots[14].slider1 = -2.5;
    demo.record(30, -1);
    mark(p, 5);
    demo.record(70, -1);
    ASSERT_TRUE(demo.save());

    const std::vector<unsigned char> bytes = readBytes("demodata.prd");
    ASSERT_EQ(bytes.size(), 2u * (8 + 8000));
    const unsigned char head[8] = {0xFD, 0xEA, 0x0A, 0x00, 3, 0, 0, 0};
    EXPECT_TRUE(std::equal(head, head + 8, bytes.begin()));
    EXPECT_EQ(bytes[8008 + 4], 7);

    // Loading fills only the slots the file names; the others keep what they held.
    DemoRecorder again(&p.app);
    mark(p, 1);
    again.record(500, -1);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.snapshotCount(), 3);
    p.app.layers[7]->blocks[5].slots[14].slider1 = 0;
    mark(p, -1);
    ASSERT_TRUE(again.play(39));
    EXPECT_EQ(marked(p), 3);
    EXPECT_EQ(p.app.layers[7]->effectIndex, 5);
    EXPECT_FLOAT_EQ(static_cast<float>(p.app.layers[7]->blocks[5].slots[14].slider1), -2.5f);
    ASSERT_TRUE(again.play(503));
    EXPECT_EQ(marked(p), 1);
}

TEST(DemoRecorder, DamagedFilesAreReadOnlyAsFarAsTheyHold) {
    struct Record {
        int32_t magic, slot;
        int bytes;  // snapshot bytes written (8000 for a whole record)
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        bool loads;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {"slots 3 and 7", {{715517, 3, 8000}, {715517, 7, 8000}}, true, {3, 7}},
        {"a wrong magic ends the reading", {{715517, 3, 8000}, {1, 7, 8000}}, true, {3}},
        {"a short last record is kept", {{715517, 4, 100}}, true, {4}},
        {"slot 1000 is refused", {{715517, 2, 8000}, {715517, 1000, 8000}, {715517, 5, 8000}},
         false, {2}},
        {"a negative slot is refused", {{715517, -1, 8000}}, false, {}},
        {"a huge slot is refused", {{715517, 0x7FFFFFFF, 8000}}, false, {}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        {
            std::ofstream out("demodata.prd", std::ios::binary);
            for (const Record& r : c.records) {
                out.write(reinterpret_cast<const char*>(&r.magic), 4);
                out.write(reinterpret_cast<const char*>(&r.slot), 4);
                out.write(std::string(r.bytes, '\0').data(), r.bytes);
            }
        }
        PerformApp p;
        DemoRecorder demo(&p.app);
        EXPECT_EQ(demo.load(), c.loads) << c.what;
        std::vector<int> held;
        for (int s = 0; s < DemoRecorder::kSlots; ++s) {
            if (demo.hasSnapshot(s)) held.push_back(s);
        }
        EXPECT_EQ(held, c.slots) << c.what;
    }
    ScratchFolder empty;
    PerformApp p;
    DemoRecorder demo(&p.app);
    EXPECT_FALSE(demo.load());  // no file: nothing changes
    EXPECT_EQ(demo.snapshotCount(), 0);
}

TEST(DemoTransport, ATakePlaysAgainstTheMusicPositionItWasRecordedAt) {
    ScratchFolder folder;
    PerformApp p;
    DemoRecorder demo(&p.app);
    DemoTransport transport(demo);
    const int32_t slotMs = DemoTransport::kUnitMs * DemoRecorder::kUnitsPerSlot;

    // Recording starts at loop time (music position) 5000; the stack changes after one and
    // two slots.
    transport.toggleRecording(5000);
    for (int32_t t = 5000; t < 5000 + 3 * slotMs; t += 40) {
        mark(p, t < 5000 + slotMs ? 1 : t < 5000 + 2 * slotMs ? 2 : 3);
        transport.step(t);
    }
    ASSERT_TRUE(transport.toggleRecording(5000 + 3 * slotMs));
    EXPECT_TRUE(std::filesystem::exists("demodata.prd"));
    EXPECT_EQ(demo.snapshotCount(), 3);

    // Played from loop time 2000, before the take's start: nothing until the music reaches
    // 5000, then each slot's state as its slot begins, kept in between.
    demo.clear();
    ASSERT_TRUE(transport.togglePlayback(2000));
    EXPECT_EQ(transport.state(), DemoTransport::State::Playing);
    mark(p, 9);
    for (int32_t t = 2000; t < 5000; t += 40) transport.step(t);
    EXPECT_EQ(marked(p), 9) << "restored before the take's start";
    for (int slot = 0; slot < 3; ++slot) {
        mark(p, -1);
        transport.step(5000 + slot * slotMs);
        EXPECT_EQ(marked(p), slot + 1);
        mark(p, 9);  // a later frame of the same slot restores nothing
        transport.step(5000 + slot * slotMs + 40);
        EXPECT_EQ(marked(p), 9);
    }
    transport.togglePlayback(30000);
    EXPECT_EQ(transport.state(), DemoTransport::State::Idle);

    // Started in the middle of the take, it joins where the music is; --play-demo's loader
    // reads the same start from the file.
    ASSERT_TRUE(transport.togglePlayback(5000 + slotMs + 100));
    transport.step(5000 + slotMs + 100);
    EXPECT_EQ(marked(p), 2);
    DemoRecorder fromFile(&p.app);
    ASSERT_TRUE(fromFile.load());
    EXPECT_TRUE(fromFile.hasOrigin);
    EXPECT_EQ(DemoTransport::playbackOrigin(fromFile, 0), 5000);
}

TEST(DemoTransport, ATakeWithoutAStartPlaysFromTheKeyPressAsBefore) {
    // A file written before takes kept their start: its snapshots' spare bytes are zero.
    ScratchFolder folder;
    PerformApp p;
    DemoRecorder demo(&p.app);
    mark(p, 4);
    demo.record(0, -1);
    ASSERT_TRUE(demo.save());
    DemoRecorder older(&p.app);
    ASSERT_TRUE(older.load());
    EXPECT_FALSE(older.hasOrigin);
    EXPECT_EQ(DemoTransport::playbackOrigin(older, 0), 0);  // --play-demo: the music's start
    DemoTransport transport(older);
    mark(p, 9);
    ASSERT_TRUE(transport.togglePlayback(20000));  // F11: from the press
    transport.step(20000);
    EXPECT_EQ(marked(p), 4);
}

TEST(DemoTransport, EachTakeKeepsThePreviousOneAndSaysWhereItWent) {
    ScratchFolder folder;
    PerformApp p;
    DemoRecorder demo(&p.app);
    DemoTransport transport(demo);
    std::vector<std::string> lines;
    for (int take = 1; take <= 3; ++take) {
        mark(p, take);
        transport.toggleRecording(1000 * take);
        transport.step(1000 * take);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(transport.toggleRecording(1000 * take + 40));
        lines.push_back(testing::internal::GetCapturedStderr());
    }
    EXPECT_EQ(lines[0], "take saved to demodata.prd (1 snapshots)\n");
    EXPECT_EQ(lines[1],
              "take saved to demodata.prd (1 snapshots); the previous take is now "
              "demodata_1.prd\n");
    EXPECT_EQ(lines[2],
              "take saved to demodata.prd (1 snapshots); the previous take is now "
              "demodata_2.prd\n");
    // Oldest to newest: demodata_1, demodata_2, demodata.
    const char* files[] = {"demodata_1.prd", "demodata_2.prd", "demodata.prd"};
    for (int take = 1; take <= 3; ++take) {
        DemoRecorder read(&p.app);
        read.path = files[take - 1];
        ASSERT_TRUE(read.load()) << read.path;
        mark(p, -1);
        read.play(0);
        EXPECT_EQ(marked(p), take) << read.path;
        EXPECT_EQ(read.originMs, 1000 * take) << read.path;
    }
}

TEST(DemoTransport, ASparseRecordingRestoresEachSceneOnceAndLetsItRunOn) {
    ScratchFolder folder;
    PerformApp p;
    DemoRecorder demo(&p.app);
    DemoTransport transport(demo);
    const int32_t slotMs = DemoTransport::kUnitMs * DemoRecorder::kUnitsPerSlot;
    // Two scenes, in slots 0 and 10 (as the catalogue tour is built).
    mark(p, 1);
    demo.record(0, -1);
    mark(p, 2);
    demo.record(10 * DemoRecorder::kUnitsPerSlot, -1);

    transport.startPlayback(0);
    transport.step(0);
    EXPECT_EQ(marked(p), 1);
    mark(p, 7);  // the scene runs on: later slots without a snapshot restore nothing
    for (int slot = 1; slot < 10; ++slot) transport.step(slot * slotMs);
    EXPECT_EQ(marked(p), 7);
    transport.step(10 * slotMs + 40);
    EXPECT_EQ(marked(p), 2);
    mark(p, 8);
    transport.step(12 * slotMs);
    EXPECT_EQ(marked(p), 8);
}

TEST(DemoTransport, AFullRecordingStopsAndSavesItself) {
    ScratchFolder folder;
    PerformApp p;
    DemoRecorder demo(&p.app);
    DemoTransport transport(demo);
    transport.toggleRecording(0);
    const int32_t fullMs = DemoTransport::kUnitMs * DemoRecorder::kUnitsPerSlot * DemoRecorder::kSlots;
    EXPECT_GE(fullMs, 3 * 60 * 1000);  // several minutes
    for (int32_t t = 0; t <= fullMs; t += 100) transport.step(t);
    EXPECT_EQ(transport.state(), DemoTransport::State::Idle);
    EXPECT_EQ(demo.snapshotCount(), DemoRecorder::kSlots);
    EXPECT_EQ(std::filesystem::file_size("demodata.prd"), 1000u * 8008u);
}
