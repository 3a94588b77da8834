// Writer of the ".ob3" object format (a textured triangle mesh, little-endian):
//   u16 vertex count V, u16 face count F, V x (s16 x, y, z),
//   F x 20-byte faces: u16 i0, i1, i2, u16 (unused, written 0), s16 a0, b0, a1, b1, a2, b2
//   where a texture coordinate pair (s, t) is stored as a = s * 256, b = (1 - t) * 256.
// Also holds the mesh type the generator builds objects in. Pure; any thread.
#pragma once

#include <string>
#include <vector>

struct GenVertex {
    float x = 0, y = 0, z = 0;
};

// One triangle: three vertex indices and a texture coordinate pair per corner (t upwards).
struct GenFace {
    int i0 = 0, i1 = 0, i2 = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0, s2 = 0, t2 = 0;
};

struct GenMesh {
    std::vector<GenVertex> vertices;
    std::vector<GenFace> faces;
};

// Encodes `mesh`. Refuses (false, reason in `error`) more than 65535 vertices or faces, a face
// index outside the vertex list, a coordinate that does not fit a signed 16-bit value after
// rounding, and a texture value outside the signed 16-bit range.
bool encodeOb3(const GenMesh& mesh, std::vector<unsigned char>& out, std::string& error);
bool writeOb3(const std::string& path, const GenMesh& mesh);
