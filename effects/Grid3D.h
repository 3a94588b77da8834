// Grid3D: a rotating lattice of translucent stars (three crossed textured squares each) that
// fills a spherical shell around the viewer and slides through it. Owns its picture and the
// star's display list; the lattice logic (which points are drawn, in which colour) is pure.
// Main thread.
#pragma once
#include <memory>
#include <vector>

#include "engine/Effect.h"

class Texture;

// One lattice point as it is drawn: its place in lattice units, its tint and its opacity.
struct GridStar {
    double x = 0, y = 0, z = 0;
    float red = 1, green = 1, alpha = 0;
};

// Opacity of the lattice point (x, y, z): rises from 0 at distance 4 to 0.45 at 5 and falls to 0
// at 6; positive only inside the shell 4 < r < 6 (the value is not yet limited to 0.5).
double gridShellOpacity(double x, double y, double z);
// The lattice offset along one axis from that axis's integral: fmod(t * 0.001, 1), in (-1, 1)
// with the sign of t.
double gridOffset(double integral);
// The stars of one frame, in drawing order (x outer, y, z inner), for the integrals of slots
// 10, 11 and 12; only points with a positive opacity, which is limited to 0.5.
std::vector<GridStar> gridStars(double t10, double t11, double t12);
// Drops the stars that lie wholly outside the view volume of `clip` (projection x model-view,
// column-major as GL returns it, mapping lattice units to clip space); a star fits in a sphere of
// radius 1.2 x sqrt(2) around its centre. The order of the others is kept.
void cullHiddenStars(std::vector<GridStar>& stars, const float clip[16]);

// The star picture cut in two by distance from its middle (in half-widths of the picture): the
// middle (the core, its rays and the ring) keeps the texels out to kStarMiddleInner whole and
// fades to nothing at kStarMiddleOuter; the glow is what is left (the faint light beyond the ring,
// under 10 of 255 off the axes), premultiplied (colour times alpha) so that it can be summed into
// a layer. Both are RGBA like `rgba` (width x height); the glow's alpha and the middle's add up to
// the picture's.
constexpr double kStarMiddleInner = 0.66;
constexpr double kStarMiddleOuter = 0.74;
struct StarPictureParts {
    std::vector<unsigned char> middle, glow;
};
StarPictureParts splitStarPicture(const unsigned char* rgba, int width, int height);

class Grid3D : public Effect {
  public:
    // Loads "data/grid3d/grid1.png" and compiles the star list; the render context must be
    // current.
    Grid3D();
    ~Grid3D() override;
    Grid3D(const Grid3D&) = delete;
    Grid3D& operator=(const Grid3D&) = delete;

    int id() const override { return 21; }
    std::string name() const override { return "Grid3D"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    // Draw every star of the frame from one vertex array (corners placed on the CPU); off draws
    // each star from the display list. Off by default: corners placed on the CPU round apart
    // from GL's matrices by a hair, which moves a few edge pixels of the show's pictures, for a
    // gain of a tenth or so (the cost is in the fill, not the calls).
    bool batchStars = false;
    // Leave out the stars wholly outside the view (either form); they would draw nothing.
    bool cullStars = true;
    // Skip the star texels that are fully transparent (an alpha test), which blend to the same
    // pixels without the cost of blending them; off draws every texel.
    bool skipClearTexels = true;
    // With the picture (not the screen or the video): the faint glow around each star, which has
    // no sharp detail, is drawn at half the resolution into one layer laid under all the stars'
    // middles, and each part covers only the texels it shows (most of the cost is the fill).
    // Within the visual tolerance of the stars drawn whole at full size; off draws them so (the
    // exact form). Only faint light changes place in the blending order, which keeps the
    // difference small.
    bool glowAtHalfSize = true;
    std::unique_ptr<Texture> image;  // null when the picture could not be loaded
    unsigned int starList = 0;       // three squares of side 2 through the origin

  private:
    // The picture, screen texture 4 (slot 11 on) or the live video (slot 12 on, wins); false
    // when there is nothing to show, with texturing off.
    bool bindStarTexture(const ParamBlock& block);
    // Camera depth from slot 16, the lattice scale and its rotation by slots 13 to 15.
    void placeLattice(const ParamBlock& block);
    // Each star from the display list under its own translation and scale.
    void drawStarsBasic(const std::vector<GridStar>& stars);
    // Each star's `list` under its translation and scale, tinted by its colour and opacity
    // (premultiplied: the colour times the opacity, for a layer of premultiplied parts).
    void drawEachStar(const std::vector<GridStar>& stars, unsigned int list, bool premultiplied);
    // The stars in view, in the same order, as one array of quads with their tints per vertex.
    void drawStarsBatched(const std::vector<GridStar>& stars);
    // The glows into the half-size layer, the layer onto the screen, then the middles; false
    // (nothing drawn) when the layer cannot be made.
    bool drawStarsSplit(const std::vector<GridStar>& stars);
    // The half-size layer's texture and frame buffer for a viewport of vw x vh; false without
    // frame buffers.
    bool prepareGlowLayer(int vw, int vh);

    const Texture* boundTexture = nullptr;  // what bindStarTexture bound, null: none
    std::vector<float> batch;  // scratch: x, y, z, s, t, r, g, b, a per corner
    std::unique_ptr<Texture> middleImage, glowImage;  // splitStarPicture of `image`
    unsigned int middleList = 0;  // the three middles: octagons around kStarMiddleOuter
    unsigned int glowList = 0;    // the three glows: octagonal rings out to where the picture ends
    unsigned int glowTexture = 0, glowFrameBuffer = 0;
    int glowWidth = 0, glowHeight = 0;
};
