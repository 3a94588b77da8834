// Runs of the `tork` program whose --data names no usable runtime folder: a missing folder, a
// regular file, and folders without the shaders every run reads first. Each ends at once with
// one line that names the folder and exit status 1, in the show and in the performance mode.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/show/ShowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs tork headless with `arguments`; the exit status (-1 when it did not end normally), with
// standard error in `errors`.
int runTork(const std::string& arguments, const std::string& errFile, std::string& errors) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string command = std::string("'") + TORK_EXECUTABLE + "' --windowed --frames 2 " +
                                arguments + " > /dev/null 2> '" + errFile + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    std::ostringstream text;
    text << in.rdbuf();
    errors = text.str();
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(RuntimeFolder, AnUnusableDataFolderEndsTheRunWithOneLine) {
    const fs::path dir = scratchFolder("runtime-folder");
    const fs::path file = dir / "a-file";
    std::ofstream(file) << "not a folder";
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    // Data and presets but no shaders: what a wrong --data that looks nearly right gives.
    const fs::path noShaders = dir / "no-shaders";
    fs::create_directories(noShaders / "data");
    fs::create_directories(noShaders / "presets");
    const fs::path missing = dir / "no" / "such" / "folder";
    const fs::path inputs[] = {missing, file, empty, noShaders};
    for (const fs::path& folder : inputs) {
        for (const char* mode : {"", "--perform "}) {
            SCOPED_TRACE(folder.string() + " " + mode);
            std::string errors;
            const int status = runTork(std::string(mode) + "--data '" + folder.string() + "'",
                                       (dir / "stderr.txt").string(), errors);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find("cannot use data folder " + folder.string()), std::string::npos)
                << errors;
        }
    }
}
