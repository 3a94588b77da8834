// The set of screen render targets. Main thread, render context current.
#include "gfx/ScreenTextures.h"

#include "gfx/PassPrograms.h"

ScreenTextures* theScreenTextures = nullptr;

namespace {

struct TextureSize {
    int number, width, height;
};

// In the order they are created.
constexpr TextureSize kSizes[] = {
    {0, 512, 256},  {2, 512, 256},    {3, 256, 256},    {4, 128, 128},    {5, 64, 64},
    {6, 32, 32},    {7, 16, 16},      {8, 8, 8},        {9, 4, 4},        {10, 2, 2},
    {16, 512, 256}, {23, 1024, 1024}, {24, 1024, 1024}, {25, 1024, 1024}, {26, 1024, 1024},
    {27, 1024, 1024},
};

}  // namespace

ScreenTextures::ScreenTextures(int w, int h) : width(w), height(h) {
    for (const TextureSize& s : kSizes) {
        textures[s.number] = std::make_unique<Texture>(s.width, s.height);
        if (s.number == 16) textures[16]->setRepeat(false);
    }
    // Every number from 2 to 10 is listed in kSizes, so these entries exist by the time this loop
    // runs; together with 16 they clamp, while 0 and 23 to 27 keep repeating.
    for (int n = 2; n <= 10; ++n) textures[n]->setRepeat(false);
    // Each newly built set replaces the current one.
    theScreenTextures = this;
}

ScreenTextures::~ScreenTextures() {
    // Only the current set clears the pointer, so destroying an older set leaves a newer one
    // installed.
    if (theScreenTextures == this) theScreenTextures = nullptr;
}

Texture* screenTexture(int n) { return theScreenTextures ? theScreenTextures->texture(n) : nullptr; }

// Without a set this gives 800 x 600, the same as the constructor's default size.
int screenWidth() { return theScreenTextures ? theScreenTextures->width : 800; }

int screenHeight() { return theScreenTextures ? theScreenTextures->height : 600; }
