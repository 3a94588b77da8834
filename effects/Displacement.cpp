// Displacement: height map read back from the shrunken picture, landscape drawn from vertex
// arrays. Main thread, render context current.
#include "effects/Displacement.h"

#include <GL/glu.h>

#include <cmath>

#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/Texture.h"
#include "input/VideoCapture.h"

namespace {

// Texture steps of one cell: 1/64 of the video texture, or 1/64 of the 800 x 600 screen area of
// a 1024 x 1024 copy.
constexpr double kVideoStep = 0.015625;
constexpr double kScreenStepS = 0.01220703125;
constexpr double kScreenStepT = 0.0091552734375;

// Viewports the height source is squeezed into: the video's whole texture onto 64 x 64, the
// screen copy's 800 x 600 area onto about 64 x 64.
constexpr int kScreenFitWidth = 81;
constexpr int kScreenFitHeight = 109;

// Corner c (0..3) of cell (j, k): its x and z offsets, its map column and row steps.
struct CornerPlace {
    int x, z, column, row;
};
constexpr CornerPlace kCorners[4] = {
    {95, -96, 1, 0}, {96, -96, 0, 0}, {96, -95, 0, 1}, {95, -95, 1, 1}};

Texture* liveVideo() {
    return theVideoCapture != nullptr ? theVideoCapture->texture.get() : nullptr;
}

float terraced(float x, float step) {
    return step * std::trunc(x / step);
}

}  // namespace

void buildHeightGrid(const unsigned char* rgba, HeightGrid& grid) {
    for (int row = 0; row < kHeightMapSize; ++row) {
        for (int column = 0; column < kHeightMapSize; ++column) {
            const unsigned char* p = rgba + (row * kHeightMapSize + column) * 4;
            grid.h[row][column] = p[0] + p[1] + p[2];
        }
    }
}

ReliefSettings reliefSettings(ParamBlock& block) {
    ReliefSettings s;
    const double height = block.slots[11].slider1;
    s.scale = static_cast<float>(0.01 * height);
    s.flatten = block.slots[11].on();
    if (block.slots[12].on()) {
        s.step = static_cast<float>(block.slots[12].slider1 * height);
        if (s.step > 1) {
            s.terrace = true;
        } else {
            block.slots[12].slider1 = 1;
        }
    }
    return s;
}

CellHeights cellHeights(const HeightGrid& grid, int j, int k, const ReliefSettings& settings) {
    const int g = j % kHeightMapSize, h = k % kHeightMapSize;
    const int gn = (j + 1) % kHeightMapSize, hn = (k + 1) % kHeightMapSize;
    const float s = settings.scale;
    CellHeights c{s * grid.h[g][hn], s * grid.h[g][h], s * grid.h[gn][h], s * grid.h[gn][hn]};
    if (settings.flatten) {
        const float mean = (c.a + c.b + c.c + c.d) / 4;
        c = {mean, mean, mean, mean};
    }
    if (settings.terrace) {
        c = {terraced(c.a, settings.step), terraced(c.b, settings.step),
             terraced(c.c, settings.step), terraced(c.d, settings.step)};
    }
    return c;
}

ReliefMesh::ReliefMesh()
    : positions(kReliefVertices * 3),
      videoCoords(kReliefVertices * 2),
      screenCoords(kReliefVertices * 2) {
    size_t v = 0;
    for (int j = 0; j < kReliefCells; ++j) {
        for (int k = 0; k < kReliefCells; ++k) {
            const int g = j % kHeightMapSize, h = k % kHeightMapSize;
            for (const CornerPlace& c : kCorners) {
                positions[v * 3] = static_cast<float>(c.x - k);
                positions[v * 3 + 2] = static_cast<float>(j + c.z);
                videoCoords[v * 2] = static_cast<float>(kVideoStep * (h + c.column));
                videoCoords[v * 2 + 1] = static_cast<float>(kVideoStep * (g + c.row));
                screenCoords[v * 2] = static_cast<float>(kScreenStepS * (h + c.column));
                screenCoords[v * 2 + 1] = static_cast<float>(kScreenStepT * (g + c.row));
                ++v;
            }
        }
    }
}

void ReliefMesh::setHeights(const HeightGrid& grid, const ReliefSettings& settings) {
    float* y = positions.data() + 1;
    for (int j = 0; j < kReliefCells; ++j) {
        for (int k = 0; k < kReliefCells; ++k) {
            const CellHeights c = cellHeights(grid, j, k, settings);
            y[0] = c.a;
            y[3] = c.b;
            y[6] = c.c;
            y[9] = c.d;
            y += 12;
        }
    }
}

Displacement::Displacement() {
    heightTexture = std::make_unique<Texture>(kHeightMapSize, kHeightMapSize);
    heightTexture->setRepeat(false);
}

Displacement::~Displacement() = default;

void Displacement::describe(ParamBlock& block) {
    describeIdentity(block);
    block.slots[11].name = "height";
    block.slots[12].name = "trshld";
    block.slots[13].name = "camera";
    block.slots[13].slider1 = 80;
    block.slots[13].slider2 = 15;
    block.slots[14].name = "h-map";
    block.slots[14].slider1 = 0;
    block.slots[14].slider2 = 0;
    block.slots[15].name = "texture";
    block.slots[16].name = "yscale";
}

void Displacement::render(ParamBlock& block) {
    // The picture of the lower layers; the depth buffer cleared unless "c ZBUF" keeps it.
    resetState();
    captureScreen(24);
    if (!block.slots[2].on()) glClear(GL_DEPTH_BUFFER_BIT);

    // The height map: the source squeezed into the lower-left corner and read back. The screen
    // copy taken above still holds the picture (nothing has drawn since), so it is not copied
    // a second time.
    drawHeightSource(block);
    glDisable(GL_DEPTH_TEST);
    readHeightMap();

    // Back to the whole window, cleared unless "c SCR" keeps the picture.
    glViewport(0, 0, screenWidth(), screenHeight());
    glDisable(GL_TEXTURE_2D);
    if (!block.slots[3].on()) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    resetState();
    setPerspective(45, 0.1f, 12000);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);

    glColor3f(1, 1, 1);
    const bool videoCoordinates = bindSurface(block);
    placeCamera(block);
    mesh.setHeights(heights, reliefSettings(block));
    if (immediateMode) {
        drawReliefImmediate(videoCoordinates);
    } else {
        drawRelief(videoCoordinates);
    }
    resetState();
}

void Displacement::drawHeightSource(const ParamBlock& block) {
    if (!block.slots[14].on()) {
        drawTextureFit(kScreenFitWidth, kScreenFitHeight, screenTexture(24));
        return;
    }
    Texture* video = liveVideo();
    drawTextureFit(kHeightMapSize, kHeightMapSize, video);
    if (video == nullptr) {
        // No video at all reads as a black one.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kHeightMapSize, kHeightMapSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
}

void Displacement::readHeightMap() {
    heightTexture->copyFromFramebuffer();
    heightTexture->bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, heightTexture->pixels.get());
    buildHeightGrid(heightTexture->pixels.get(), heights);
}

bool Displacement::bindSurface(const ParamBlock& block) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (block.slots[15].on()) {
        Texture* video = liveVideo();
        if (video != nullptr) {
            video->bind();
        } else {
            // No video at all reads as a black one.
            glDisable(GL_TEXTURE_2D);
            glColor3f(0, 0, 0);
        }
        return true;
    }
    Texture* copy = screenTexture(24);
    if (copy != nullptr) copy->bind();
    return false;
}

void Displacement::placeCamera(const ParamBlock& block) {
    const ParamSlot& camera = block.slots[13];
    const ParamSlot& map = block.slots[14];
    gluLookAt(10 * map.slider1, 10 * camera.slider1, -10 * camera.slider2, 0, 10 * map.slider2, 0,
              0, 1, 0);
    glScaled(10, 10, 10 * block.slots[16].slider1);
}

void Displacement::drawRelief(bool videoCoordinates) const {
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0,
                      videoCoordinates ? mesh.videoCoords.data() : mesh.screenCoords.data());
    glDrawArrays(GL_QUADS, 0, kReliefVertices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void Displacement::drawReliefImmediate(bool videoCoordinates) const {
    const float* st = videoCoordinates ? mesh.videoCoords.data() : mesh.screenCoords.data();
    const float* p = mesh.positions.data();
    glBegin(GL_QUADS);
    for (int v = 0; v < kReliefVertices; ++v) {
        glTexCoord2f(st[v * 2], st[v * 2 + 1]);
        glVertex3f(p[v * 3], p[v * 3 + 1], p[v * 3 + 2]);
    }
    glEnd();
}
