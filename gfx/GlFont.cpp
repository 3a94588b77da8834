// GlFont: glyph outlines from FreeType turned into extruded polygon display lists. Main thread,
// render context current.
#include "gfx/GlFont.h"

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/Platform.h"

namespace {

using Point = std::array<double, 3>;  // x, y in em units; z filled in when drawn
using Contour = std::vector<Point>;

// Collects one glyph's contours as polylines, curves flattened so that no chord strays more than
// `tolerance` from its curve.
struct OutlineWalk {
    // createFromFile sets this to 1 / units_per_EM, so unscaled font units come out in em units;
    // with 2048 units per em, x = 1024 becomes 0.5.
    double scale = 1;  // font units to em units
    double tolerance = GlFont::kChordDeviation;
    std::vector<Contour> contours;
    // The pen position, which is where the next curve starts; add() updates it.
    double lastX = 0, lastY = 0;

    // FreeType calls this at the start of each contour, so each contour gets its own polyline.
    void moveTo(double x, double y) {
        contours.emplace_back();
        add(x, y);
    }
    void add(double x, double y) {
        // A segment that arrives before any moveTo still gets a contour, so back() is never taken
        // on an empty vector.
        if (contours.empty()) contours.emplace_back();
        contours.back().push_back({x, y, 0});
        lastX = x;
        lastY = y;
    }
    // Segments for a curve whose control polygon bends by `bend` (em units): the chord of a
    // parabola-like arc split into n pieces strays about bend / n^2.
    int segmentsFor(double bend) const {
        // Example: bend 0.04 with tolerance 0.001 gives sqrt(40) = 6.32, so 7 segments; a straight
        // curve (bend 0) is clamped up to 1 segment.
        const int n = static_cast<int>(std::ceil(std::sqrt(bend / tolerance)));
        return std::clamp(n, 1, 64);
    }
    void conicTo(double cx, double cy, double x, double y) {
        const double x0 = lastX, y0 = lastY;
        // The curve's midpoint lies |P0 - 2C + P1| / 4 from the chord's midpoint, which is Wang's
        // bound for a quadratic.
        const double bend = std::hypot(x0 - 2 * cx + x, y0 - 2 * cy + y) / 4;
        const int n = segmentsFor(bend);
        // i starts at 1 because the start point is already the last point of the contour; at i =
        // n, t is exactly 1, so the end point and lastX/lastY land on (x, y).
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            add(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
        }
    }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        const double x0 = lastX, y0 = lastY;
        // Wang's bound for a cubic is 3/4 of the larger second difference of the control points.
        const double bend = 0.75 * std::max(std::hypot(x0 - 2 * c1x + c2x, y0 - 2 * c1y + c2y),
                                            std::hypot(c1x - 2 * c2x + x, c1y - 2 * c2y + y));
        const int n = segmentsFor(bend);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            add(u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x,
                u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y);
        }
    }
};

// user is the &walk that createFromFile passes to FT_Outline_Decompose.
OutlineWalk* walkOf(void* user) {
    return static_cast<OutlineWalk*>(user);
}
// Each callback scales the coordinates to em units and returns 0; a nonzero return would make
// FreeType stop the decomposition.
int onMoveTo(const FT_Vector* to, void* user) {
    OutlineWalk* w = walkOf(user);
    w->moveTo(to->x * w->scale, to->y * w->scale);
    return 0;
}
int onLineTo(const FT_Vector* to, void* user) {
    OutlineWalk* w = walkOf(user);
    w->add(to->x * w->scale, to->y * w->scale);
    return 0;
}
int onConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    OutlineWalk* w = walkOf(user);
    w->conicTo(c->x * w->scale, c->y * w->scale, to->x * w->scale, to->y * w->scale);
    return 0;
}
int onCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineWalk* w = walkOf(user);
    w->cubicTo(c1->x * w->scale, c1->y * w->scale, c2->x * w->scale, c2->y * w->scale,
               to->x * w->scale, to->y * w->scale);
    return 0;
}

// Drops the closing point that repeats the first one, and contours too small to enclose anything.
void tidyContours(std::vector<Contour>& contours) {
    // Only one repeated closing point is dropped, and only on an exact x and y match.
    for (Contour& c : contours) {
        if (c.size() > 1 && c.front()[0] == c.back()[0] && c.front()[1] == c.back()[1])
            c.pop_back();
    }
    // Fewer than three points enclose no area and would only give degenerate faces and walls.
    std::erase_if(contours, [](const Contour& c) { return c.size() < 3; });
}

// The tessellator's callbacks: triangles go straight to GL (into the list being compiled);
// points the tessellator makes where contours cross live until the polygon ends.
struct TessState {
    // A deque, because push_back keeps earlier elements in place, so the pointers already handed
    // to the tessellator stay valid until gluTessEndPolygon.
    std::deque<Point> madePoints;
    double z = 0;
};
// The tessellator's callbacks run while a glyph's list is being compiled, so these GL calls are
// recorded into that list.
void GLAPIENTRY onTessBegin(GLenum mode) {
    glBegin(mode);
}
void GLAPIENTRY onTessVertex(void* data) {
    glVertex3dv(static_cast<const GLdouble*>(data));
}
void GLAPIENTRY onTessEnd() {
    glEnd();
}
// A point made where contours cross takes the face's z from the state, because onTessVertex reads
// three doubles from it.
void GLAPIENTRY onTessCombine(const GLdouble coords[3], void*[4], const GLfloat[4], void** out,
                              void* user) {
    TessState* state = static_cast<TessState*>(user);
    state->madePoints.push_back({coords[0], coords[1], state->z});
    *out = state->madePoints.back().data();
}
void GLAPIENTRY onTessError(GLenum) {}

// Fills the glyph's face at depth z, facing +z (front) or -z (back). The contours' points get
// that z.
void fillFace(GLUtesselator* tess, std::vector<Contour>& contours, double z, bool front) {
    // The GLU tessellator does its work in gluTessEndPolygon, so the state and the contours'
    // points must not move or be freed until then.
    TessState state;
    state.z = z;
    // The same pointer is both the coordinates and the vertex data, so z must be written before
    // tessellating.
    for (Contour& c : contours)
        for (Point& p : c) p[2] = z;
    glNormal3d(0, 0, front ? 1 : -1);
    // Giving the normal makes the emitted triangles wind counter-clockwise as seen from that side:
    // the front face is seen from +z, the back face from -z.
    gluTessNormal(tess, 0, 0, front ? 1 : -1);
    gluTessBeginPolygon(tess, &state);
    for (Contour& c : contours) {
        gluTessBeginContour(tess);
        for (Point& p : c) gluTessVertex(tess, p.data(), p.data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

// The walls between the front face (z = 0) and the back face (z = -depth), facing outwards.
// `fillRight`: the ink lies to the right of each contour's direction (TrueType's convention).
void drawWalls(const std::vector<Contour>& contours, double depth, bool fillRight) {
    // One GL_QUADS batch holds every wall of every contour.
    glBegin(GL_QUADS);
    for (const Contour& c : contours) {
        for (size_t i = 0; i < c.size(); ++i) {
            // The modulo wraps the last point to the first; tidyContours removed any repeated
            // closing point, so this edge is not zero-length.
            Point a = c[i], b = c[(i + 1) % c.size()];
            // Reversing a PostScript-oriented contour restores the rule that the ink lies to the
            // right.
            if (!fillRight) std::swap(a, b);
            // Walking from a to b the ink is on the right, so outwards is on the left.
            const double dx = b[0] - a[0], dy = b[1] - a[1];
            const double len = std::hypot(dx, dy);
            // Repeated points give zero-length edges, which are skipped rather than divided by
            // zero.
            if (len <= 0) continue;
            // The left normal of (dx, dy) is (-dy, dx); an edge going +x with the ink below it
            // gets the normal (0, 1), pointing away from the ink.
            glNormal3d(-dy / len, dx / len, 0);
            glVertex3d(a[0], a[1], 0);
            glVertex3d(b[0], b[1], 0);
            glVertex3d(b[0], b[1], -depth);
            glVertex3d(a[0], a[1], -depth);
        }
    }
    glEnd();
}

}  // namespace

// Returns the matched font file's path, or "" when fontconfig cannot start, nothing matches or the
// match is not an outline font; weight is on the OpenType scale (900 here) and converted by
// FcWeightFromOpenType.
std::string findOutlineFont(const std::string& faceName, int weight) {
    if (!FcInit()) return "";
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return "";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration and default substitutions fill in the pattern before FcFontMatch, as
    // fontconfig's matching expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        FcBool outline = FcFalse;
        // A match is accepted when it names a file and its outline flag is either true or absent.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr &&
            (FcPatternGetBool(match, FC_OUTLINE, 0, &outline) != FcResultMatch || outline)) {
            path = reinterpret_cast<const char*>(file);
        }
        // path was copied first, because file points into match's storage.
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

GlFont::~GlFont() {
    release();
}

void GlFont::release() {
    // listBase 0 means there are no lists; otherwise all kGlyphCount lists from glGenLists are
    // deleted together.
    if (listBase != 0) glDeleteLists(listBase, kGlyphCount);
    listBase = 0;
    fontFile.clear();
}

bool GlFont::create(const std::string& faceName, double extrusion) {
    const std::string path = findOutlineFont(faceName, 900);
    if (path.empty()) {
        // Releasing here means a failed create leaves no font from before, so print() draws
        // nothing.
        release();
        platform::showErrorBox("Error", "No outline font matches \"" + faceName +
                                            "\": install a TrueType face for it (the package "
                                            "fonts-liberation provides one for \"arial\"). "
                                            "Text is not drawn.");
        return false;
    }
    return createFromFile(path, extrusion);
}

bool GlFont::createFromFile(const std::string& path, double extrusion) {
    // The old lists go first, so any failure below also leaves the font empty.
    release();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    // A scalable face with units_per_EM above 0 is required, because toEm divides by it.
    const bool opened = library != nullptr && FT_New_Face(library, path.c_str(), 0, &face) == 0 &&
                        FT_IS_SCALABLE(face) && face->units_per_EM > 0;
    if (!opened) {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
        platform::showErrorBox("Error", "Cannot read the outline font \"" + path +
                                            "\". Text is not drawn.");
        return false;
    }
    const double toEm = 1.0 / face->units_per_EM;

    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(onTessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(onTessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(onTessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<void(GLAPIENTRY*)()>(onTessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<void(GLAPIENTRY*)()>(onTessError));
    // Nonzero winding: holes wound the other way stay empty, while overlapping parts wound the
    // same way fill once.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);

    // shift and delta 0 pass the coordinates through unchanged.
    const FT_Outline_Funcs funcs = {onMoveTo, onLineTo, onConicTo, onCubicTo, 0, 0};
    // glGenLists returns 0 when it cannot allocate; the loop then does not run and the function
    // returns false below.
    listBase = glGenLists(kGlyphCount);
    for (int i = 0; i < kGlyphCount && listBase != 0; ++i) {
        // The metrics are cleared first, so a glyph that fails to load has zero size and zero
        // advance.
        metrics[i] = GlyphMetrics{};
        OutlineWalk walk;
        walk.scale = toEm;
        bool fillRight = true;
        // FreeType returns glyph index 0 for a character the font lacks, so that character draws
        // the font's glyph 0.
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(kFirstChar + i));
        // NO_SCALE leaves the outline and metrics in font units, which is why toEm is applied.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            metrics[i].blackBoxX = static_cast<float>(m.width * toEm);
            metrics[i].blackBoxY = static_cast<float>(m.height * toEm);
            metrics[i].originX = static_cast<float>(m.horiBearingX * toEm);
            metrics[i].originY = static_cast<float>(m.horiBearingY * toEm);
            metrics[i].cellIncX = static_cast<float>(m.horiAdvance * toEm);
            if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline* outline = &face->glyph->outline;
                // An outline whose orientation is not PostScript, including an empty one, is
                // treated as TrueType (ink on the right).
                fillRight = FT_Outline_Get_Orientation(outline) != FT_ORIENTATION_POSTSCRIPT;
                FT_Outline_Decompose(outline, &funcs, &walk);
            }
        }
        tidyContours(walk.contours);

        // Every glyph gets a list, even an empty one such as a space, so that its advance is still
        // applied.
        glNewList(listBase + i, GL_COMPILE);
        if (!walk.contours.empty()) {
            fillFace(tess, walk.contours, 0, true);
            fillFace(tess, walk.contours, -extrusion, false);
            drawWalls(walk.contours, extrusion, fillRight);
        }
        // Each list ends by moving the pen by the advance, so lists called in a row lay the glyphs
        // side by side.
        glTranslatef(metrics[i].cellIncX, metrics[i].cellIncY, 0);
        glEndList();
    }
    // The compiled lists do not depend on the tessellator or FreeType, so both are freed once all
    // glyphs are built.
    gluDeleteTess(tess);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (listBase == 0) return false;
    // fontFile is set only when the lists exist.
    fontFile = path;
    return true;
}

void GlFont::print(const char* format, ...) {
    if (listBase == 0) return;
    // The buffer is allocated at the first print and reused afterwards.
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer.get(), kBufferSize, format, args);
    va_end(args);
    if (written < 0) return;
    // vsnprintf returns the full formatted length, so a longer text is cut to what the buffer
    // held, kBufferSize - 1 characters.
    const int length = std::min(written, kBufferSize - 1);
    // Glyph numbers from the characters: only 32..127 have a list; the others are left out, so
    // they draw nothing and leave the pen where it is.
    int count = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c >= kFirstChar && c < kFirstChar + kGlyphCount)
            buffer[count++] = static_cast<char>(c - kFirstChar);
    }
    // Saving GL_LIST_BIT restores the caller's list base afterwards.
    glPushAttrib(GL_LIST_BIT);
    glListBase(listBase);
    // Each byte is added to listBase to pick its glyph's list.
    if (count > 0) glCallLists(count, GL_UNSIGNED_BYTE, buffer.get());
    glListBase(0);
    glPopAttrib();
}
