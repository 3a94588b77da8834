// Frames of a recording read back with FFmpeg's libraries, as 8-bit RGB pictures, for the tour
// tests. Test thread only.
#pragma once
#include <string>
#include <vector>

#include "tests/show/ShowTestSupport.h"

// The video frames of `path` whose numbers (from 0, in presentation order) are in `wanted`, in
// that order; a number past the end gives an empty picture. Empty when the file cannot be read.
std::vector<Picture> readRecordedFrames(const std::string& path, const std::vector<int>& wanted);
