// DataFile's archive fallback wired to the archive reader as the application installs it: a
// preset and a 3D object missing on disk are served from the encrypted archive by base name.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveTestSupport.h"
#include "io/ArchiveReader.h"
#include "io/DataFile.h"
#include "gfx/Ob3Parse.h"
#include "tools/gen/Meshes.h"
#include "tools/pack/Packer.h"

namespace {

const std::string kPassword = "datafile-T3st";

// The working directory (scratch) holds only the packed archive, while the packed inputs live in
// `sources`. Any read that succeeds without a file written into scratch therefore came from the
// archive.
class DataFileArchiveTest : public testing::Test {
  protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        // The fixture moves into scratch before packing, so packArchive writes "blow.job" there
        // and the lookup's relative "blow.job" finds it.
        std::filesystem::current_path(scratch.path());
        // The packed files live elsewhere; the working directory has only the archive.
        std::string error;
        // box receives the encoded bytes of the generated box mesh. They are packed, then compared
        // with what the archive returns and parsed back.
        ASSERT_TRUE(encodeOb3(buildBox(), box, error)) << error;
        writeFile(sources.file("PRESET_0.PRL"), preset);
        writeFile(sources.file("loota2.ob3"), box);
        ASSERT_TRUE(packArchive("blow.job", kPassword,
                                {sources.file("PRESET_0.PRL"), sources.file("loota2.ob3")}, error))
            << error;
    }
    // The lookup is installed through a static call and outlives the test. Clearing it stops later
    // tests from reaching an archive whose folder is about to be removed.
    void TearDown() override {
        DataFile::setArchiveLookup(nullptr);
        std::filesystem::current_path(previous);
    }
    // The password is captured by copy. Every name DataFile asks for is looked up in "blow.job" in
    // the current working directory.
    void installLookup(const std::string& password) {
        DataFile::setArchiveLookup(
            [password](const std::string& name, std::vector<unsigned char>& out) {
                return extractArchiveMember("blow.job", name, password, out);
            });
    }

    ScratchFolder scratch, sources;
    std::filesystem::path previous;
    // Twelve bytes that the first test reads back with readInt, readInt and readFloat, after which
    // the file must be at its end.
    const Bytes preset = {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0, 0, 0x80, 0x3f};
    std::vector<unsigned char> box;
};

// The member is stored as "PRESET_0.PRL" and found from a full lower-case path. Nothing is on
// disk, so the file is served from memory.
TEST_F(DataFileArchiveTest, MissingPresetAndObjectComeFromTheArchive) {
    installLookup(kPassword);
    DataFile presetFile("presets/brisko/right/bank0/set0/preset_0.prl", "rb");
    ASSERT_FALSE(presetFile.failed());
    EXPECT_EQ(presetFile.mode(), DataFile::kMemory);
    EXPECT_EQ(presetFile.readInt(), 1);
    EXPECT_EQ(presetFile.readInt(), -2);
    EXPECT_FLOAT_EQ(static_cast<float>(presetFile.readFloat()), 1.0f);
    EXPECT_TRUE(presetFile.atEnd());

    DataFile objectFile("data/deepness/loota2.ob3", "rb");
    ASSERT_FALSE(objectFile.failed());
    // The buffer is 16 bytes larger than the member. Resizing to read's return shows that reading
    // stops at the member's end.
    std::vector<unsigned char> bytes(box.size() + 16);
    bytes.resize(objectFile.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, box);
    ParsedMesh mesh;
    std::string error;
    ASSERT_TRUE(parseOb3(bytes.data(), bytes.size(), mesh, error)) << error;
    // Parsing checks that the bytes round-trip as a mesh with buildBox's vertex count and no
    // dropped faces.
    EXPECT_EQ(mesh.vertexCount, static_cast<int>(buildBox().vertices.size()));
    EXPECT_EQ(mesh.droppedFaces, 0);
}

TEST_F(DataFileArchiveTest, NotInTheArchiveOrWrongPasswordFails) {
    installLookup(kPassword);
    EXPECT_TRUE(DataFile("data/missing.ob3", "rb").failed());

    // Installing again replaces the earlier lookup. With the wrong password, even members that are
    // present fail.
    installLookup("wrong password");
    EXPECT_TRUE(DataFile("presets/brisko/right/bank0/set0/preset_0.prl", "rb").failed());
    EXPECT_TRUE(DataFile("data/deepness/loota2.ob3", "rb").failed());
}

TEST_F(DataFileArchiveTest, FileOnDiskWinsOverTheArchive) {
    installLookup(kPassword);
    // writeFile creates data/deepness under the working directory. The disk copy takes precedence:
    // the mode is kDisk and the first byte comes from "disk copy".
    writeFile(scratch.file("data/deepness/loota2.ob3"), bytesOf("disk copy"));
    DataFile file("data/deepness/loota2.ob3", "rb");
    ASSERT_FALSE(file.failed());
    EXPECT_EQ(file.mode(), DataFile::kDisk);
    EXPECT_EQ(file.readByte(), 'd');
}

}  // namespace
