// RunStats: minute lines of memory, open files, GL objects and GL errors (see RunStats.h).
#include "app/RunStats.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <cstring>

#include "platform/ProcessUsage.h"
#include "platform/Window.h"

namespace {

// Names are probed up to the highest in use; this many unused names in a row end the probe.
constexpr GLuint kProbeGap = 4096;

// Counts the names n >= 1 for which `isName(n)` holds, probing at least up to `hint` and then
// until kProbeGap names in a row are unused.
template <typename IsName>
int countNames(GLuint hint, IsName isName) {
    // Example: hint 10 with names 3 and 7 in use. Probing covers 1..10, then continues while n - 7
    // <= 4096, up to 4103, and returns 2.
    int count = 0;
    GLuint lastUsed = 0;
    // `hint` is a name the driver just handed out, so the probe reaches at least that far even
    // when no lower name is in use.
    for (GLuint n = 1; n <= hint || n - lastUsed <= kProbeGap; ++n) {
        if (isName(n)) {
            ++count;
            lastUsed = n;
        }
    }
    return count;
}

template <typename T>
T entry(const char* name) {
    // Entry points are fetched by name through platform::glProcAddress and cast to the typed
    // pointer.
    return reinterpret_cast<T>(platform::glProcAddress(name));
}

}  // namespace

GlObjectCounts countGlObjects() {
    // Each static is looked up on the first call only and reused afterwards.
    static const auto isBuffer = entry<PFNGLISBUFFERPROC>("glIsBuffer");
    static const auto genBuffers = entry<PFNGLGENBUFFERSPROC>("glGenBuffers");
    static const auto deleteBuffers = entry<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
    static const auto isProgram = entry<PFNGLISPROGRAMPROC>("glIsProgram");
    static const auto isShader = entry<PFNGLISSHADERPROC>("glIsShader");
    static const auto createProgram = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    static const auto deleteProgram = entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
    static const auto isFramebuffer = entry<PFNGLISFRAMEBUFFERPROC>("glIsFramebuffer");
    static const auto genFramebuffers = entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    static const auto deleteFramebuffers =
        entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    static const auto isRenderbuffer = entry<PFNGLISRENDERBUFFERPROC>("glIsRenderbuffer");
    static const auto genRenderbuffers = entry<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    static const auto deleteRenderbuffers =
        entry<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");

    GlObjectCounts counts;
    {
        GLuint probe = 0;
        // One texture is generated and deleted only to learn a name the driver hands out, which
        // becomes the probe's hint.
        glGenTextures(1, &probe);
        glDeleteTextures(1, &probe);
        counts.textures = countNames(probe, [](GLuint n) { return glIsTexture(n) == GL_TRUE; });
    }
    {
        const GLuint probe = glGenLists(1);
        // glGenLists returns 0 when it fails; the hint is then 0 and probing runs from 1 to
        // kProbeGap.
        if (probe != 0) glDeleteLists(probe, 1);
        counts.lists = countNames(probe, [](GLuint n) { return glIsList(n) == GL_TRUE; });
    }
    // Each group that needs fetched entry points is counted only when all of them resolved;
    // otherwise its counter is left as initialised.
    if (isBuffer && genBuffers && deleteBuffers) {
        GLuint probe = 0;
        genBuffers(1, &probe);
        deleteBuffers(1, &probe);
        counts.buffers = countNames(probe, [&](GLuint n) { return isBuffer(n) == GL_TRUE; });
    }
    if (isProgram && isShader && createProgram && deleteProgram) {
        // Programs and shaders share one name space.
        const GLuint probe = createProgram();
        if (probe != 0) deleteProgram(probe);
        counts.programs = countNames(probe, [&](GLuint n) { return isProgram(n) == GL_TRUE; });
        counts.shaders = countNames(probe, [&](GLuint n) { return isShader(n) == GL_TRUE; });
    }
    if (isFramebuffer && genFramebuffers && deleteFramebuffers) {
        GLuint probe = 0;
        genFramebuffers(1, &probe);
        deleteFramebuffers(1, &probe);
        counts.framebuffers =
            countNames(probe, [&](GLuint n) { return isFramebuffer(n) == GL_TRUE; });
    }
    if (isRenderbuffer && genRenderbuffers && deleteRenderbuffers) {
        GLuint probe = 0;
        genRenderbuffers(1, &probe);
        deleteRenderbuffers(1, &probe);
        counts.renderbuffers =
            countNames(probe, [&](GLuint n) { return isRenderbuffer(n) == GL_TRUE; });
    }
    return counts;
}

RunStats::~RunStats() {
    if (file_ != nullptr) std::fclose(file_);
}

bool RunStats::open(const std::string& path, std::string& error) {
    // Mode "w" empties a file that already exists.
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The header names eleven tab-separated columns, in the order writeLine prints them.
    std::fprintf(file_,
                 "show_s\trss_kb\tfds\ttextures\tbuffers\tprograms\tshaders\tlists\t"
                 "framebuffers\trenderbuffers\tgl_errors\n");
    // The header is flushed so it reaches the file even if the run ends before the first line.
    std::fflush(file_);
    return true;
}

void RunStats::frame(int32_t showMs) {
    if (file_ == nullptr) return;
    while (glGetError() != GL_NO_ERROR) ++glErrors_;
    lastFrameMs_ = showMs;
    if (showMs < nextLineMs_) return;
    writeLine(showMs);
    // Lines fall on whole minutes: after a line at 61500 ms, the next is due at (1 + 1) * 60000 =
    // 120000 ms.
    nextLineMs_ = (showMs / 60000 + 1) * 60000;
}

void RunStats::finish() {
    // A closing line is written only if some frame was seen and the last frame's time has not
    // already been written.
    if (file_ == nullptr || lastFrameMs_ < 0 || lastFrameMs_ == lastLineMs_) return;
    while (glGetError() != GL_NO_ERROR) ++glErrors_;
    writeLine(lastFrameMs_);
}

void RunStats::writeLine(int32_t showMs) {
    const platform::ProcessUsage usage = platform::processUsage();
    const GlObjectCounts gl = countGlObjects();
    // show_s is truncated to whole seconds: 61500 ms prints as 61.
    std::fprintf(file_, "%d\t%ld\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", showMs / 1000,
                 usage.residentKb, usage.openFiles, gl.textures, gl.buffers, gl.programs,
                 gl.shaders, gl.lists, gl.framebuffers, gl.renderbuffers, glErrors_);
    std::fflush(file_);
    // finish compares against this value to avoid writing a second line for the same time.
    lastLineMs_ = showMs;
}
