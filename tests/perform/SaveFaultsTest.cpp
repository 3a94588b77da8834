// Saves of the performance mode into a presets folder that refuses them: a side's preset
// (Ctrl+F-key) and the recording of layer states. The faults are made so that they stop root
// too (the tests run as root in CI, where a read-only folder does not stop a write): the
// temporary file is a folder, the temporary file leads to /dev/full (a full disk), or a folder
// on the way is a regular file. Each time the previous file stays as it was, one line says what
// was not saved, and the performance goes on.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/DemoRecorder.h"
#include "app/PresetLibrary.h"
#include "engine/PresetRecords.h"
#include "tests/perform/PerformTestSupport.h"

namespace fs = std::filesystem;

namespace {

enum class Fault { TemporaryIsAFolder, DiskFull, ParentIsAFile };

const char* faultName(Fault f) {
    switch (f) {
        case Fault::TemporaryIsAFolder:
            return "the temporary file is a folder";
        case Fault::DiskFull:
            return "the disk is full";
        default:
            return "a folder on the way is a file";
    }
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes writing `target` fail in the way `fault` says. With ParentIsAFile the target's folder is
// replaced by a regular file (there is no previous file then).
void breakTarget(const fs::path& target, Fault fault) {
    const fs::path temporary = target.string() + ".tmp";
    fs::create_directories(target.parent_path());
    switch (fault) {
        case Fault::TemporaryIsAFolder:
            fs::create_directories(temporary / "in-the-way");
            break;
        case Fault::DiskFull:
            fs::create_symlink("/dev/full", temporary);
            break;
        case Fault::ParentIsAFile:
            fs::remove_all(target.parent_path());
            std::ofstream(target.parent_path()) << "not a folder";
            break;
    }
}

bool deviceFullWorks() {
    std::ofstream probe("/dev/full");
    return probe.good();
}

}  // namespace

TEST(SaveFaults, APresetSaveThatFailsKeepsThePreviousFileAndSaysSo) {
    if (!deviceFullWorks()) GTEST_SKIP() << "no /dev/full";
    for (Fault fault : {Fault::TemporaryIsAFolder, Fault::DiskFull, Fault::ParentIsAFile}) {
        SCOPED_TRACE(faultName(fault));
        ScratchFolder folder;
        PerformApp p;
        p.app.layers[0]->effectIndex = 2;
        p.chord({VK_CONTROL}, VK_F1 + 3);  // a good save of preset 3
        const fs::path target = PresetLibrary::presetPath(0, 0, 0, 3);
        ASSERT_TRUE(fs::exists(target));
        const std::string before = contents(target);
        breakTarget(target, fault);

        p.app.layers[0]->effectIndex = 4;
        testing::internal::CaptureStderr();
        p.chord({VK_CONTROL}, VK_F1 + 3);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot write " + target.string()), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        if (fault != Fault::ParentIsAFile) {
            EXPECT_EQ(contents(target), before);  // the previous save is intact
            EXPECT_FALSE(fs::is_regular_file(target.string() + ".tmp"));
        }

        // The performance goes on: keys still act, and loading works where the file is there.
        p.chord({VK_SHIFT}, '2');
        EXPECT_EQ(p.app.currentSet, 2);
        p.chord({VK_SHIFT}, '0');
        if (fault != Fault::ParentIsAFile) {
            p.chord({}, VK_F1 + 3);
            EXPECT_EQ(p.app.layers[0]->effectIndex, 2);  // the old preset, loaded back
        }
    }
}

TEST(SaveFaults, ARecordingThatCannotBeSavedKeepsThePreviousFileAndItsSnapshots) {
    if (!deviceFullWorks()) GTEST_SKIP() << "no /dev/full";
    for (Fault fault : {Fault::TemporaryIsAFolder, Fault::DiskFull, Fault::ParentIsAFile}) {
        SCOPED_TRACE(faultName(fault));
        ScratchFolder folder;
        PerformApp p;
        DemoRecorder demo(&p.app);
        demo.path = "recordings/demodata.prd";
        p.app.layers[0]->effectIndex = 3;
        demo.record(30, -1);
        fs::create_directories("recordings");
        ASSERT_TRUE(demo.save());
        const std::string before = contents(demo.path);
        breakTarget(demo.path, fault);

        DemoTransport transport(demo);
        transport.toggleRecording(0);
        p.app.layers[0]->effectIndex = 5;
        transport.step(100);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(transport.toggleRecording(200));  // stop and save: refused
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot save the recording to " + demo.path), std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        if (fault != Fault::ParentIsAFile) EXPECT_EQ(contents(demo.path), before);
        // The snapshots are still in memory: the recording can be played and saved elsewhere.
        EXPECT_GT(demo.snapshotCount(), 0);
        demo.path = "elsewhere.prd";
        EXPECT_TRUE(demo.save());
    }
}

TEST(SaveFaults, CopyingALayerAndSavingOrLoadingAnEffectPresetSayWhatFailed) {
    ScratchFolder folder;
    PerformApp p;
    p.app.layers[0]->effectIndex = 2;
    const std::string effectPreset = effectPresetPath(1, 2, 3);
    breakTarget(kClipboardPath, Fault::TemporaryIsAFolder);
    breakTarget(effectPreset, Fault::TemporaryIsAFolder);
    struct Case {
        bool ctrl;
        int key;
        std::string line;
    };
    const Case cases[] = {
        {true, 'C', std::string("cannot copy the layer to ") + kClipboardPath + ": Is a directory"},
        {true, VK_NUMPAD0 + 3,
         "cannot save the effect preset " + effectPreset + ": Is a directory"},
        {false, VK_NUMPAD0 + 3, "cannot load the effect preset " + effectPreset + ": no such file"},
        {true, 'V', std::string("cannot paste ") + kClipboardPath + ": no such file"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        if (c.ctrl) {
            p.chord({VK_CONTROL}, c.key);
        } else {
            p.chord({}, c.key);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line + "\n");
        EXPECT_EQ(p.app.layers[0]->effectIndex, 2);
    }
}
