// The GL services the drawing floors take from the application: the error sink, the loader
// context lock and the drawing context. The render window implements them and installs itself
// as `theGlHost` before the engine draws; without one (tests without a window), errors go
// nowhere and the loader context is not taken.
// Any thread may report an error; the context calls follow the rules of each function.
#pragma once
#include <string>

class GlHost {
public:
    virtual ~GlHost() = default;

    // Shows `text` as an error of the program and ends the frame loops. Safe from any thread:
    // texts from other threads wait until the main thread shows them.
    virtual void reportError(const std::string& text) = 0;
    // The loader context, current on the calling thread while the lock is held (loader threads
    // and one-time uploads on the main thread).
    virtual void acquireContext() = 0;
    virtual void releaseContext() = 0;
    // Main thread: makes the drawing context current again with the back buffer bound.
    virtual void makeCurrent() = 0;
};

// The installed host, or null. Set by the entry point when the render window exists.
extern GlHost* theGlHost;

// Reports `text` through the installed host; does nothing without one.
void reportError(const std::string& text);
