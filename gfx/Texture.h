// Texture: the one wrapper around a GL 2D texture with its client-side pixels and the filtering
// and wrapping wanted for it; also the render-target type filled by copying the back buffer.
// Any thread with a GL context current (main thread, or a loader thread holding the lock).
#pragma once
#include <cstdint>
#include <memory>

#include "gl/GlTable.h"

class Texture {
public:
    // An empty render target: width x height zeroed RGBA client pixels, GL storage without alpha
    // (GL_RGB), linear filtering, no mipmaps, repeating. Leaves the new texture bound with
    // GL_TEXTURE_2D disabled.
    Texture(int width, int height);
    // A texture from `pixels` (ownership passes), rows bottom-up and tightly packed. Bits per pixel
    // 32: RGBA; 24: RGB; 8: RGB data kept by GL as one grey channel taken from red; other: RGB.
    // Filter level 0-1 nearest, 2 linear, 3 or more linear with mipmaps. Repeating. Leaves the new
    // texture bound with GL_TEXTURE_2D disabled.
    Texture(std::unique_ptr<unsigned char[]> pixels, int width, int height, int bitsPerPixel,
            int filterLevel);
    // Frees the pixels and deletes the GL name; the GL context must be current.
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // A moved-from texture owns no GL name and no pixels.
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;

    // Binds the texture; the first call defines the storage from `pixels` and applies the
    // parameters, later calls replace level 0 from `pixels` and change no parameter (mipmap
    // levels are not rebuilt). Leaves the texture bound.
    void upload();
    // Enables GL_TEXTURE_2D and binds the texture; before the first upload it only disables
    // GL_TEXTURE_2D.
    void bind();
    // Binds, then sets wrap and filters from `repeat`, `linear` and `mipmapped`; with mipmaps it
    // builds every level from `pixels`.
    void applyParameters();
    // Copies the lower-left width x height pixels of the current read buffer into level 0. A
    // mipmapped texture drops its mipmaps for good (copied content has none). `pixels` is kept.
    void copyFromFramebuffer();
    // Switching repeat off clamps at once; switching it on takes effect at the next
    // applyParameters().
    void setRepeat(bool on);
    // Takes a new `version`, for content drawn into the texture through a framebuffer.
    void contentChanged();

    GLenum format = GL_RGBA;            // format of the client pixels: GL_RGB or GL_RGBA
    int width = 0;
    int height = 0;
    bool uploaded = false;              // the GL storage holds the full image
    std::unique_ptr<unsigned char[]> pixels;  // width x height pixels, rows bottom-up
    GLuint glName = 0;
    bool linear = true;                 // GL_LINEAR, else GL_NEAREST
    bool mipmapped = false;             // minification through mipmaps built from pixels
    bool repeat = true;                 // GL_REPEAT, else GL_CLAMP
    GLenum internalFormat = GL_RGB;     // GL_RGB, GL_RGBA or GL_LUMINANCE
    // New whenever the GL storage gets new content (upload, copyFromFramebuffer, contentChanged)
    // and never the same for two contents of any textures, so copies made from a texture can
    // tell whether they are current; 0 before the first.
    uint64_t version = 0;

    // True when every lookup gives alpha 1: GL storage without an alpha channel (GL_RGB or
    // GL_LUMINANCE; the border of a clamped one reads alpha 1 too).
    bool opaque() const { return internalFormat == GL_RGB || internalFormat == GL_LUMINANCE; }

private:
    void release();
};

// A framebuffer drawing into level 0 of GL texture `texture`: 0 where GL has no framebuffer
// objects or the pair is not complete. The framebuffer binding is left as it was; the caller
// deletes the framebuffer.
GLuint textureFramebuffer(GLuint texture);
