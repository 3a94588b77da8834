// Writer of ribbon drawings (".dat", text): line 1 the stroke count S; line 2 the S point
// counts separated by ","; then one line per stroke with its 2n reals x, y, ... separated by
// ",". Readers take at most 4095 characters a line and only strokes of 1 to 511 points.
// Pure; any thread.
#pragma once

#include <array>
#include <string>
#include <vector>

// Strokes of (x, y) points, coordinates about [-1, 1], y upwards.
using RibbonStroke = std::vector<std::array<float, 2>>;
using RibbonDrawing = std::vector<RibbonStroke>;

// Refuses (false, reason in `error`) an empty drawing, strokes of 0 or more than 511 points,
// non-finite coordinates and lines longer than 4095 characters.
bool encodeRibbon(const RibbonDrawing& drawing, std::string& out, std::string& error);
bool writeRibbon(const std::string& path, const RibbonDrawing& drawing);
