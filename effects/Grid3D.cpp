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

}  // namespace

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
}

Grid3D::~Grid3D() {
    if (starList != 0) glDeleteLists(starList, 1);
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
        if (batchStars) {
            drawStarsBatched(stars);
        } else {
            drawStarsBasic(stars);
        }
        glDisable(GL_ALPHA_TEST);
    }
    resetState();
}

bool Grid3D::bindStarTexture(const ParamBlock& block) {
    Texture* texture = image.get();
    if (block.slots[11].on() && screenTexture(4) != nullptr) texture = screenTexture(4);
    if (block.slots[12].on() && theVideoCapture != nullptr && theVideoCapture->texture)
        texture = theVideoCapture->texture.get();
    if (texture == nullptr) {
        glDisable(GL_TEXTURE_2D);
        return false;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture->bind();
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
    for (const GridStar& star : stars) {
        glColor4f(star.red, star.green, 1, star.alpha);
        glPushMatrix();
        glTranslated(star.x, star.y, star.z);
        glScaled(1.2, 1.2, 1.2);
        glCallList(starList);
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
