// The ring of pixel-pack buffers behind the recorder's read-back (see FrameReadback.h). Main
// thread, drawing context current.
#include "app/FrameReadback.h"

#include "platform/Window.h"

FrameReadback::~FrameReadback() = default;

bool FrameReadback::open(int w, int h, int depth) {
    // Reopening frees the previous ring first; on a first open there is nothing to free.
    close();
    if (w <= 0 || h <= 0) return false;
    fn.genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(platform::glProcAddress("glGenBuffers"));
    fn.deleteBuffers =
        reinterpret_cast<PFNGLDELETEBUFFERSPROC>(platform::glProcAddress("glDeleteBuffers"));
    fn.bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(platform::glProcAddress("glBindBuffer"));
    fn.bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(platform::glProcAddress("glBufferData"));
    fn.mapBuffer = reinterpret_cast<PFNGLMAPBUFFERPROC>(platform::glProcAddress("glMapBuffer"));
    fn.unmapBuffer =
        reinterpret_cast<PFNGLUNMAPBUFFERPROC>(platform::glProcAddress("glUnmapBuffer"));
    // Any missing entry point returns false with no buffers, so isOpen() stays false.
    if (!fn.genBuffers || !fn.deleteBuffers || !fn.bindBuffer || !fn.bufferData ||
        !fn.mapBuffer || !fn.unmapBuffer) {
        return false;
    }
    width = w;
    height = h;
    buffers.assign(static_cast<size_t>(depth < 2 ? 2 : depth), 0);
    fn.genBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (GLuint buffer : buffers) {
        fn.bindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        // Each buffer holds w*h RGBA bytes, 1920x1080 giving 8294400; widening to GLsizeiptr
        // before multiplying keeps large sizes from overflowing int.
        fn.bufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(w) * h * 4, nullptr,
                      GL_STREAM_READ);
    }
    fn.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    next = 0;
    pending = 0;
    // Any GL error flag set by now, including one left by earlier calls, drops the whole ring.
    if (glGetError() != GL_NO_ERROR) {
        close();
        return false;
    }
    return true;
}

void FrameReadback::read(const Take& take) {
    if (buffers.empty()) return;
    // A full ring hands over its oldest picture, which sits in buffers[next], before reusing that
    // buffer: with depth 2 the third read first hands over the first picture.
    if (pending == static_cast<int>(buffers.size())) takeOldest(take);
    fn.bindBuffer(GL_PIXEL_PACK_BUFFER, buffers[next]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fn.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    next = (next + 1) % static_cast<int>(buffers.size());
    pending += 1;
}

void FrameReadback::drain(const Take& take) {
    while (pending > 0) takeOldest(take);
}

void FrameReadback::takeOldest(const Take& take) {
    const int count = static_cast<int>(buffers.size());
    // The double modulo handles a negative remainder: count 3, next 1, pending 2 gives buffer 2,
    // the earlier of the two reads.
    const int oldest = ((next - pending) % count + count) % count;
    fn.bindBuffer(GL_PIXEL_PACK_BUFFER, buffers[oldest]);
    // Mapping waits for this picture's read only, which was started a frame or more ago.
    const void* pixels = fn.mapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    take(static_cast<const uint8_t*>(pixels));
    // A failed map still counts the picture as taken, so it is lost rather than retried.
    if (pixels != nullptr) fn.unmapBuffer(GL_PIXEL_PACK_BUFFER);
    fn.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    pending -= 1;
}

void FrameReadback::close() {
    // The guard lets close() run before open has fetched any entry points.
    if (!buffers.empty() && fn.deleteBuffers) {
        fn.deleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    }
    buffers.clear();
    pending = 0;
    next = 0;
}
