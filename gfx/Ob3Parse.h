// Parsing of the two 3D object formats (".ob3": textured triangle mesh; ".lwd": untextured mesh
// with morph frames and vertex colours) from the bytes of a file, and the mesh geometry that
// needs no GL (normals, depth order). Pure logic; any thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// One triangle: three vertex indices and a texture coordinate pair per corner (t upwards).
struct MeshFace {
    int i0 = 0, i1 = 0, i2 = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0, s2 = 0, t2 = 0;
};

// A mesh as read from a file: positions as loaded, the triangles that were kept, and for ".lwd"
// the morph frames (frame 0 is a copy of `positions`) and the optional vertex colours.
struct ParsedMesh {
    static constexpr int kMaxFrames = 64;

    int vertexCount = 0;
    std::vector<float> positions;            // vertexCount x 3
    std::vector<MeshFace> faces;             // only faces whose indices are all in range
    std::vector<std::vector<float>> frames;  // ".lwd": 1 .. 64 arrays of vertexCount x 3
    std::vector<float> colours;              // ".lwd" with colours: vertexCount x 4 in 0..1
    int droppedFaces = 0;                    // faces refused for an index >= vertexCount
};

// Reads an ".ob3" file from `size` bytes at `data`. Faces with an index outside the vertex list
// are left out (counted in droppedFaces). False, with the reason in `error`, when the counts
// need more bytes than the file has (checked before anything is allocated).
bool parseOb3(const unsigned char* data, std::size_t size, ParsedMesh& out, std::string& error);
// Reads an ".lwd" file likewise; also refuses more than 64 frames and frame or colour blocks
// that the file does not hold.
bool parseLwd(const unsigned char* data, std::size_t size, ParsedMesh& out, std::string& error);

// Unit face normals (faces x 3): (p1 - p0) x (p2 - p0) normalised, (0, 0, 1) for a degenerate
// face. Indices must be in range.
void computeFaceNormals(const std::vector<float>& positions, const std::vector<MeshFace>& faces,
                        std::vector<float>& faceNormals);
// Unit vertex normals (vertexCount x 3): the sum of the unit normals of the faces that have the
// vertex as a corner (each face once), normalised; (0, 0, 1) where that sum is zero.
void computeVertexNormals(int vertexCount, const std::vector<MeshFace>& faces,
                          const std::vector<float>& faceNormals, std::vector<float>& vertexNormals);
// Face indices in drawing order: ascending by the sum of the corners' z truncated toward zero,
// equal keys in index order (a stable sort of 0 .. F - 1).
void sortFacesByDepthKey(const std::vector<float>& positions, const std::vector<MeshFace>& faces,
                         std::vector<int>& faceOrder);

// A coarser form of a mesh for views where it is small: the vertices joined by edges shorter than
// `shortestEdge` merge into one, placed at the member farthest from the origin (so a rounded
// shape keeps its outline), and the faces left with three distinct corners are kept, in their
// order (a face keeps its corners' own attributes). Indices must be in range.
struct CoarseMesh {
    std::vector<int> mergedVertex;   // vertexCount: the merged vertex each vertex became
    std::vector<float> positions;    // merged vertices x 3
    std::vector<int> keptFaces;      // indices of the faces kept
};
CoarseMesh coarsenMesh(const std::vector<float>& positions, const std::vector<MeshFace>& faces,
                       float shortestEdge);
