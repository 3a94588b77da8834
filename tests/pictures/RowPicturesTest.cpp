// The pictures of the 18 timeline rows, drawn by the `tork` program on the fixed step, against
// their saved copies (drawn by the exact forms of every pass): a change to how the show draws must
// leave what it draws as it was, within what no viewer can see (a faster form's tolerance). A
// picture beyond that stays in the scratch folder to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "tools/pictures/PictureCompare.h"

namespace fs = std::filesystem;

// How a row reads in test names and messages.
void PrintTo(const ShowRow& row, std::ostream* os) {
    *os << row.name;
}

namespace {

// Runs the show at `row` as tork-pictures does and gives the path of its picture ("" on failure).
std::string drawRow(const ShowRow& row) {
    const fs::path dir = fs::temp_directory_path() / "tork-picture-tests";
    fs::create_directories(dir);
    const std::string png = (dir / (row.name + ".png")).string();
    fs::remove(png);
    const std::string command =
        "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" TORK_EXECUTABLE "' --data '" +
        std::string(TORK_RUNTIME_DIR) + "' --windowed --start-at " + std::to_string(row.startMs) +
        " --fixed-step " + std::to_string(kRowStepMs) + " --frames " + std::to_string(kRowFrames) +
        " --screenshot '" + png + "'";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return png;
}

class RowPictures : public testing::TestWithParam<ShowRow> {};

TEST_P(RowPictures, MatchTheirSavedCopies) {
    const ShowRow& row = GetParam();
    const std::string reference =
        std::string(TORK_FIXTURES_DIR) + "/pictures/rows/" + row.name + ".png";
    std::string error;
    const Picture saved = readPicture(reference, &error);
    ASSERT_FALSE(saved.empty()) << reference << ": " << error;
    const std::string png = drawRow(row);
    ASSERT_FALSE(png.empty()) << "the show did not run at " << row.startMs << " ms";
    const Picture drawn = readPicture(png, &error);
    ASSERT_FALSE(drawn.empty()) << png << ": " << error;
    const PictureDifference d = comparePictures(saved, drawn);
    EXPECT_TRUE(withinTolerance(d, kVisualTolerance))
        << row.name << ": mean difference " << d.meanAbsolute << ", largest " << d.largest
        << " levels, " << d.differingPixels << " pixels differ, " << d.farPixels
        << " by more than " << kFarLevels << " (compare " << png << " with "
        << reference << ")";
    if (withinTolerance(d, kVisualTolerance)) fs::remove(png);
}

INSTANTIATE_TEST_SUITE_P(Timeline, RowPictures, testing::ValuesIn(showRows()),
                         [](const testing::TestParamInfo<ShowRow>& info) {
                             // Test names take no '-': preset -2 becomes "presetminus2".
                             std::string name;
                             for (char c : info.param.name)
                                 name += c == '-' ? "minus" : std::string(1, c);
                             return name;
                         });

}  // namespace
