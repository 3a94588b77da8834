// FrameReadback: reads the pictures of the frames back through a ring of GL pixel-pack buffers,
// so a frame's read is only started when it is drawn and its pixels are taken one or more frames
// later, when they are ready, instead of stalling the next frame. Owns the buffers; main thread,
// drawing context current.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "gl/GlTable.h"

class FrameReadback {
  public:
    // A picture: RGBA rows, bottom row first, width x height; valid during the call only. Null
    // when the buffer could not be mapped (the picture is lost).
    using Take = std::function<void(const uint8_t* rgba)>;

    FrameReadback() = default;
    ~FrameReadback();
    FrameReadback(const FrameReadback&) = delete;
    FrameReadback& operator=(const FrameReadback&) = delete;

    // Makes a ring of `depth` (at least 2) buffers for pictures of width x height. False when
    // the context has no pixel-pack buffers; the caller then reads back directly.
    bool open(int width, int height, int depth = 2);
    // Starts reading the lower-left width x height pixels of the current read buffer. When
    // every buffer of the ring holds a picture, the oldest is handed to `take` first. Leaves no
    // pixel-pack buffer bound.
    void read(const Take& take);
    // Hands every picture still in the ring to `take`, oldest first.
    void drain(const Take& take);
    // Deletes the buffers (context current); pictures not drained are dropped.
    void close();

    bool isOpen() const { return !buffers.empty(); }

  private:
    void takeOldest(const Take& take);

    struct Entry {
        PFNGLGENBUFFERSPROC genBuffers = nullptr;
        PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
        PFNGLBINDBUFFERPROC bindBuffer = nullptr;
        PFNGLBUFFERDATAPROC bufferData = nullptr;
        PFNGLMAPBUFFERPROC mapBuffer = nullptr;
        PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
    } fn;
    std::vector<GLuint> buffers;
    int width = 0;
    int height = 0;
    int next = 0;     // the buffer the next read goes into
    int pending = 0;  // pictures started and not yet taken
};
