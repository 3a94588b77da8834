// ".lwd" encoding (format in LwdWriter.h).
#include "tools/gen/LwdWriter.h"

#include <cmath>

#include "io/FileWrite.h"
#include "tools/gen/ByteOut.h"

// Each face adds its unit normal, not its area-weighted normal, to its three corners, so a small
// triangle counts as much as a large one; the sums are normalised afterwards.
std::vector<GenVertex> vertexNormals(const std::vector<GenVertex>& p,
                                     const std::vector<GenFace>& faces) {
    std::vector<GenVertex> sum(p.size());
    for (const GenFace& f : faces) {
        // Faces with a negative or out-of-range index are skipped, so they add nothing to any
        // vertex.
        if (f.i0 < 0 || f.i1 < 0 || f.i2 < 0) continue;
        size_t a = size_t(f.i0), b = size_t(f.i1), c = size_t(f.i2);
        if (a >= p.size() || b >= p.size() || c >= p.size()) continue;
        float ux = p[b].x - p[a].x, uy = p[b].y - p[a].y, uz = p[b].z - p[a].z;
        float vx = p[c].x - p[a].x, vy = p[c].y - p[a].y, vz = p[c].z - p[a].z;
        // The cross product of the edges a→b and a→c, so the normal follows the corner order;
        // swapping two indices flips it.
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0) {
            nx /= len, ny /= len, nz /= len;
        } else {
            nx = 0, ny = 0, nz = 1;
        }
        for (size_t i : {a, b, c}) {
            sum[i].x += nx;
            sum[i].y += ny;
            sum[i].z += nz;
        }
    }
    // A vertex used by no face, or whose face normals cancel out, ends up with (0, 0, 1).
    for (GenVertex& n : sum) {
        float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len > 0) {
            n.x /= len, n.y /= len, n.z /= len;
        } else {
            n = {0, 0, 1};
        }
    }
    return sum;
}

namespace {

// Maps -1..1 to 1..255 (−1 → 1, 0 → 128, 1 → 255); the clamp covers inputs slightly beyond ±1.
unsigned char normalByte(float v) {
    long b = std::lround(128.0f + 127.0f * v);
    return static_cast<unsigned char>(b < 0 ? 0 : (b > 255 ? 255 : b));
}

}  // namespace

// Sections are appended in the order of the layout in the header, and any refusal leaves `out`
// empty because it was cleared first. Only frame 0 is used for normals.
bool encodeLwd(const GenMorphMesh& mesh, std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    if (mesh.frames.empty() || mesh.frames.size() > 64) {
        error = "an object needs 1 to 64 frames";
        return false;
    }
    const size_t vertexCount = mesh.frames[0].size();
    for (const auto& frame : mesh.frames) {
        if (frame.size() != vertexCount) {
            error = "frames differ in vertex count";
            return false;
        }
    }
    // 65536 vertices is still allowed, because the largest index, 65535, fits the 16-bit field.
    if (vertexCount > 65536) {  // face indices are 16-bit
        error = "more than 65536 vertices";
        return false;
    }
    if (!mesh.vertexUv.empty() && mesh.vertexUv.size() != vertexCount) {
        error = "texture coordinate count differs from the vertex count";
        return false;
    }
    if (!mesh.colours.empty() && mesh.colours.size() != vertexCount) {
        error = "colour count differs from the vertex count";
        return false;
    }
    ByteOut bytes;
    bytes.u32(static_cast<uint32_t>(vertexCount));
    bytes.u32(static_cast<uint32_t>(mesh.faces.size()));
    if (!bytes.s16Positions(mesh.frames[0])) {
        error = "a vertex coordinate does not fit 16 bits";
        return false;
    }
    // One zero surface byte per face, written before the index block.
    for (size_t i = 0; i < mesh.faces.size(); ++i) bytes.u8(0);
    for (const GenFace& f : mesh.faces) {
        for (int i : {f.i0, f.i1, f.i2}) {
            if (i < 0 || static_cast<size_t>(i) >= vertexCount) {
                error = "a face index is outside the vertex list";
                return false;
            }
            bytes.u16(static_cast<uint16_t>(i));
        }
    }
    if (mesh.vertexUv.empty()) {
        bytes.u8(1);
    } else {
        bytes.u8(0);
        for (const auto& uv : mesh.vertexUv) {
            // Coordinates become 8.8 fixed point, and t is flipped to point downwards: s = 0.5, t
            // = 0.25 gives u = 128, v = 192. Only s and 1 − t in 0 ..< 256 pass.
            long u = std::lround(uv[0] * 256.0f), v = std::lround((1.0f - uv[1]) * 256.0f);
            if (u < 0 || u > 65535 || v < 0 || v > 65535) {
                error = "a texture coordinate does not fit 16 bits";
                return false;
            }
            bytes.u16(static_cast<uint16_t>(u));
            bytes.u16(static_cast<uint16_t>(v));
        }
    }
    for (const GenVertex& n : vertexNormals(mesh.frames[0], mesh.faces)) {
        bytes.u8(normalByte(n.x));
        bytes.u8(normalByte(n.y));
        bytes.u8(normalByte(n.z));
    }
    // Holds the count of extra frames, so 64 frames are stored as 63 and one frame as 0.
    bytes.u8(static_cast<uint8_t>(mesh.frames.size() - 1));
    for (size_t k = 1; k < mesh.frames.size(); ++k) {
        if (!bytes.s16Positions(mesh.frames[k])) {
            error = "a vertex coordinate does not fit 16 bits";
            return false;
        }
    }
    if (mesh.colours.empty()) {
        bytes.u8(0);
    } else {
        bytes.u8(1);
        // Each colour writes its four channels in R, G, B, A order.
        for (const auto& c : mesh.colours)
            for (unsigned char b : c) bytes.u8(b);
    }
    out = std::move(bytes.data);
    return true;
}

bool writeLwd(const std::string& path, const GenMorphMesh& mesh) {
    std::vector<unsigned char> bytes;
    std::string error;
    const bool encoded = encodeLwd(mesh, bytes, error);
    return writeEncoded(path, encoded, bytes, error);
}
