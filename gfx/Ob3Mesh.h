// Ob3Mesh: a triangle mesh loaded from an ".ob3" or ".lwd" file (through DataFile, so a file
// missing on disk comes from the data archive), with rest and current copies of positions and
// normals for deformation, morph frames, and its GL display list. Loaded on the main thread or a
// loader thread holding the GL context; drawn on the main thread.
#pragma once
#include <string>
#include <vector>

#include "gl/GlTable.h"
#include "gfx/Ob3Parse.h"

class Ob3Mesh {
  public:
    static constexpr int kMaxFrames = ParsedMesh::kMaxFrames;

    Ob3Mesh() = default;
    // Frees the arrays; the display list is not deleted (it may be shared by a copy on another
    // context's list space, and lives as long as the GL context).
    virtual ~Ob3Mesh() = default;
    Ob3Mesh(const Ob3Mesh&) = delete;
    Ob3Mesh& operator=(const Ob3Mesh&) = delete;

    // Reads the file, computes the normals and builds the display list (GL context current).
    // A file that cannot be opened or is refused as damaged shows "<path> cannot load 3dobject"
    // (".lwd": "<path> cannot load lwd 3dobject") through the render window, which ends the frame
    // loop, and leaves the mesh empty; the reason for a refusal goes to standard error. Faces
    // whose indices fall outside the vertex list are dropped with a note on standard error.
    // Meant to be called once, on an empty mesh; false when nothing was loaded.
    bool loadOb3(const std::string& path);
    bool loadLwd(const std::string& path);
    // The part of loadOb3 that needs no GL context (any thread): reads, parses and assigns the
    // mesh, with the same reports; buildDisplayList() (or another list) completes it.
    bool readOb3(const std::string& path);

    // The GL-free part of loading: takes the parsed mesh, fills every array and computes the
    // normals. The mesh becomes `allocated`; no display list is built.
    void assign(ParsedMesh&& parsed);

    // Face and vertex normals from `positions` into the rest and the current normals.
    void computeNormals();
    // The same computation into the current normals only.
    void recomputeNormals();
    // Current positions and normals back to the rest copies.
    void restore();
    // Move every vertex along its current normal by sin((x + y - z) / wavelength + time * 0.001)
    // x amplitude (rippleB: x - y + z) of its rest position; callers restore() first.
    void rippleA(double time, double wavelength, double amplitude);
    void rippleB(double time, double wavelength, double amplitude);
    // positions = (1 - t) frames[a] + t frames[b]; frames outside 0 .. frameCount - 1 do nothing.
    void morph(int frameA, int frameB, double t);
    // Rebuilds faceOrder: ascending by the truncated z sum of each face, stable.
    void sortFacesByDepth();

    // Immediate GL_TRIANGLES in file order: per corner the colour (when the mesh has colours),
    // texture coordinate, current vertex normal and current position.
    void drawSmooth() const;
    // Takes a list name when there is none and compiles drawSmooth() into it.
    void buildDisplayList();
    void callDisplayList() const;
    // Immediate GL_TRIANGLES with one current face normal per face; no colours or texture
    // coordinates.
    void drawFlat() const;
    // Takes a new list name for `displayList` and compiles drawFlat() into it.
    void buildFlatList();
    // Takes a new list name for `displayList` and compiles, per corner, the texture coordinate,
    // the normal normalize((1 - w) restFaceNormal - w vertexNormal) ((0, 0, 1) for a zero
    // vector) and the current position.
    void buildBlendedNormalList(float w);
    // The same list for the coarse form of the mesh (coarsenMesh: edges shorter than
    // `shortestEdge` merged away), returned as a new list name: each kept face's corners carry
    // the full mesh's texture coordinate and blended normal at the merged position. `keptFaces`,
    // when given, receives the number of faces in it.
    GLuint buildCoarseBlendedNormalList(float w, float shortestEdge,
                                        int* keptFaces = nullptr) const;

    bool allocated = false;
    GLuint displayList = 0;
    int vertexCount = 0;
    int faceCount = 0;
    int frameCount = 0;
    std::vector<float> colours;  // vertexCount x 4, or empty
    std::vector<float> restVertexNormals;
    std::vector<float> vertexNormals;
    std::vector<float> restFaceNormals;
    std::vector<float> faceNormals;
    std::vector<float> restPositions;
    std::vector<std::vector<float>> frames;  // frameCount arrays of vertexCount x 3
    std::vector<MeshFace> faces;
    std::vector<float> positions;
    std::vector<int> faceOrder;

  private:
    enum class Format { kOb3, kLwd };
    bool load(const std::string& path, Format format);
    bool read(const std::string& path, Format format);
    // One corner (c of face f) of a blended-normal list, placed at `position`.
    void blendedNormalCorner(std::size_t f, int c, float w, const float* position,
                             int normalVertex) const;
    void ripple(double time, double wavelength, double amplitude, float sy, float sz);
};

// The fatal message texts of the two loaders.
std::string ob3LoadError(const std::string& path);
std::string lwdLoadError(const std::string& path);
