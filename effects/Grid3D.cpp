// Grid3D: the shell of lattice stars, drawn from one display list per star. Main thread, render
// context current.
#include "effects/Grid3D.h"

#include <algorithm>
#include <cmath>

#include "gl/GlTable.h"
#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"
#include "gfx/Texture.h"
#include "gfx/ViewVolume.h"
#include "input/VideoCapture.h"

namespace {

constexpr int kLatticeHalf = 6;  // lattice points run from offset - 6 while <= 6

// Tint of a lattice row: 0.8 at -3 and below, rising to 1.0 at 3 and above.
float rowTint(double v) {
    return static_cast<float>(0.8 + 0.2 * std::clamp((v + 3) / 6, 0.0, 1.0));
}

// One square of the star: four corners with their texture coordinates (s, t).
struct Corner {
    float x, y, z, s, t;
};
constexpr Corner kStarCorners[12] = {
    // plane z = 0
    {-1, 1, 0, 0, 1},
    {-1, -1, 0, 0, 0},
    {1, -1, 0, 1, 0},
    {1, 1, 0, 1, 1},
    // plane y = 0
    {-1, 0, 1, 0, 1},
    {-1, 0, -1, 0, 0},
    {1, 0, -1, 1, 0},
    {1, 0, 1, 1, 1},
    // plane x = 0
    {0, -1, 1, 0, 1},
    {0, -1, -1, 0, 0},
    {0, 1, -1, 1, 0},
    {0, 1, 1, 1, 1},
};

constexpr double kPi = 3.14159265358979323846;

// The three planes of the star: (u, v) in a plane to lattice units, texture (u + 1) / 2,
// (v + 1) / 2, as kStarCorners place them.
void starPlaneVertex(int plane, double u, double v) {
    glTexCoord2d((u + 1) / 2, (v + 1) / 2);
    if (plane == 0) {
        glVertex3d(u, v, 0);
    } else if (plane == 1) {
        glVertex3d(u, 0, v);
    } else {
        glVertex3d(0, u, v);
    }
}

// Filtering and the coarser mipmap levels spread a texel this far (in half-widths of the picture).
constexpr double kFilterReach = 0.02;
// The picture is clear beyond this distance from its middle (its last texels above 0 lie at
// 0.975), so the glow's rings stop there and leave the square's corners out.
constexpr double kGlowReach = 0.98;

// The three octagons of a star, one in each plane, with their flat sides `inner` from the middle
// facing the axes (few, broad triangles: the fill works block by block along their edges).
void starOctagons(double inner) {
    const double corner = inner / std::cos(kPi / 8);
    for (int plane = 0; plane < 3; ++plane) {
        glBegin(GL_POLYGON);
        for (int k = 0; k < 8; ++k) {
            const double angle = kPi / 8 + k * kPi / 4;
            starPlaneVertex(plane, corner * std::cos(angle), corner * std::sin(angle));
        }
        glEnd();
    }
}

// The three rings of a star between an octagon with its corners `inner` from the middle and one
// with its flat sides `outer` from it.
void starOctagonRings(double inner, double outer) {
    const double corner = outer / std::cos(kPi / 8);
    for (int plane = 0; plane < 3; ++plane) {
        glBegin(GL_QUAD_STRIP);
        for (int k = 0; k <= 8; ++k) {
            const double angle = kPi / 8 + k * kPi / 4;
            starPlaneVertex(plane, inner * std::cos(angle), inner * std::sin(angle));
            starPlaneVertex(plane, corner * std::cos(angle), corner * std::sin(angle));
        }
        glEnd();
    }
}

}  // namespace

StarPictureParts splitStarPicture(const unsigned char* rgba, int width, int height) {
    StarPictureParts parts;
    const size_t n = static_cast<size_t>(width) * height * 4;
    parts.middle.assign(rgba, rgba + n);
    parts.glow.assign(n, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width * 2 - 1, v = (y + 0.5) / height * 2 - 1;
            const double r = std::sqrt(u * u + v * v);
            const double middle = std::clamp(
                (kStarMiddleOuter - r) / (kStarMiddleOuter - kStarMiddleInner), 0.0, 1.0);
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            const double alpha = rgba[i + 3] * middle;
            parts.middle[i + 3] = static_cast<unsigned char>(std::lround(alpha));
            const double glowAlpha = rgba[i + 3] - alpha;
            for (int c = 0; c < 3; ++c)
                parts.glow[i + c] = static_cast<unsigned char>(std::lround(rgba[i + c] * glowAlpha / 255));
            parts.glow[i + 3] = static_cast<unsigned char>(std::lround(glowAlpha));
        }
    }
    return parts;
}

double gridShellOpacity(double x, double y, double z) {
    const double r = std::sqrt(x * x + y * y + z * z);
    return std::min((6 - r) * 0.5, std::min(r * r / 20 - 0.8, 1.0));
}

double gridOffset(double integral) {
    return std::fmod(integral * 0.001, 1.0);
}

std::vector<GridStar> gridStars(double t10, double t11, double t12) {
    const double ox = gridOffset(t10), oy = gridOffset(t11), oz = gridOffset(t12);
    std::vector<GridStar> stars;
    for (int i = 0; ox - kLatticeHalf + i <= kLatticeHalf; ++i) {
        const double x = ox - kLatticeHalf + i;
        const float red = rowTint(x);
        for (int j = 0; oy - kLatticeHalf + j <= kLatticeHalf; ++j) {
            const double y = oy - kLatticeHalf + j;
            const float green = rowTint(y);
            for (int k = 0; oz - kLatticeHalf + k <= kLatticeHalf; ++k) {
                const double z = oz - kLatticeHalf + k;
                const double a = gridShellOpacity(x, y, z);
                if (a > 0)
                    stars.push_back({x, y, z, red, green, static_cast<float>(std::min(a, 0.5))});
            }
        }
    }
    return stars;
}

void cullHiddenStars(std::vector<GridStar>& stars, const float clip[16]) {
    const ViewVolume view = ViewVolume::fromClip(clip);
    const double radius = 1.2 * std::sqrt(2.0) * 1.01;  // a little spare for rounding
    stars.erase(std::remove_if(stars.begin(), stars.end(),
                               [&](const GridStar& s) {
                                   return view.sphereOutside(s.x, s.y, s.z, radius);
                               }),
                stars.end());
}

Grid3D::Grid3D() {
    image = loadPngTexture("data/grid3d/grid1.png", 3);
    starList = glGenLists(1);
    glNewList(starList, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const Corner& c : kStarCorners) {
        glTexCoord2f(c.s, c.t);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
    glEndList();

    if (image == nullptr || image->format != GL_RGBA || image->pixels == nullptr) return;
    StarPictureParts parts = splitStarPicture(image->pixels.get(), image->width, image->height);
    auto texture = [&](const std::vector<unsigned char>& rgba, int filterLevel) {
        auto pixels = std::make_unique<unsigned char[]>(rgba.size());
        std::copy(rgba.begin(), rgba.end(), pixels.get());
        return std::make_unique<Texture>(std::move(pixels), image->width, image->height, 32,
                                         filterLevel);
    };
    // The glow has no detail for mipmaps to keep and is looked up at half the resolution: linear
    // alone costs less.
    middleImage = texture(parts.middle, 3);
    glowImage = texture(parts.glow, 2);
    middleList = glGenLists(2);
    glowList = middleList + 1;
    // The middle's octagons lie outside the circle where its part ends, the glow's rings begin
    // inside the circle where its part starts (both by the filter's reach).
    glNewList(middleList, GL_COMPILE);
    starOctagons(kStarMiddleOuter + kFilterReach);
    glEndList();
    glNewList(glowList, GL_COMPILE);
    starOctagonRings(kStarMiddleInner - kFilterReach, kGlowReach);
    glEndList();
}

Grid3D::~Grid3D() {
    if (starList != 0) glDeleteLists(starList, 1);
    if (middleList != 0) glDeleteLists(middleList, 2);
    if (glowFrameBuffer != 0) gl.glDeleteFramebuffers(1, &glowFrameBuffer);
    if (glowTexture != 0) glDeleteTextures(1, &glowTexture);
}

void Grid3D::describe(ParamBlock& block) {
    describeIdentity(block);
}

void Grid3D::render(ParamBlock& block) {
    captureScreen(24);
    standardClear(block);
    setPerspective(100, 100, 13000);

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    if (bindStarTexture(block)) {
        placeLattice(block);
        std::vector<GridStar> stars =
            gridStars(block.slots[10].double2, block.slots[11].double2, block.slots[12].double2);
        // A fragment of alpha 0 leaves the pixel as it is under this blend function.
        if (skipClearTexels) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0);
        }
        if (cullStars) {
            float modelView[16], projection[16], clip[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            ViewVolume::multiply(projection, modelView, clip);
            cullHiddenStars(stars, clip);
        }
        const bool split = glowAtHalfSize && boundTexture == image.get() && glowImage != nullptr;
        if (!split || !drawStarsSplit(stars)) {
            if (batchStars) {
                drawStarsBatched(stars);
            } else {
                drawStarsBasic(stars);
            }
        }
        glDisable(GL_ALPHA_TEST);
    }
    resetState();
}

bool Grid3D::prepareGlowLayer(int vw, int vh) {
    const int w = (vw + 1) / 2, h = (vh + 1) / 2;
    if (glowFrameBuffer != 0 && w == glowWidth && h == glowHeight) return true;
    if (gl.glGenFramebuffers == nullptr) return false;
    if (glowTexture == 0) glGenTextures(1, &glowTexture);
    glBindTexture(GL_TEXTURE_2D, glowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (glowFrameBuffer == 0) glowFrameBuffer = textureFramebuffer(glowTexture);
    if (glowFrameBuffer == 0) return false;
    glowWidth = w;
    glowHeight = h;
    return true;
}

bool Grid3D::drawStarsSplit(const std::vector<GridStar>& stars) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!prepareGlowLayer(viewport[2], viewport[3])) return false;

    // The glows summed premultiplied into the cleared layer: colour and alpha both blend as
    // one plus (one minus alpha) times what is there, so the layer holds what the glows would
    // lay over any background.
    glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, glowFrameBuffer);
    glViewport(0, 0, glowWidth, glowHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glowImage->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    drawEachStar(stars, glowList, true);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPopAttrib();

    // The layer over the screen, read back linear.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, glowTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    // The middles at full size over it, as the whole stars are drawn.
    middleImage->bind();
    drawEachStar(stars, middleList, false);
    image->bind();
    return true;
}

bool Grid3D::bindStarTexture(const ParamBlock& block) {
    Texture* texture = image.get();
    if (block.slots[11].on() && screenTexture(4) != nullptr) texture = screenTexture(4);
    if (block.slots[12].on() && theVideoCapture != nullptr && theVideoCapture->texture)
        texture = theVideoCapture->texture.get();
    boundTexture = nullptr;
    if (texture == nullptr) {
        glDisable(GL_TEXTURE_2D);
        return false;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture->bind();
    boundTexture = texture;
    return true;
}

void Grid3D::placeLattice(const ParamBlock& block) {
    glTranslated(0, 0, block.slots[16].slider1);
    glScaled(1000, 1000, 1000);
    glRotated(block.slots[13].double2 * 0.01, 1, 0, 0);
    glRotated(block.slots[14].double2 * 0.01, 0, 1, 0);
    glRotated(block.slots[15].double2 * 0.01, 0, 0, 1);
}

void Grid3D::drawStarsBasic(const std::vector<GridStar>& stars) {
    drawEachStar(stars, starList, false);
}

void Grid3D::drawEachStar(const std::vector<GridStar>& stars, unsigned int list,
                          bool premultiplied) {
    for (const GridStar& star : stars) {
        if (premultiplied) {
            glColor4f(star.red * star.alpha, star.green * star.alpha, star.alpha, star.alpha);
        } else {
            glColor4f(star.red, star.green, 1, star.alpha);
        }
        glPushMatrix();
        glTranslated(star.x, star.y, star.z);
        glScaled(1.2, 1.2, 1.2);
        glCallList(list);
        glPopMatrix();
    }
}

void Grid3D::drawStarsBatched(const std::vector<GridStar>& stars) {
    if (stars.empty()) return;

    constexpr int kFloats = 9;
    batch.resize(stars.size() * 12 * kFloats);
    float* v = batch.data();
    for (const GridStar& star : stars) {
        for (const Corner& c : kStarCorners) {
            *v++ = static_cast<float>(star.x + 1.2 * c.x);
            *v++ = static_cast<float>(star.y + 1.2 * c.y);
            *v++ = static_cast<float>(star.z + 1.2 * c.z);
            *v++ = c.s;
            *v++ = c.t;
            *v++ = star.red;
            *v++ = star.green;
            *v++ = 1;
            *v++ = star.alpha;
        }
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);  // the coordinates belong to unit 0
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei stride = kFloats * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, batch.data());
    glTexCoordPointer(2, GL_FLOAT, stride, batch.data() + 3);
    glColorPointer(4, GL_FLOAT, stride, batch.data() + 5);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(stars.size() * 12));
    glPopClientAttrib();
}
