// Fuzz target: the ".ob3" and ".lwd" mesh parsers, then the normals and depth sort over what
// they accepted.
#include <cstdint>
#include <string>

#include "gfx/Ob3Parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParsedMesh mesh;
    std::string error;
    if (parseOb3(data, size, mesh, error)) {
        std::vector<float> faceNormals, vertexNormals;
        std::vector<int> order;
        computeFaceNormals(mesh.positions, mesh.faces, faceNormals);
        computeVertexNormals(mesh.vertexCount, mesh.faces, faceNormals, vertexNormals);
        sortFacesByDepthKey(mesh.positions, mesh.faces, order);
    }
    ParsedMesh frames;
    parseLwd(data, size, frames, error);
    return 0;
}
