// How the device options read a device: a number, or a name compared without regard to case.
// Pure functions; any thread.
#pragma once
#include <string>

// True for a non-empty run of decimal digits ("3", "12").
inline bool isDeviceNumber(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// `s` with its ASCII capitals made small, for comparing names.
inline std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}
