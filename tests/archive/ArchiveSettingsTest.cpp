// The archive password setting: the environment wins, then "archive.cfg" in the working
// directory; the file's first line must read "password=<value>".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ArchiveTestSupport.h"
#include "io/ArchiveSettings.h"

namespace {

// Each case becomes the whole content of archive.cfg. readArchiveConfig accepts only a first line
// that starts exactly with "password=". The value is the rest of that line, up to "\n" or "\r\n",
// with spaces and later '=' signs kept, so "password=a b=c\r\n" gives "a b=c". A leading space, an
// empty first line or an empty file is refused.
TEST(ArchiveSettings, ConfigFileFirstLineForms) {
    ScratchFolder scratch;
    struct Case {
        const char* text;
        bool ok;
        const char* password;
    } cases[] = {
        {"password=abc\n", true, "abc"},
        {"password=a b=c\r\nsecond line\n", true, "a b=c"},
        {"password=last-line-without-feed", true, "last-line-without-feed"},
        {"password=\n", true, ""},
        {"passwd=abc\n", false, ""},
        {" password=abc\n", false, ""},
        {"\npassword=abc\n", false, ""},
        {"", false, ""},
    };
    const std::string path = scratch.file("archive.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path, bytesOf(c.text));
        // The out value starts as "stale" so each case shows that the reader overwrites it, ending
        // empty whenever the line is refused.
        std::string password = "stale";
        EXPECT_EQ(readArchiveConfig(path, password), c.ok);
        EXPECT_EQ(password, c.password);
    }
    std::string password;
    // A config file that does not exist is also refused, not treated as empty.
    EXPECT_FALSE(readArchiveConfig(scratch.file("missing.cfg"), password));
}

TEST(ArchiveSettings, EnvironmentThenWorkingDirectoryFileThenEmpty) {
    ScratchFolder scratch;
    const std::filesystem::path previous = std::filesystem::current_path();
    // archivePassword looks for kArchiveConfigFile relative to the working directory, so the test
    // works inside the scratch folder. With the variable unset and no file there, the result is
    // empty.
    std::filesystem::current_path(scratch.path());
    unsetenv(kArchivePasswordVariable);
    EXPECT_EQ(archivePassword(), "");

    writeFile(scratch.file(kArchiveConfigFile), bytesOf("password=from-file\n"));
    EXPECT_EQ(archivePassword(), "from-file");

    setenv(kArchivePasswordVariable, "from-env", 1);
    EXPECT_EQ(archivePassword(), "from-env");
    setenv(kArchivePasswordVariable, "", 1);
    EXPECT_EQ(archivePassword(), "");  // set, even if empty, overrides the file

    // The previous directory must be restored before the scratch folder's destructor removes the
    // folder the process is standing in. The EXPECTs above are non-fatal, so this always runs.
    unsetenv(kArchivePasswordVariable);
    std::filesystem::current_path(previous);
}

}  // namespace
