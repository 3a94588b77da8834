// Texture: creation, upload, parameters and framebuffer copies of one GL 2D texture.
// Any thread with a GL context current.
#include "gfx/Texture.h"

#include <GL/glu.h>

#include <atomic>
#include <cstring>
#include <utility>

Texture::Texture(int w, int h)
    : format(GL_RGBA), width(w), height(h), linear(true), mipmapped(false), repeat(true),
      internalFormat(GL_RGB) {
    // Negative sizes count as 0, so the buffer is never sized from a negative product; for example
    // 512 x 256 gives 524288 bytes of four-byte RGBA pixels.
    const size_t size = static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4;
    // make_unique of an array value-initialises it, so every byte starts at zero.
    pixels = std::make_unique<unsigned char[]>(size);  // zero-filled
    glGenTextures(1, &glName);
    upload();
}

Texture::Texture(std::unique_ptr<unsigned char[]> data, int w, int h, int bitsPerPixel,
                 int filterLevel)
    : width(w), height(h), pixels(std::move(data)) {
    switch (bitsPerPixel) {
        case 32:
            format = GL_RGBA;
            internalFormat = GL_RGBA;
            break;
        case 8:
            format = GL_RGB;
            // The client data stays three bytes a pixel (format GL_RGB), and GL keeps one grey
            // channel of it.
            internalFormat = GL_LUMINANCE;
            break;
        default:  // 24 and anything else: three bytes a pixel
            format = GL_RGB;
            internalFormat = GL_RGB;
            break;
    }
    // Level 2 gives linear without mipmaps; level 3 or more gives both; 0 and 1 give nearest.
    linear = filterLevel >= 2;
    mipmapped = filterLevel >= 3;
    repeat = true;
    glGenTextures(1, &glName);
    upload();
}

Texture::~Texture() { release(); }

// Taking glName through std::exchange leaves 0 behind, so the moved-from destructor deletes no GL
// name.
Texture::Texture(Texture&& other) noexcept
    : format(other.format), width(other.width), height(other.height), uploaded(other.uploaded),
      pixels(std::move(other.pixels)), glName(std::exchange(other.glName, 0)),
      linear(other.linear), mipmapped(other.mipmapped), repeat(other.repeat),
      internalFormat(other.internalFormat), version(other.version) {
    other.uploaded = false;
}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // The self-check keeps a texture from deleting its own name and pixels before copying
        // them.
        release();
        format = other.format;
        width = other.width;
        height = other.height;
        uploaded = std::exchange(other.uploaded, false);
        pixels = std::move(other.pixels);
        glName = std::exchange(other.glName, 0);
        linear = other.linear;
        mipmapped = other.mipmapped;
        repeat = other.repeat;
        internalFormat = other.internalFormat;
        version = other.version;
    }
    return *this;
}

void Texture::release() {
    pixels.reset();
    if (glName != 0) glDeleteTextures(1, &glName);
    glName = 0;
}

void Texture::contentChanged() {
    // Textures are uploaded on the loader thread too.
    static std::atomic<uint64_t> versions{0};
    // Pre-increment on one counter shared by all textures gives 1 first and a new value on every
    // call from any thread, so version is never 0 after content arrives.
    version = ++versions;
}

void Texture::upload() {
    contentChanged();
    glBindTexture(GL_TEXTURE_2D, glName);
    // Client rows are tightly packed whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first upload defines the storage and the parameters; later ones only overwrite level 0
    // with the same size and format.
    if (!uploaded) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                     GL_UNSIGNED_BYTE, pixels.get());
        // uploaded is still false here, so the bind() inside only disables GL_TEXTURE_2D; the
        // texture stays bound from the glBindTexture above, and the parameters land on it.
        applyParameters();
        uploaded = true;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE,
                        pixels.get());
    }
}

void Texture::bind() {
    if (!uploaded) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glName);
}

void Texture::applyParameters() {
    bind();
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (mipmapped) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        // Set again because applyParameters can run apart from upload, when the unpack alignment
        // may have changed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(internalFormat), width, height, format,
                          GL_UNSIGNED_BYTE, pixels.get());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
}

void Texture::copyFromFramebuffer() {
    contentChanged();
    bind();
    // Copies from read-buffer origin (0, 0) into texel (0, 0), the full width x height of the
    // texture.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    // The copy fills only level 0, so mipmapped is cleared and the minification filter is reset to
    // plain linear or nearest, which samples level 0 alone; with mipmapped now false,
    // applyParameters builds no levels.
    if (mipmapped) {
        mipmapped = false;
        applyParameters();
    }
}

void Texture::setRepeat(bool on) {
    repeat = on;
    // Switching on only records the flag; the wrap mode changes at the next applyParameters().
    if (!on) applyParameters();
}

GLuint textureFramebuffer(GLuint texture) {
    // Each of the three entries is tested before use, because the table leaves a function null
    // when it was not loaded.
    if (gl.glGenFramebuffers == nullptr || gl.glFramebufferTexture2D == nullptr ||
        gl.glCheckFramebufferStatus == nullptr) {
        return 0;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint target = 0;
    gl.glGenFramebuffers(1, &target);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // An incomplete pair is deleted at once, so the caller gets 0 and has nothing to free.
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.glDeleteFramebuffers(1, &target);
        target = 0;
    }
    // The previous binding is restored on both paths, so success and failure leave the same
    // framebuffer bound.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return target;
}
