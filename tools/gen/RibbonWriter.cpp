// Ribbon drawing encoding (format in RibbonWriter.h).
#include "tools/gen/RibbonWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "io/FileWrite.h"

namespace {
// These are the reader limits from the format description; encodeRibbon refuses anything beyond
// them.
constexpr size_t kMaxLine = 4095;
constexpr size_t kMaxPoints = 511;

// Four decimals without trailing zeros ("0.25", "-1", "0"), so long strokes fit a line.
const char* compactNumber(float v, char* buffer, size_t size) {
    // Prints with four decimals, then strips trailing zeros and a bare point. For example, 0.25
    // gives "0.2500" and then "0.25", and 1 gives "1.0000" and then "1". A value of -0.00001 gives
    // "-0.0000", then "-0", which is replaced by "0".
    std::snprintf(buffer, size, "%.4f", v);
    char* end = buffer + std::strlen(buffer);
    while (end > buffer && end[-1] == '0') *--end = '\0';
    if (end > buffer && end[-1] == '.') *--end = '\0';
    if (std::strcmp(buffer, "-0") == 0 || buffer[0] == '\0') std::strcpy(buffer, "0");
    return buffer;
}
}  // namespace

// Assembles the full text in a local string and moves it into `out` only when every check passes,
// so on refusal `out` stays empty. All stroke sizes are checked while the count line is built,
// before any coordinate is formatted.
bool encodeRibbon(const RibbonDrawing& drawing, std::string& out, std::string& error) {
    out.clear();
    if (drawing.empty()) {
        error = "a drawing needs at least one stroke";
        return false;
    }
    std::string text = std::to_string(drawing.size()) + "\n";
    std::string counts;
    for (size_t i = 0; i < drawing.size(); ++i) {
        if (drawing[i].empty() || drawing[i].size() > kMaxPoints) {
            error = "a stroke needs 1 to 511 points";
            return false;
        }
        // Commas go only between counts: strokes of 43, 43 and 27 points give "43,43,27".
        if (i) counts += ",";
        counts += std::to_string(drawing[i].size());
    }
    if (counts.size() > kMaxLine) {
        error = "the point count line is too long";
        return false;
    }
    text += counts + "\n";
    for (const RibbonStroke& stroke : drawing) {
        std::string line;
        char number[32];
        for (size_t i = 0; i < stroke.size(); ++i) {
            for (int k = 0; k < 2; ++k) {
                // Each coordinate is tested before formatting, so NaN or infinity never reaches
                // snprintf.
                if (!std::isfinite(stroke[i][k])) {
                    error = "a coordinate is not a number";
                    return false;
                }
                // The comma precedes every value but the first of the line, so a stroke of n
                // points yields 2n values and 2n - 1 commas.
                if (i || k) line += ",";
                line += compactNumber(stroke[i][k], number, sizeof number);
            }
        }
        // Length can only be checked after the line is built, because the compact numbers vary in
        // width.
        if (line.size() > kMaxLine) {
            error = "a stroke line is longer than 4095 characters";
            return false;
        }
        text += line + "\n";
    }
    out = std::move(text);
    return true;
}

bool writeRibbon(const std::string& path, const RibbonDrawing& drawing) {
    std::string text, error;
    const bool encoded = encodeRibbon(drawing, text, error);
    return writeEncoded(path, encoded, text, error);
}
