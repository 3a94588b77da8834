// A little-endian byte buffer for the generator's binary writers. Pure; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct ByteOut {
    std::vector<unsigned char> data;

    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v) {
        data.push_back(static_cast<unsigned char>(v & 0xff));
        data.push_back(static_cast<unsigned char>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
    }
    // Rounds to the nearest integer and stores it as signed 16 bits; false (nothing stored)
    // when it does not fit or is not a number.
    bool s16Rounded(float v) {
        if (!std::isfinite(v)) return false;
        long r = std::lround(v);
        if (r < -32768 || r > 32767) return false;
        u16(static_cast<uint16_t>(static_cast<int16_t>(r)));
        return true;
    }
    // s16Rounded of x, y and z of each vertex in turn; false at the first that does not fit.
    template <typename Vertex>
    bool s16Positions(const std::vector<Vertex>& vertices) {
        for (const Vertex& v : vertices)
            if (!s16Rounded(v.x) || !s16Rounded(v.y) || !s16Rounded(v.z)) return false;
        return true;
    }
};
