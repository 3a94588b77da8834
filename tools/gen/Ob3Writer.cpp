// ".ob3" encoding (format in Ob3Writer.h).
#include "tools/gen/Ob3Writer.h"

#include <cmath>
#include <cstdint>

#include "io/FileWrite.h"
#include "tools/gen/ByteOut.h"

// Builds the whole record in a ByteOut and moves it into `out` only at the end, so any refusal
// leaves `out` empty. The two counts go first, then every vertex through s16Positions, then one
// 20-byte record per face. Each face index is checked just before it is written.
bool encodeOb3(const GenMesh& mesh, std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    const size_t vertexCount = mesh.vertices.size();
    const size_t faceCount = mesh.faces.size();
    if (vertexCount > 65535 || faceCount > 65535) {
        error = "more than 65535 vertices or faces";
        return false;
    }
    ByteOut bytes;
    bytes.u16(static_cast<uint16_t>(vertexCount));
    bytes.u16(static_cast<uint16_t>(faceCount));
    if (!bytes.s16Positions(mesh.vertices)) {
        error = "a vertex coordinate does not fit 16 bits";
        return false;
    }
    for (const GenFace& f : mesh.faces) {
        for (int i : {f.i0, f.i1, f.i2}) {
            if (i < 0 || static_cast<size_t>(i) >= vertexCount) {
                error = "a face index is outside the vertex list";
                return false;
            }
            bytes.u16(static_cast<uint16_t>(i));
        }
        // The fourth 16-bit word of every face record is written as 0.
        bytes.u16(0);
        const float st[6] = {f.s0, f.t0, f.s1, f.t1, f.s2, f.t2};
        for (int k = 0; k < 6; k += 2) {
            // Each corner stores s * 256 and (1 - t) * 256, so t is flipped to run downwards: (s,
            // t) = (0.5, 0.25) gives 128 and 192. Because of the ||, a corner's s value is checked
            // before its t value.
            if (!bytes.s16Rounded(st[k] * 256.0f) ||
                !bytes.s16Rounded((1.0f - st[k + 1]) * 256.0f)) {
                error = "a texture coordinate does not fit 16 bits";
                return false;
            }
        }
    }
    out = std::move(bytes.data);
    return true;
}

bool writeOb3(const std::string& path, const GenMesh& mesh) {
    std::vector<unsigned char> bytes;
    std::string error;
    const bool encoded = encodeOb3(mesh, bytes, error);
    return writeEncoded(path, encoded, bytes, error);
}
