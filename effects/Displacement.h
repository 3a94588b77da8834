// Displacement: the picture of the lower layers (or the live video) shrunk to a 64 x 64 height
// map and drawn as a landscape of 191 x 191 cells textured with the same picture. Owns the height
// texture, the height grid and the landscape's vertex arrays; the heights are pure logic.
// Main thread.
#pragma once
#include <memory>
#include <vector>

#include "engine/Effect.h"

class Texture;

constexpr int kHeightMapSize = 64;  // the height map is 64 x 64 texels
constexpr int kReliefCells = 191;   // the landscape has 191 x 191 cells
constexpr int kReliefVertices = kReliefCells * kReliefCells * 4;

// Brightness of each height-map texel: red + green + blue (0 .. 765), h[row][column] with the
// rows in texture order (row 0 at the bottom of the picture).
struct HeightGrid {
    int h[kHeightMapSize][kHeightMapSize] = {};
};
// Fills `grid` from 64 x 64 RGBA texels, rows bottom-up.
void buildHeightGrid(const unsigned char* rgba, HeightGrid& grid);

// How the corner heights are shaped this frame.
struct ReliefSettings {
    float scale = 0.01f;   // 0.01 x slot 11 "height" slider1: height per unit of brightness
    bool flatten = false;  // slot 11 on: each cell takes the mean of its corners
    bool terrace = false;  // slot 12 "trshld" on with a step above 1
    float step = 1;        // slot 12 slider1 x slot 11 slider1
};
// Reads the settings from the block. Terracing with a step of 1 or less snaps slot 12's slider1
// to 1 in the block and leaves the heights as they are.
ReliefSettings reliefSettings(ParamBlock& block);

// The corner heights of cell (row j, column k) of the landscape: a, b on the cell's near edge
// (columns k + 1 and k of the map), c, d on its far edge (columns k and k + 1); the map tiles every
// 64 cells.
struct CellHeights {
    float a, b, c, d;
};
CellHeights cellHeights(const HeightGrid& grid, int j, int k, const ReliefSettings& settings);

// The landscape's vertex arrays: four corners per cell, row by row, in GL_QUADS order. The x and z
// of every corner and the two sets of texture coordinates (live video, screen copy) are fixed;
// the heights are rewritten each frame.
struct ReliefMesh {
    ReliefMesh();
    // Writes every corner's height from the grid.
    void setHeights(const HeightGrid& grid, const ReliefSettings& settings);

    std::vector<float> positions;     // x, y, z per corner
    std::vector<float> videoCoords;   // s, t per corner, cells 1/64 of the video texture
    std::vector<float> screenCoords;  // s, t per corner, 64 cells over the 800 x 600 copy
};

class Displacement : public Effect {
  public:
    // Creates the height texture; the render context must be current.
    Displacement();
    ~Displacement() override;
    Displacement(const Displacement&) = delete;
    Displacement& operator=(const Displacement&) = delete;

    int id() const override { return 22; }
    std::string name() const override { return "Displacement"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    // The landscape drawn with one call per corner, as the arrays describe it; kept to check
    // that the arrays draw the same pixels.
    void drawReliefImmediate(bool videoCoordinates) const;

    // Draw the landscape corner by corner instead of from the arrays (same pixels, slower).
    bool immediateMode = false;
    std::unique_ptr<Texture> heightTexture;  // 64 x 64, clamping
    HeightGrid heights;
    ReliefMesh mesh;

  private:
    // The picture shrunk onto the lower-left 64 x 64 pixels: the live video (slot 14 on) or the
    // screen copy in texture 24.
    void drawHeightSource(const ParamBlock& block);
    // Copies those pixels into the height texture and reads them back into the height grid.
    void readHeightMap();
    // Binds the live video (slot 15 on) or the screen copy; returns true for the video's
    // coordinates.
    bool bindSurface(const ParamBlock& block);
    void placeCamera(const ParamBlock& block);
    void drawRelief(bool videoCoordinates) const;
};
