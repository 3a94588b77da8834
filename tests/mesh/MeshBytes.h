// Small builders of ".ob3" and ".lwd" file bytes for the mesh tests: each test states only the
// fields it is about. Test code; main thread.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

struct MeshBytes {
    std::vector<unsigned char> data;

    MeshBytes& u8(unsigned v) {
        data.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    MeshBytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    MeshBytes& s16(int v) { return u16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    MeshBytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    MeshBytes& vertex(int x, int y, int z) { return s16(x).s16(y).s16(z); }
    MeshBytes& repeat(unsigned byte, int n) {
        for (int i = 0; i < n; ++i) u8(byte);
        return *this;
    }
    // An ".ob3" face record: indices, the unused value, then a and b per corner.
    MeshBytes& ob3Face(unsigned i0, unsigned i1, unsigned i2,
                       std::initializer_list<int> ab = {0, 0, 0, 0, 0, 0}) {
        u16(i0).u16(i1).u16(i2).u16(0);
        for (int v : ab) s16(v);
        return *this;
    }
};

// An ".lwd" file: vertices, faces, pair flag, vertex bytes, frame byte and further frames
// (each frame one (x, y, z) per vertex), colour flag and colours.
struct LwdSpec {
    std::vector<std::vector<int>> vertices;  // {x, y, z}
    std::vector<std::vector<unsigned>> faces;
    unsigned pairFlag = 1;
    std::vector<std::vector<std::vector<int>>> furtherFrames;
    unsigned colourFlag = 0;
    std::vector<unsigned char> colours;  // 4 per vertex when colourFlag is 1

    MeshBytes bytes() const {
        MeshBytes b;
        b.u32(static_cast<uint32_t>(vertices.size())).u32(static_cast<uint32_t>(faces.size()));
        for (const auto& v : vertices) b.vertex(v[0], v[1], v[2]);
        b.repeat(0x5A, static_cast<int>(faces.size()));
        for (const auto& f : faces) b.u16(f[0]).u16(f[1]).u16(f[2]);
        b.u8(pairFlag);
        // Pair values chosen to look like a frame byte and colour flag if they were misread.
        if (pairFlag == 0) b.repeat(0x07, static_cast<int>(vertices.size()) * 4);
        b.repeat(0x80, static_cast<int>(vertices.size()) * 3);
        b.u8(static_cast<unsigned>(furtherFrames.size()));
        for (const auto& frame : furtherFrames)
            for (const auto& v : frame) b.vertex(v[0], v[1], v[2]);
        b.u8(colourFlag);
        for (unsigned char c : colours) b.u8(c);
        return b;
    }
};
