// The preset library: the show's timeline loads, side save with its folders, load with undo,
// and undo without (or with a damaged) undo slot.
#include "app/PresetLibrary.h"

#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

// Eight layers as the App holds them, with a library over them.
struct Stack {
    Stack() {
        for (int i = 0; i < 8; ++i) {
            owned[i] = std::make_unique<Layer>();
            layers[i] = owned[i].get();
        }
    }
    std::unique_ptr<Layer> owned[8];
    Layer* layers[8] = {};
    int bank = 0;
    int set = 0;
    PresetLibrary library{layers, bank, set};
};

// Writes a left or right layer set whose layers show effects e0..e3 (-1 for none).
void writeLayerSet(const std::string& path, const int (&effects)[4], int choice) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Layer layer;
    DataFile file(path, "wb");
    ASSERT_FALSE(file.failed());
    for (int e : effects) {
        layer.effectIndex = e;
        if (e >= 0) layer.blocks[e].slots[12].choice = choice;
        saveLayer(layer, file);
    }
}

}  // namespace

TEST(PresetLibrary, PathsCarryNegativeNumbers) {
    EXPECT_EQ(PresetLibrary::presetPath(0, 0, 5, -2),
              "presets/brisko/left/bank0/set5/preset_-2.prl");
    EXPECT_EQ(PresetLibrary::presetPath(1, 3, 4, 1),
              "presets/brisko/right/bank3/set4/preset_1.prl");
    EXPECT_STREQ(PresetLibrary::kUndoPath, "presets/undo.prl");
}

TEST(PresetLibrary, ShowPresetOpensAFileOncePerKey) {
    ScratchFolder folder;
    TestEngine engine;
    Stack stack;
    writeLayerSet(PresetLibrary::presetPath(0, 0, 3, 3), {1, 2, -1, 3}, 7);

    stack.library.loadShowPreset(0, 3, 3);
    EXPECT_EQ(stack.layers[0]->effectIndex, 1);
    EXPECT_EQ(stack.layers[3]->blocks[3].slots[12].choice, 7);
    EXPECT_EQ(stack.layers[4]->effectIndex, -1);  // the right side is not touched

    // The same key again reads nothing: a change made since stays.
    stack.layers[0]->effectIndex = 2;
    stack.library.loadShowPreset(0, 3, 3);
    EXPECT_EQ(stack.layers[0]->effectIndex, 2);

    // A missing file changes nothing and is tried once per key change only.
    std::vector<std::string> asked;
    DataFile::setArchiveLookup([&](const std::string& name, std::vector<unsigned char>&) {
        asked.push_back(name);
        return false;
    });
    stack.library.loadShowPreset(0, 5, -2);
    stack.library.loadShowPreset(0, 5, -2);
    DataFile::setArchiveLookup(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"preset_-2.prl"});
    EXPECT_EQ(stack.layers[0]->effectIndex, 2);

    // Back to a key seen before: it is a change, so the file is read again.
    stack.library.loadShowPreset(0, 3, 3);
    EXPECT_EQ(stack.layers[0]->effectIndex, 1);
}

TEST(PresetLibrary, SaveSideCreatesTheFoldersAndWritesFourLayers) {
    ScratchFolder folder;
    TestEngine engine;
    Stack stack;
    stack.bank = 3;
    stack.set = 4;
    stack.layers[1]->effectIndex = 2;
    stack.layers[6]->effectIndex = 0;
    stack.layers[7]->effectIndex = 1;

    EXPECT_TRUE(stack.library.saveSide(0, 1));
    EXPECT_EQ(readBytes("presets/brisko/left/bank3/set4/preset_1.prl").size(),
              size_t(3 * kEmptyLayerRecordSize + kLayerRecordSize));
    EXPECT_TRUE(stack.library.saveSide(1, 1));
    EXPECT_EQ(readBytes("presets/brisko/right/bank3/set4/preset_1.prl").size(),
              size_t(2 * kEmptyLayerRecordSize + 2 * kLayerRecordSize));
}

TEST(PresetLibrary, FailedSaveKeepsThePreviousFile) {
    ScratchFolder folder;
    TestEngine engine;
    Stack stack;
    ASSERT_TRUE(stack.library.saveSide(0, 2));
    const std::string path = PresetLibrary::presetPath(0, 0, 0, 2);
    const std::vector<unsigned char> before = readBytes(path);
    // The temporary file cannot be created: the save fails and the old file stays.
    std::filesystem::create_directory(path + ".tmp");
    stack.layers[0]->effectIndex = 3;
    EXPECT_FALSE(stack.library.saveSide(0, 2));
    EXPECT_EQ(readBytes(path), before);
}

TEST(PresetLibrary, LoadSideKeepsAnUndoThatRestoresTheSide) {
    ScratchFolder folder;
    TestEngine engine;
    Stack stack;
    stack.set = 2;
    writeLayerSet(PresetLibrary::presetPath(1, 0, 2, 5), {3, -1, 0, 1}, 11);
    stack.layers[4]->effectIndex = 2;
    stack.layers[4]->blocks[2].slots[12].choice = 99;
    stack.layers[5]->mute = true;

    EXPECT_TRUE(stack.library.loadSide(1, 5));
    EXPECT_EQ(stack.layers[4]->effectIndex, 3);
    EXPECT_EQ(stack.layers[7]->blocks[1].slots[12].choice, 11);
    EXPECT_FALSE(stack.layers[5]->mute);

    EXPECT_TRUE(stack.library.undoSide(1));
    EXPECT_EQ(stack.layers[4]->effectIndex, 2);
    EXPECT_EQ(stack.layers[4]->blocks[2].slots[12].choice, 99);
    EXPECT_TRUE(stack.layers[5]->mute);
    EXPECT_EQ(stack.layers[6]->effectIndex, -1);

    // Loading a missing preset changes nothing and keeps the undo slot.
    const std::vector<unsigned char> undo = readBytes(PresetLibrary::kUndoPath);
    EXPECT_FALSE(stack.library.loadSide(1, 6));
    EXPECT_EQ(stack.layers[4]->effectIndex, 2);
    EXPECT_EQ(readBytes(PresetLibrary::kUndoPath), undo);
}

TEST(PresetLibrary, LoadSideSaysWhenItCannotKeepAnUndo) {
    ScratchFolder folder;
    TestEngine engine;
    Stack stack;
    writeLayerSet(PresetLibrary::presetPath(0, 0, 0, 1), {3, -1, 0, 1}, 11);
    writeLayerSet(PresetLibrary::presetPath(0, 0, 0, 2), {2, 2, 2, 2}, 7);
    ASSERT_TRUE(stack.library.loadSide(0, 1));
    const std::vector<unsigned char> undo = readBytes(PresetLibrary::kUndoPath);
    // The undo slot's temporary file cannot be created: the load goes ahead, says so, and the
    // earlier undo slot stays whole.
    std::filesystem::create_directory(std::string(PresetLibrary::kUndoPath) + ".tmp");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(stack.library.loadSide(0, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write presets/undo.prl: undo will not bring back the layers this load "
              "replaces\n");
    EXPECT_EQ(stack.layers[0]->effectIndex, 2);
    EXPECT_EQ(readBytes(PresetLibrary::kUndoPath), undo);
}

TEST(PresetLibrary, UndoWithoutACompleteUndoSlotChangesNothing) {
    ScratchFolder folder;
    TestEngine engine;
    Stack stack;
    stack.layers[0]->effectIndex = 1;
    EXPECT_FALSE(stack.library.undoSide(0));  // no undo slot on disk
    EXPECT_EQ(stack.layers[0]->effectIndex, 1);

    // An undo slot cut inside its second record.
    std::filesystem::create_directory("presets");
    writeLayerSet(PresetLibrary::kUndoPath, {-1, 2, 2, 2}, 0);
    std::filesystem::resize_file(PresetLibrary::kUndoPath, 700);
    EXPECT_FALSE(stack.library.undoSide(0));
    EXPECT_EQ(stack.layers[0]->effectIndex, 1);
}
