// The table of GL extension entry points that the engine calls through (`gl`), filled by
// RenderWindow::loadExtensions on the render context. Entry points are the same for every
// context of the process, so loader threads use the same table.
#pragma once
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

// X-macro list of the extension functions, in the order they are fetched.
#define TORK_GL_MULTITEX(X, n)                                          \
    X(PFNGLMULTITEXCOORD##n##DARBPROC, glMultiTexCoord##n##dARB)         \
    X(PFNGLMULTITEXCOORD##n##DVARBPROC, glMultiTexCoord##n##dvARB)       \
    X(PFNGLMULTITEXCOORD##n##FARBPROC, glMultiTexCoord##n##fARB)         \
    X(PFNGLMULTITEXCOORD##n##FVARBPROC, glMultiTexCoord##n##fvARB)       \
    X(PFNGLMULTITEXCOORD##n##IARBPROC, glMultiTexCoord##n##iARB)         \
    X(PFNGLMULTITEXCOORD##n##IVARBPROC, glMultiTexCoord##n##ivARB)       \
    X(PFNGLMULTITEXCOORD##n##SARBPROC, glMultiTexCoord##n##sARB)         \
    X(PFNGLMULTITEXCOORD##n##SVARBPROC, glMultiTexCoord##n##svARB)

// The list names each entry as X(pointer type, function name) and leaves X to the user, so one
// list can produce both the members and their fetching in the same order. TORK_GL_MULTITEX pastes
// the coordinate count n into eight names (d, dv, f, fv, i, iv, s, sv); TORK_GL_MULTITEX(X, 2),
// for example, starts with X(PFNGLMULTITEXCOORD2DARBPROC, glMultiTexCoord2dARB). Adding a function
// means one new line here, and the struct grows by one null-initialised member.
#define TORK_GL_FUNCTIONS(X)                                                  \
    TORK_GL_MULTITEX(X, 1)                                                    \
    TORK_GL_MULTITEX(X, 2)                                                    \
    TORK_GL_MULTITEX(X, 3)                                                    \
    TORK_GL_MULTITEX(X, 4)                                                    \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                          \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)              \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB)                            \
    X(PFNGLGETHANDLEARBPROC, glGetHandleARB)                                  \
    X(PFNGLDETACHOBJECTARBPROC, glDetachObjectARB)                            \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB)                \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB)                            \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB)                          \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB)              \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB)                            \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB)                              \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB)                    \
    X(PFNGLVALIDATEPROGRAMARBPROC, glValidateProgramARB)                      \
    X(PFNGLUNIFORM1FARBPROC, glUniform1fARB)                                  \
    X(PFNGLUNIFORM2FARBPROC, glUniform2fARB)                                  \
    X(PFNGLUNIFORM3FARBPROC, glUniform3fARB)                                  \
    X(PFNGLUNIFORM4FARBPROC, glUniform4fARB)                                  \
    X(PFNGLUNIFORM1IARBPROC, glUniform1iARB)                                  \
    X(PFNGLUNIFORM2IARBPROC, glUniform2iARB)                                  \
    X(PFNGLUNIFORM3IARBPROC, glUniform3iARB)                                  \
    X(PFNGLUNIFORM4IARBPROC, glUniform4iARB)                                  \
    X(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB)                                \
    X(PFNGLUNIFORM2FVARBPROC, glUniform2fvARB)                                \
    X(PFNGLUNIFORM3FVARBPROC, glUniform3fvARB)                                \
    X(PFNGLUNIFORM4FVARBPROC, glUniform4fvARB)                                \
    X(PFNGLUNIFORM1IVARBPROC, glUniform1ivARB)                                \
    X(PFNGLUNIFORM2IVARBPROC, glUniform2ivARB)                                \
    X(PFNGLUNIFORM3IVARBPROC, glUniform3ivARB)                                \
    X(PFNGLUNIFORM4IVARBPROC, glUniform4ivARB)                                \
    X(PFNGLUNIFORMMATRIX2FVARBPROC, glUniformMatrix2fvARB)                    \
    X(PFNGLUNIFORMMATRIX3FVARBPROC, glUniformMatrix3fvARB)                    \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB)                    \
    X(PFNGLGETOBJECTPARAMETERFVARBPROC, glGetObjectParameterfvARB)            \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB)            \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB)                                \
    X(PFNGLGETATTACHEDOBJECTSARBPROC, glGetAttachedObjectsARB)                \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB)                \
    X(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB)                    \
    X(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB)                            \
    X(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB)                            \
    X(PFNGLGETSHADERSOURCEARBPROC, glGetShaderSourceARB)                      \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB)

// Entry points of the render window's own back buffer (an off-screen framebuffer that is
// scaled onto the window when presenting); not part of the engine's drawing interface.
#define TORK_GL_FRAMEBUFFER_FUNCTIONS(X)                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                       \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                 \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                       \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                     \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)               \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                     \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)               \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)       \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)         \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)

// Every member starts as nullptr, so a function that was never fetched can be detected by
// comparing with null; textureFramebuffer tests its framebuffer entries that way before calling
// them. Members share the names of the GL functions, so a call reads as gl.glActiveTextureARB(...)
// with the pointer's own prototype checking the arguments.
struct GlTable {
// Turns each pair into one declaration. For example, X(PFNGLACTIVETEXTUREARBPROC,
// glActiveTextureARB) becomes PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;. The macro
// is undefined right after, so the name is free for any other expansion of the lists.
#define TORK_GL_MEMBER(type, name) type name = nullptr;
    // The engine's entries come first and the back-buffer entries after, each in list order, so
    // the member order matches the order the lists give.
    TORK_GL_FUNCTIONS(TORK_GL_MEMBER)
    TORK_GL_FRAMEBUFFER_FUNCTIONS(TORK_GL_MEMBER)
#undef TORK_GL_MEMBER
    // Sets the swap interval of the current context (the platform's form of the
    // swap-control extension); null where the platform does not provide it.
    bool (*wglSwapIntervalEXT)(int interval) = nullptr;
};

// The process-wide table; RenderWindow::loadExtensions fills it.
extern GlTable gl;
