// The remote servers' tokens: a random one made at start, and a comparison of a token from the
// wire whose time does not depend on where it differs. Any thread.
#pragma once
#include <random>
#include <string>

// `digits` random hexadecimal digits from the system's random device.
inline std::string randomToken(int digits) {
    std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < digits; ++i) token += kHex[device() & 15];
    return token;
}

// Whether `given` equals `secret`, compared in constant time for a given length.
inline bool sameSecret(const std::string& given, const std::string& secret) {
    if (given.size() != secret.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i) {
        diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return diff == 0;
}
