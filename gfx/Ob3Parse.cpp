// Parsing of ".ob3" and ".lwd" object files and the GL-free mesh geometry. Every count read from
// a file is checked against the bytes that are left before anything is allocated or read, and
// every face index against the vertex count, so a damaged file never leads outside the buffers.
#include "gfx/Ob3Parse.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Little-endian cursor over the file's bytes. Callers check `has` for each block first.
class ByteReader {
  public:
    // The reader does not own the bytes; they must outlive it.
    ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    // pos_ never passes size_, because u8 only advances inside the data and skip clamps, so left()
    // cannot wrap.
    uint64_t left() const { return size_ - pos_; }
    bool has(uint64_t n) const { return n <= left(); }
    // Past the end it yields 0 and does not advance, so a short block reads as zeros.
    unsigned u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    unsigned u16() {
        // The low byte is taken in its own statement so the order of the two reads is fixed;
        // inside one expression the order in which the operands are evaluated would be
        // unspecified.
        const unsigned lo = u8();
        return lo | (u8() << 8);
    }
    // Example: bytes FE FF give 0xFFFE, which as int16_t is -2.
    int s16() { return static_cast<int16_t>(static_cast<uint16_t>(u16())); }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    // A skip beyond the end stops at the end, so later reads give 0 and left() is 0.
    void skip(uint64_t n) { pos_ = n < left() ? pos_ + static_cast<std::size_t>(n) : size_; }

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// For example, shortfall("the counts", 4, 2) gives "the counts need 4 bytes, the file has 2 left".
std::string shortfall(const char* what, uint64_t need, uint64_t left) {
    return std::string(what) + " need " + std::to_string(need) + " bytes, the file has " +
           std::to_string(left) + " left";
}

// The message for a file too short for the vertices and faces its header counts.
std::string countsShortfall(uint64_t vertexCount, uint64_t faceCount, uint64_t need,
                            uint64_t left) {
    return shortfall(
        (std::to_string(vertexCount) + " vertices and " + std::to_string(faceCount) + " faces")
            .c_str(),
        need, left);
}

void readPositions(ByteReader& in, int vertexCount, std::vector<float>& positions) {
    // Three signed 16-bit values per vertex become whole-number floats. The caller must already
    // have checked that 6 x vertexCount bytes remain.
    positions.resize(static_cast<std::size_t>(vertexCount) * 3);
    for (float& c : positions) c = static_cast<float>(in.s16());
}

bool inRange(unsigned index, int vertexCount) {
    // The unsigned comparison covers the range in one test: with vertexCount 5, index 5 fails;
    // with vertexCount 0, every index fails and every face is dropped.
    return index < static_cast<unsigned>(vertexCount);
}

}  // namespace

bool parseOb3(const unsigned char* data, std::size_t size, ParsedMesh& out, std::string& error) {
    // Resetting first clears anything a previous parse left in `out`.
    out = ParsedMesh();
    ByteReader in(data, size);
    if (!in.has(4)) {
        error = shortfall("the counts", 4, in.left());
        return false;
    }
    const unsigned vertexCount = in.u16();
    const unsigned faceCount = in.u16();
    // Each vertex takes 6 bytes and each face 20: three indices, one unused value and six texture
    // values, all 16-bit. Both counts are at most 65535, so the sum cannot overflow. For example,
    // V 10 and F 4 need 140 bytes after the counts.
    const uint64_t need = uint64_t{vertexCount} * 6 + uint64_t{faceCount} * 20;
    if (!in.has(need)) {
        error = countsShortfall(vertexCount, faceCount, need, in.left());
        return false;
    }
    out.vertexCount = static_cast<int>(vertexCount);
    readPositions(in, out.vertexCount, out.positions);
    out.faces.reserve(faceCount);
    for (unsigned f = 0; f < faceCount; ++f) {
        MeshFace face;
        // All ten values of a face are read before its indices are checked, so a dropped face
        // still consumes its 20 bytes and the next face starts in the right place.
        const unsigned i0 = in.u16(), i1 = in.u16(), i2 = in.u16();
        in.u16();  // stored, not used
        const int a0 = in.s16(), b0 = in.s16(), a1 = in.s16(), b1 = in.s16(), a2 = in.s16(),
                  b2 = in.s16();
        if (!inRange(i0, out.vertexCount) || !inRange(i1, out.vertexCount) ||
            !inRange(i2, out.vertexCount)) {
            out.droppedFaces += 1;
            continue;
        }
        face.i0 = static_cast<int>(i0);
        face.i1 = static_cast<int>(i1);
        face.i2 = static_cast<int>(i2);
        // Stored scaled by 256 with the vertical axis downwards.
        face.s0 = a0 / 256.0f;
        // t is flipped so it runs upwards: a stored 64 gives 1 - 0.25 = 0.75, while an s of 128
        // gives 0.5.
        face.t0 = 1.0f - b0 / 256.0f;
        face.s1 = a1 / 256.0f;
        face.t1 = 1.0f - b1 / 256.0f;
        face.s2 = a2 / 256.0f;
        face.t2 = 1.0f - b2 / 256.0f;
        out.faces.push_back(face);
    }
    return true;
}

bool parseLwd(const unsigned char* data, std::size_t size, ParsedMesh& out, std::string& error) {
    out = ParsedMesh();
    ByteReader in(data, size);
    if (!in.has(8)) {
        error = shortfall("the counts", 8, in.left());
        return false;
    }
    const uint64_t vertexCount = in.u32();
    const uint64_t faceCount = in.u32();
    // Vertices, face bytes, faces, pair flag, vertex bytes, frame byte, colour flag: the least a
    // file with these counts holds.
    const uint64_t need = vertexCount * 9 + faceCount * 7 + 3;
    // The counts are 32-bit, so need (at most about 9 x 2^32) fits in 64 bits. The vertex cap
    // keeps vertexCount and 4 x vertexCount within int range.
    if (!in.has(need) || vertexCount > INT_MAX / 4 || faceCount > INT_MAX) {
        error = countsShortfall(vertexCount, faceCount, need, in.left());
        return false;
    }
    out.vertexCount = static_cast<int>(vertexCount);
    readPositions(in, out.vertexCount, out.positions);
    in.skip(faceCount);  // one byte per face, not used
    out.faces.reserve(static_cast<std::size_t>(faceCount));
    for (uint64_t f = 0; f < faceCount; ++f) {
        // As in .ob3, the indices are read before they are checked, so a dropped face still uses
        // its 6 bytes.
        const unsigned i0 = in.u16(), i1 = in.u16(), i2 = in.u16();
        if (!inRange(i0, out.vertexCount) || !inRange(i1, out.vertexCount) ||
            !inRange(i2, out.vertexCount)) {
            out.droppedFaces += 1;
            continue;
        }
        MeshFace face;  // no texture coordinates in this format
        face.i0 = static_cast<int>(i0);
        face.i1 = static_cast<int>(i1);
        face.i2 = static_cast<int>(i2);
        out.faces.push_back(face);
    }
    // Any nonzero flag means the pair block is absent. `need` already counted the vertex bytes,
    // the frame byte and the colour flag but not the pairs, so this check covers the pairs plus
    // those 3V + 2 bytes.
    if (in.u8() == 0) {  // pair flag 0: V pairs of 16-bit values follow, not used
        if (!in.has(vertexCount * 4 + vertexCount * 3 + 2)) {
            error = shortfall("the vertex pairs", vertexCount * 4, in.left());
            return false;
        }
        in.skip(vertexCount * 4);
    }
    // These 3 bytes per vertex are covered either by `need` or by the check above.
    in.skip(vertexCount * 3);  // vertex bytes, not used: normals are computed
    // The frame byte counts the frames beyond the first, so 0 gives 1 frame and 255 gives 256,
    // which the limit of 64 refuses.
    const int frameCount = static_cast<int>(in.u8()) + 1;
    if (frameCount > ParsedMesh::kMaxFrames) {
        error = std::to_string(frameCount) + " morph frames, at most " +
                std::to_string(ParsedMesh::kMaxFrames) + " are allowed";
        return false;
    }
    // Each further frame takes vertexCount x 6 bytes, and the + 1 below is the colour flag that
    // follows. With 3 frames and 100 vertices, 1200 bytes plus 1 must remain.
    const uint64_t frameBytes = uint64_t(frameCount - 1) * vertexCount * 6;
    if (!in.has(frameBytes + 1)) {
        error = shortfall((std::to_string(frameCount - 1) + " further frames").c_str(),
                          frameBytes + 1, in.left());
        return false;
    }
    out.frames.resize(static_cast<std::size_t>(frameCount));
    // Frame 0 is not stored in the file; it is a copy of the loaded positions.
    out.frames[0] = out.positions;
    for (int k = 1; k < frameCount; ++k) readPositions(in, out.vertexCount, out.frames[k]);
    // Only a flag of exactly 1 means colours; any other value leaves `colours` empty.
    if (in.u8() == 1) {
        if (!in.has(vertexCount * 4)) {
            error = shortfall("the colours", vertexCount * 4, in.left());
            return false;
        }
        out.colours.resize(static_cast<std::size_t>(vertexCount) * 4);
        // Each colour byte is scaled to 0..1, four per vertex: 255 gives 1.0 and 51 gives 0.2.
        for (float& c : out.colours) c = static_cast<float>(in.u8()) / 255.0f;
    }
    return true;
}

void computeFaceNormals(const std::vector<float>& positions, const std::vector<MeshFace>& faces,
                        std::vector<float>& faceNormals) {
    // The cross product follows corner order. Corners (0,0,0), (1,0,0), (0,1,0) give a = (1,0,0),
    // b = (0,1,0) and n = (0,0,1), so reversing the winding flips the normal.
    faceNormals.resize(faces.size() * 3);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const float* p0 = &positions[static_cast<std::size_t>(faces[f].i0) * 3];
        const float* p1 = &positions[static_cast<std::size_t>(faces[f].i1) * 3];
        const float* p2 = &positions[static_cast<std::size_t>(faces[f].i2) * 3];
        const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
        const float bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
        float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0) {
            nx /= length;
            ny /= length;
            nz /= length;
        } else {
            nx = 0;
            ny = 0;
            nz = 1;
        }
        float* n = &faceNormals[f * 3];
        n[0] = nx;
        n[1] = ny;
        n[2] = nz;
    }
}

void computeVertexNormals(int vertexCount, const std::vector<MeshFace>& faces,
                          const std::vector<float>& faceNormals,
                          std::vector<float>& vertexNormals) {
    // Adding each face to its distinct corners, in face order, gives every vertex the same sum
    // as scanning all faces for it, in F instead of V x F steps.
    vertexNormals.assign(static_cast<std::size_t>(vertexCount) * 3, 0.0f);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int corners[3] = {faces[f].i0, faces[f].i1, faces[f].i2};
        for (int c = 0; c < 3; ++c) {
            // For face (3, 3, 7) the second corner is skipped, so vertex 3 gets the normal once;
            // for (3, 7, 7) the third corner is skipped.
            if ((c >= 1 && corners[c] == corners[0]) || (c == 2 && corners[2] == corners[1])) {
                continue;  // a face counts once for a vertex that it names twice
            }
            float* v = &vertexNormals[static_cast<std::size_t>(corners[c]) * 3];
            v[0] += faceNormals[f * 3];
            v[1] += faceNormals[f * 3 + 1];
            v[2] += faceNormals[f * 3 + 2];
        }
    }
    // The face normals are already unit length, so each face weighs the same in the sum whatever
    // its area.
    for (int i = 0; i < vertexCount; ++i) {
        float* v = &vertexNormals[static_cast<std::size_t>(i) * 3];
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > 0) {
            v[0] /= length;
            v[1] /= length;
            v[2] /= length;
        } else {
            v[0] = 0;
            v[1] = 0;
            v[2] = 1;
        }
    }
}

namespace {

// The depth key, truncated toward zero; values beyond int (or not a number) are held at its ends.
int depthKey(float zSum) {
    // NaN compares false with everything, so it is mapped to 0 first. float(INT_MAX) rounds up to
    // 2^31, so the >= test also catches values the int cast could not hold.
    if (std::isnan(zSum)) return 0;
    if (zSum >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (zSum <= static_cast<float>(INT_MIN)) return INT_MIN;
    // The cast truncates toward zero: -2.7 gives -2 and 2.7 gives 2.
    return static_cast<int>(zSum);
}

}  // namespace

void sortFacesByDepthKey(const std::vector<float>& positions, const std::vector<MeshFace>& faces,
                         std::vector<int>& faceOrder) {
    // Keys are computed once per face so the comparator only compares ints. Example: z sums 3.9,
    // -0.5 and 3.1 give keys 3, 0 and 3, and the stable sort yields 1, 0, 2.
    std::vector<int> keys(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        keys[f] = depthKey(positions[static_cast<std::size_t>(faces[f].i0) * 3 + 2] +
                           positions[static_cast<std::size_t>(faces[f].i1) * 3 + 2] +
                           positions[static_cast<std::size_t>(faces[f].i2) * 3 + 2]);
    }
    faceOrder.resize(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) faceOrder[f] = static_cast<int>(f);
    std::stable_sort(faceOrder.begin(), faceOrder.end(),
                     [&](int a, int b) { return keys[a] < keys[b]; });
}

namespace {

// The root of v's set, halving the path on the way.
int findRoot(std::vector<int>& parent, int v) {
    while (parent[v] != v) {
        // Each visited node is pointed at its grandparent, which shortens the path for later
        // finds.
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

}  // namespace

CoarseMesh coarsenMesh(const std::vector<float>& positions, const std::vector<MeshFace>& faces,
                       float shortestEdge) {
    const int vertexCount = static_cast<int>(positions.size() / 3);
    // Every vertex starts as its own set. The count comes from positions.size() / 3, so positions
    // must hold whole triples.
    std::vector<int> parent(static_cast<std::size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) parent[v] = v;
    // Squared lengths are compared in double, so no square root is needed. An edge exactly as long
    // as shortestEdge is not merged, and a shortestEdge of 0 merges nothing.
    const double limit = static_cast<double>(shortestEdge) * shortestEdge;
    auto joinIfShort = [&](int a, int b) {
        const float* pa = &positions[static_cast<std::size_t>(a) * 3];
        const float* pb = &positions[static_cast<std::size_t>(b) * 3];
        double d2 = 0;
        for (int c = 0; c < 3; ++c) d2 += (double(pa[c]) - pb[c]) * (double(pa[c]) - pb[c]);
        if (d2 >= limit) return;
        const int ra = findRoot(parent, a), rb = findRoot(parent, b);
        // Linking the larger root under the smaller keeps each set's root at its lowest vertex
        // index.
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    };
    for (const MeshFace& f : faces) {
        joinIfShort(f.i0, f.i1);
        joinIfShort(f.i1, f.i2);
        joinIfShort(f.i2, f.i0);
    }

    CoarseMesh out;
    out.mergedVertex.assign(static_cast<std::size_t>(vertexCount), -1);
    std::vector<int> rootIndex(static_cast<std::size_t>(vertexCount), -1);
    std::vector<double> farthest;  // squared distance from the origin of each merged vertex
    // Vertices are visited in index order, so the first member seen of each set is its root, and
    // merged vertices are numbered by ascending root.
    for (int v = 0; v < vertexCount; ++v) {
        const int root = findRoot(parent, v);
        const float* p = &positions[static_cast<std::size_t>(v) * 3];
        const double d2 = double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2];
        if (rootIndex[root] < 0) {
            rootIndex[root] = static_cast<int>(farthest.size());
            // -1 is below any squared distance, so the first member always sets the merged
            // position.
            farthest.push_back(-1);
            out.positions.insert(out.positions.end(), 3, 0.0f);
        }
        const int m = rootIndex[root];
        out.mergedVertex[v] = m;
        // Ties keep the earlier member: only a strictly farther vertex replaces the position.
        if (d2 > farthest[m]) {
            farthest[m] = d2;
            for (int c = 0; c < 3; ++c) out.positions[static_cast<std::size_t>(m) * 3 + c] = p[c];
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int a = out.mergedVertex[faces[f].i0], b = out.mergedVertex[faces[f].i1],
                  c = out.mergedVertex[faces[f].i2];
        // A face is kept only when its three corners map to three distinct merged vertices; a face
        // with any two corners merged is left out.
        if (a != b && b != c && c != a) out.keptFaces.push_back(static_cast<int>(f));
    }
    return out;
}
