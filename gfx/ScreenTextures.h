// ScreenTextures: the render targets of the screen-space passes (screen copies, the blur pyramid,
// the "multiply" copy), addressed by screen-texture number. Owns its textures; built once by the
// application with the render context current; main thread.
#pragma once
#include <memory>

#include "gfx/Texture.h"

class PassPrograms;

class ScreenTextures {
public:
    static constexpr int kCount = 512;
    // Side of the square screen copies (23 .. 27); a w x h screen sits in their lower-left corner.
    static constexpr int kCopySize = 1024;

    // Creates textures 0, 2 .. 10, 16, 23 .. 27 (16 and 2 .. 10 clamp, the others repeat) for a
    // screen of `width` x `height` pixels, and makes this the set the passes use.
    explicit ScreenTextures(int width = 800, int height = 600);
    // Deletes the textures and the pass programs; the render context must be current.
    virtual ~ScreenTextures();

    ScreenTextures(const ScreenTextures&) = delete;
    ScreenTextures& operator=(const ScreenTextures&) = delete;

    // Texture n, or null for a number that is not in use.
    Texture* texture(int n) const { return n >= 0 && n < kCount ? textures[n].get() : nullptr; }

    int width;   // the screen the passes draw: w x h
    int height;
    std::unique_ptr<Texture> textures[kCount];
    // The combining shaders of the fast pass forms, built on first use.
    std::unique_ptr<PassPrograms> programs;
};

// The set the passes and effects use; set by the ScreenTextures constructor, cleared by its
// destructor. Main thread.
extern ScreenTextures* theScreenTextures;

// Screen texture n of the current set; null when there is none or n is not in use.
Texture* screenTexture(int n);
// The screen size w x h of the current set (800 x 600 while there is none).
int screenWidth();
int screenHeight();
