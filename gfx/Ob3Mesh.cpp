// Ob3Mesh: loading through DataFile and the parser, deformation of the current copies, and the
// immediate-mode drawing that the display lists record. Loading runs on the main thread or a
// loader thread holding the GL context; drawing on the main thread.
#include "gfx/Ob3Mesh.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "gl/GlHost.h"
#include "io/DataFile.h"
#include "platform/Messages.h"

// The text is built from the path exactly as the caller passed it.
std::string ob3LoadError(const std::string& path) {
    return path + " cannot load 3dobject";
}
std::string lwdLoadError(const std::string& path) {
    return path + " cannot load lwd 3dobject";
}

namespace {

// The whole file; false when it is neither on disk nor in the archive.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    // DataFile finds the file on disk or in the data archive. A failed open is the only way to get
    // false, so an empty file returns true with no bytes, and the parser then refuses it for its
    // missing counts.
    DataFile file(path, "rb");
    if (file.failed()) return false;
    // The file is read in 64 KiB pieces appended to `bytes` until a read returns nothing. Nothing
    // is cleared first, so callers pass an empty vector.
    unsigned char chunk[65536];
    for (;;) {
        const std::size_t n = file.read(chunk, sizeof chunk);
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return true;
}

void reportFatal(const std::string& text) {
    // Without a GL host the text only goes out as a line through platform::sayLine.
    if (theGlHost) {
        theGlHost->reportError(text);
    } else {
        platform::sayLine(text);
    }
}

void normalise(float& x, float& y, float& z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero-length vector cannot be scaled, so it becomes (0, 0, 1), the same fallback the
    // parser's normal routines use.
    if (length > 0) {
        x /= length;
        y /= length;
        z /= length;
    } else {
        x = 0;
        y = 0;
        z = 1;
    }
}

}  // namespace

bool Ob3Mesh::loadOb3(const std::string& path) {
    return load(path, Format::kOb3);
}
bool Ob3Mesh::loadLwd(const std::string& path) {
    return load(path, Format::kLwd);
}

bool Ob3Mesh::readOb3(const std::string& path) {
    return read(path, Format::kOb3);
}

bool Ob3Mesh::load(const std::string& path, Format format) {
    // A failed read never reaches assign, so the mesh keeps its earlier state and no list is
    // built.
    if (!read(path, format)) return false;
    buildDisplayList();
    return true;
}

bool Ob3Mesh::read(const std::string& path, Format format) {
    // The text is chosen up front so that an open failure and a refusal report the same
    // format-specific message.
    const std::string fatal = format == Format::kOb3 ? ob3LoadError(path) : lwdLoadError(path);
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, bytes)) {
        reportFatal(fatal);
        return false;
    }
    ParsedMesh parsed;
    std::string error;
    const bool ok = format == Format::kOb3 ? parseOb3(bytes.data(), bytes.size(), parsed, error)
                                           : parseLwd(bytes.data(), bytes.size(), parsed, error);
    if (!ok) {
        platform::say("%s: refused: %s", path.c_str(), error.c_str());
        reportFatal(fatal);
        return false;
    }
    // Dropped faces are not fatal: the mesh loads with the faces that remain. With 0 vertices the
    // range prints as 0..-1 and every face has been dropped.
    if (parsed.droppedFaces > 0) {
        platform::say("%s: %d faces with a vertex index outside 0..%d dropped", path.c_str(),
                      parsed.droppedFaces, parsed.vertexCount - 1);
    }
    // Only a fully accepted parse reaches assign.
    assign(std::move(parsed));
    return true;
}

void Ob3Mesh::assign(ParsedMesh&& parsed) {
    vertexCount = parsed.vertexCount;
    faceCount = static_cast<int>(parsed.faces.size());
    frameCount = static_cast<int>(parsed.frames.size());
    // The rest copy must be taken before `positions` is moved from, or it would copy an emptied
    // vector.
    restPositions = parsed.positions;
    positions = std::move(parsed.positions);
    faces = std::move(parsed.faces);
    frames = std::move(parsed.frames);
    colours = std::move(parsed.colours);
    // faceOrder starts as the identity 0 .. F - 1 until sortFacesByDepth reorders it.
    faceOrder.resize(faces.size());
    for (int f = 0; f < faceCount; ++f) faceOrder[f] = f;
    allocated = true;
    // Normals come last because they read the positions and faces just assigned.
    computeNormals();
}

void Ob3Mesh::computeNormals() {
    recomputeNormals();
    // The rest normals are snapshots of the normals just computed, and restore() copies them back.
    restFaceNormals = faceNormals;
    restVertexNormals = vertexNormals;
}

void Ob3Mesh::recomputeNormals() {
    computeFaceNormals(positions, faces, faceNormals);
    computeVertexNormals(vertexCount, faces, faceNormals, vertexNormals);
}

void Ob3Mesh::restore() {
    positions = restPositions;
    vertexNormals = restVertexNormals;
    faceNormals = restFaceNormals;
}

void Ob3Mesh::rippleA(double time, double wavelength, double amplitude) {
    ripple(time, wavelength, amplitude, 1.0f, -1.0f);
}

void Ob3Mesh::rippleB(double time, double wavelength, double amplitude) {
    ripple(time, wavelength, amplitude, -1.0f, 1.0f);
}

void Ob3Mesh::ripple(double time, double wavelength, double amplitude, float sy, float sz) {
    const double k = 1.0 / wavelength;
    for (int i = 0; i < vertexCount; ++i) {
        const float* r = &restPositions[static_cast<std::size_t>(i) * 3];
        const float* n = &vertexNormals[static_cast<std::size_t>(i) * 3];
        float* p = &positions[static_cast<std::size_t>(i) * 3];
        // Example for rippleA (sy 1, sz -1): rest (10, 20, 5) gives 25. With wavelength 50 and
        // time 1000 the angle is 0.5 + 1 = 1.5, so the vertex moves about 0.997 x amplitude along
        // its normal. The phase comes from the rest position, but the offset is added to the
        // current one, so repeated calls without restore() add up.
        const float d = static_cast<float>(
            std::sin((r[0] + sy * r[1] + sz * r[2]) * k + time * 0.001) * amplitude);
        p[0] += d * n[0];
        p[1] += d * n[1];
        p[2] += d * n[2];
    }
}

void Ob3Mesh::morph(int frameA, int frameB, double t) {
    // Any frame index out of range leaves positions unchanged. An .ob3 mesh has frameCount 0, so
    // it never morphs.
    if (frameA < 0 || frameA >= frameCount || frameB < 0 || frameB >= frameCount) return;
    const std::vector<float>& a = frames[frameA];
    const std::vector<float>& b = frames[frameB];
    const float u = static_cast<float>(t);
    // Each coordinate is blended on its own: t = 0.25 between 4 and 8 gives 5. The normals keep
    // their previous values.
    for (std::size_t c = 0; c < positions.size(); ++c) positions[c] = (1 - u) * a[c] + u * b[c];
}

void Ob3Mesh::sortFacesByDepth() {
    sortFacesByDepthKey(positions, faces, faceOrder);
}

void Ob3Mesh::drawSmooth() const {
    glBegin(GL_TRIANGLES);
    for (const MeshFace& face : faces) {
        const int corners[3] = {face.i0, face.i1, face.i2};
        const float st[3][2] = {{face.s0, face.t0}, {face.s1, face.t1}, {face.s2, face.t2}};
        for (int c = 0; c < 3; ++c) {
            const std::size_t v = static_cast<std::size_t>(corners[c]);
            // Without colours no glColor call is made, so the corners take whatever colour is
            // already current in GL.
            if (!colours.empty()) glColor4fv(&colours[v * 4]);
            glTexCoord2f(st[c][0], st[c][1]);
            glNormal3fv(&vertexNormals[v * 3]);
            glVertex3fv(&positions[v * 3]);
        }
    }
    glEnd();
}

void Ob3Mesh::buildDisplayList() {
    // An existing list name is reused, so loading again recompiles into the same list instead of
    // taking a new one.
    if (displayList == 0) displayList = glGenLists(1);
    // GL_COMPILE only records the calls; nothing is drawn while the list is built.
    glNewList(displayList, GL_COMPILE);
    drawSmooth();
    glEndList();
}

// An empty mesh has no list and draws nothing (GL refuses list 0).
void Ob3Mesh::callDisplayList() const {
    if (displayList != 0) glCallList(displayList);
}

void Ob3Mesh::drawFlat() const {
    glBegin(GL_TRIANGLES);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        // Face normals are indexed by face, three floats each, while positions are indexed by each
        // corner's vertex.
        glNormal3fv(&faceNormals[f * 3]);
        glVertex3fv(&positions[static_cast<std::size_t>(faces[f].i0) * 3]);
        glVertex3fv(&positions[static_cast<std::size_t>(faces[f].i1) * 3]);
        glVertex3fv(&positions[static_cast<std::size_t>(faces[f].i2) * 3]);
    }
    glEnd();
}

void Ob3Mesh::buildFlatList() {
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    drawFlat();
    glEndList();
}

void Ob3Mesh::buildBlendedNormalList(float w) {
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const MeshFace& face = faces[f];
        const int corners[3] = {face.i0, face.i1, face.i2};
        for (int c = 0; c < 3; ++c) {
            // Each corner is placed at its own current position and takes the normal of its own
            // vertex.
            blendedNormalCorner(f, c, w, &positions[static_cast<std::size_t>(corners[c]) * 3],
                                corners[c]);
        }
    }
    glEnd();
    glEndList();
}

GLuint Ob3Mesh::buildCoarseBlendedNormalList(float w, float shortestEdge, int* keptFaces) const {
    // The coarse mesh is built from the current positions. `displayList` is left untouched, and
    // the returned name is the caller's to call and keep.
    const CoarseMesh coarse = coarsenMesh(positions, faces, shortestEdge);
    if (keptFaces) *keptFaces = static_cast<int>(coarse.keptFaces.size());
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const int f : coarse.keptFaces) {
        const MeshFace& face = faces[static_cast<std::size_t>(f)];
        const int corners[3] = {face.i0, face.i1, face.i2};
        for (int c = 0; c < 3; ++c) {
            // The position comes from the merged vertex, but the texture coordinate and normal
            // come from the original face f and corner vertex.
            const int merged = coarse.mergedVertex[static_cast<std::size_t>(corners[c])];
            blendedNormalCorner(static_cast<std::size_t>(f), c, w,
                                &coarse.positions[static_cast<std::size_t>(merged) * 3],
                                corners[c]);
        }
    }
    glEnd();
    glEndList();
    return list;
}

void Ob3Mesh::blendedNormalCorner(std::size_t f, int c, float w, const float* position,
                                  int normalVertex) const {
    const MeshFace& face = faces[f];
    const float st[3][2] = {{face.s0, face.t0}, {face.s1, face.t1}, {face.s2, face.t2}};
    // The face normal is the rest copy while the vertex normal is the current one, so after a
    // deformation the two come from different states.
    const float* fn = &restFaceNormals[f * 3];
    const float* vn = &vertexNormals[static_cast<std::size_t>(normalVertex) * 3];
    // With w 0 this is the face normal, and with w 1 it is the negated vertex normal. With w 0.5
    // and both normals (0, 0, 1), the sum cancels to zero, which normalise turns back into (0, 0,
    // 1).
    float x = (1 - w) * fn[0] - w * vn[0];
    float y = (1 - w) * fn[1] - w * vn[1];
    float z = (1 - w) * fn[2] - w * vn[2];
    normalise(x, y, z);
    glTexCoord2f(st[c][0], st[c][1]);
    glNormal3f(x, y, z);
    glVertex3fv(position);
}
