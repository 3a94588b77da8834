// Checks of the command line's values (see OptionValues.h).
#include "app/OptionValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// The range wording treats a ceiling of INT64_MAX or INT32_MAX as open-ended, giving "a whole
// number >= 0". Any other ceiling gives "a whole number from 1 to 10".
bool parseWholeNumber(const std::string& option, const std::string& text, int64_t min, int64_t max,
                      int64_t& value, std::string& error) {
    const std::string expects =
        max == INT64_MAX || max == INT32_MAX
            ? "a whole number >= " + std::to_string(min)
            : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars accepts a leading '-' but not '+', so the '+' is skipped here and "+5" reads
    // as 5. A lone "+" leaves nothing to read and fails below.
    if (begin != end && *begin == '+') ++begin;
    int64_t v = 0;
    const auto [stop, code] = std::from_chars(begin, end, v);
    // Empty text, text with no digits, and text with anything after the digits are refused as not
    // a number. An out-of-range result is let through here so that the next check can report it
    // against the range.
    if (text.empty() || stop != end ||
        (code != std::errc() && code != std::errc::result_out_of_range)) {
        error = option + " expects " + expects + ", got " + text;
        return false;
    }
    if (code == std::errc::result_out_of_range || v < min || v > max) {
        // A ceiling of INT32_MAX names only the minimum in `expects`, so a value read above it
        // also gets "(at most 2147483647)".
        error = option + " expects " + expects + ", got " + text +
                (max == INT32_MAX && v > max ? " (at most " + std::to_string(max) + ")" : "");
        return false;
    }
    value = v;
    return true;
}

bool parsePositiveNumber(const std::string& option, const std::string& text, double& value,
                         std::string& error) {
    char* stop = nullptr;
    // `stop` must reach the terminating '\0', so trailing text fails. The checks then refuse "inf"
    // and "nan" through isfinite, and "0" and negatives through v <= 0.
    const double v = text.empty() ? 0 : std::strtod(text.c_str(), &stop);
    if (text.empty() || stop == nullptr || *stop != '\0' || !std::isfinite(v) || v <= 0) {
        error = option + " expects a number above 0, got " + text;
        return false;
    }
    value = v;
    return true;
}

std::string outputPathProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads do not throw. A failing query counts as false, so that step raises
    // no problem.
    if (fs::is_directory(path, ec)) return "it is a folder";
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent part: it is written into the working directory, which is not
    // checked.
    if (folder.empty()) return "";
    if (!fs::exists(folder, ec)) return "its folder " + folder.string() + " does not exist";
    if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
    return "";
}
