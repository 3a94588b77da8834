// The command line's values: whole numbers, positive numbers and output paths, checked with a
// message that names the option and what it expects ("--frames expects a whole number >= 0,
// got abc"). Pure functions; main thread.
#pragma once
#include <cstdint>
#include <string>

// Reads `text` as a whole number in min..max (decimal, optional sign, nothing after it). False
// with `error` set when it is not one or lies outside the range.
bool parseWholeNumber(const std::string& option, const std::string& text, int64_t min, int64_t max,
                      int64_t& value, std::string& error);
// Reads `text` as a finite number above 0. False with `error` set otherwise.
bool parsePositiveNumber(const std::string& option, const std::string& text, double& value,
                         std::string& error);
// Why a file cannot be written at `path` before anything is tried: "" when nothing stands in
// the way, else "it is a folder", "its folder ... does not exist" or "... is not a folder".
std::string outputPathProblem(const std::string& path);
