// Writer of the ".lwd" object format (an untextured triangle mesh with morph frames and
// optional vertex colours, little-endian):
//   u32 V, u32 F, V x (s16 x, y, z) (frame 0), F bytes (surface number, written 0),
//   F x (u16 i0, i1, i2), pair flag byte: 0 = followed by V x (u16 u, u16 v) vertex texture
//   coordinates scaled by 256 (v downwards, as in ".ob3"), anything else = nothing follows,
//   V x 3 bytes (the vertex normal, each component stored as 128 + 127 n),
//   frame byte N - 1, (N - 1) x V x (s16 x, y, z) for frames 1 .. N - 1,
//   colour flag byte: 1 = followed by V x (R, G, B, A) bytes, anything else = no colours.
// Pure; any thread.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/gen/Ob3Writer.h"

struct GenMorphMesh {
    // frames[0] holds the rest positions; every frame has one position per vertex. 1..64 frames.
    std::vector<std::vector<GenVertex>> frames;
    // Triangles; only the indices are stored (the format has no per-face texture coordinates).
    std::vector<GenFace> faces;
    // Optional per-vertex texture coordinates (s, t with t upwards), written as the pair block.
    std::vector<std::array<float, 2>> vertexUv;
    // Optional per-vertex colours R, G, B, A in 0..255.
    std::vector<std::array<unsigned char, 4>> colours;
};

// Refuses (false, reason in `error`) no frames or more than 64, frames of different lengths,
// indices outside the vertex list, coordinates beyond 16 bits, and uv or colour lists whose
// length is not the vertex count.
bool encodeLwd(const GenMorphMesh& mesh, std::vector<unsigned char>& out, std::string& error);
bool writeLwd(const std::string& path, const GenMorphMesh& mesh);

// Unit vertex normals of `positions` (sum of the unit face normals of the faces around each
// vertex; (0, 0, 1) where that sum is zero), as the engine computes them.
std::vector<GenVertex> vertexNormals(const std::vector<GenVertex>& positions,
                                     const std::vector<GenFace>& faces);
