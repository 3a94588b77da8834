// The archive packer: members under their base names, encrypted and readable by the reader;
// clashing names refused; a failed pack keeps the previous archive; the tool takes its password
// from a file or the environment, never from the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <zip.h>

#include "ArchiveTestSupport.h"
#include "io/ArchiveReader.h"
#include "io/ArchiveSettings.h"
#include "tools/pack/Packer.h"

namespace {

const std::string kPassword = "pack-T3st-Word";

// The inputs are nested paths, one with a backslash inside its folder part, plus an empty file.
// The archive is written into the same scratch folder.
class PackerTest : public testing::Test {
  protected:
    void SetUp() override {
        inputA = scratch.file("data/deepness/loota2.ob3");
        // On POSIX the backslash is just a character of a folder name, yet the member must still
        // be stored as "preset_0.prl".
        inputB = scratch.file("presets\\brisko/right/preset_0.prl");
        inputC = scratch.file("empty.bin");
        writeFile(inputA, contentsA);
        writeFile(inputB, contentsB);
        writeFile(inputC, {});
        archive = scratch.file("blow.job");
    }

    ScratchFolder scratch;
    std::string inputA, inputB, inputC, archive;
    const Bytes contentsA = Bytes(30000, 0x5a);
    const Bytes contentsB = bytesOf("layer records of a preset");
};

// A successful pack must leave no "<archive>.tmp" beside the archive.
TEST_F(PackerTest, StoresEncryptedMembersUnderTheirBaseNames) {
    std::string error;
    ASSERT_TRUE(packArchive(archive, kPassword, {inputA, inputB, inputC}, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(archive + ".tmp"));

    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    // Members are expected in input order, each under its base name only and each AES-256
    // encrypted.
    ASSERT_EQ(zip_get_num_entries(z, 0), 3);
    const char* names[3] = {"loota2.ob3", "preset_0.prl", "empty.bin"};
    for (zip_uint64_t i = 0; i < 3; ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
        EXPECT_STREQ(st.name, names[i]);
        EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
    }
    // The read-only handle is closed with zip_discard, so nothing is written back.
    zip_discard(z);

    Bytes out;
    // An upper-case request finds the lower-case stored name. The empty input extracts as an empty
    // member, and a wrong password finds nothing.
    ASSERT_TRUE(extractArchiveMember(archive, "LOOTA2.OB3", kPassword, out));
    EXPECT_EQ(out, contentsA);
    ASSERT_TRUE(extractArchiveMember(archive, "preset_0.prl", kPassword, out));
    EXPECT_EQ(out, contentsB);
    ASSERT_TRUE(extractArchiveMember(archive, "empty.bin", kPassword, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(extractArchiveMember(archive, "loota2.ob3", "wrong", out));
}

// "loota2.ob3" and "LOOTA2.ob3" differ only by case, so the case-blind reader could not tell them
// apart. The error names both input paths, and no archive file is created.
TEST_F(PackerTest, RefusesInputsTheReaderCouldNotTellApart) {
    const std::string clash = scratch.file("other/LOOTA2.ob3");
    writeFile(clash, bytesOf("another box"));
    std::string error;
    EXPECT_FALSE(packArchive(archive, kPassword, {inputA, inputB, clash}, error));
    EXPECT_NE(error.find(inputA), std::string::npos) << error;
    EXPECT_NE(error.find(clash), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(archive));
}

// A first successful pack sets a baseline. Each failing case must then leave that archive
// byte-for-byte unchanged and leave no temporary file behind.
TEST_F(PackerTest, FailedPackKeepsThePreviousArchive) {
    std::string error;
    ASSERT_TRUE(packArchive(archive, kPassword, {inputA, inputB}, error)) << error;
    const Bytes before = readFile(archive);
    const std::string clash = scratch.file("x/preset_0.PRL");
    writeFile(clash, bytesOf("clash"));
    struct Case {
        const char* what;
        std::string password;
        std::vector<std::string> files;
    } cases[] = {
        {"missing input", kPassword, {inputA, scratch.file("missing.ob3")}},
        {"an input that is a folder", kPassword, {inputA, scratch.path().string()}},
        {"clashing names", kPassword, {inputB, clash}},
        {"no password", "", {inputA}},
        {"no files", kPassword, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(packArchive(archive, c.password, c.files, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(readFile(archive), before);
        EXPECT_FALSE(std::filesystem::exists(archive + ".tmp"));
    }
}

// The built tool runs through the shell with single-quoted paths and discarded stderr. An exit
// status of 0 means the archive was written.
TEST_F(PackerTest, ToolTakesThePasswordFromAFileOrTheEnvironment) {
    const std::string tool = TORK_PACK_EXE;
    const std::string config = scratch.file("archive.cfg");
    writeFile(config, bytesOf("password=" + kPassword + "\n"));
    // The variable is unset so the first run can get its password only from --password-file.
    unsetenv(kArchivePasswordVariable);
    auto run = [&](const std::string& args) {
        return std::system((tool + " " + args + " 2>/dev/null").c_str());
    };
    Bytes out;
    ASSERT_EQ(run("'" + archive + "' --password-file '" + config + "' '" + inputA + "'"), 0);
    ASSERT_TRUE(extractArchiveMember(archive, "loota2.ob3", kPassword, out));
    EXPECT_EQ(out, contentsA);

    const std::string second = scratch.file("second.job");
    // With no --password-file given, the tool takes the password from the environment variable.
    setenv(kArchivePasswordVariable, "from-the-environment", 1);
    EXPECT_EQ(run("'" + second + "' '" + inputB + "'"), 0);
    unsetenv(kArchivePasswordVariable);
    ASSERT_TRUE(extractArchiveMember(second, "preset_0.prl", "from-the-environment", out));
    EXPECT_EQ(out, contentsB);

    // No password anywhere, an unreadable password file, or a password on the command line.
    EXPECT_NE(run("'" + scratch.file("third.job") + "' '" + inputA + "'"), 0);
    // A password file that does not exist is refused, not read as empty.
    EXPECT_NE(run("'" + scratch.file("third.job") + "' --password-file '" +
                  scratch.file("none.cfg") + "' '" + inputA + "'"),
              0);
    // A password given with --password on the command line makes the tool exit non-zero.
    EXPECT_NE(run("'" + scratch.file("third.job") + "' --password secret '" + inputA + "'"), 0);
    // None of the three refused runs may have created the archive.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("third.job")));
}

}  // namespace
