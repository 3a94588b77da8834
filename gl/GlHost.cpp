// The installed GL host and the process-wide `gl` entry table.
#include "gl/GlHost.h"

#include "gl/GlTable.h"

GlHost* theGlHost = nullptr;
GlTable gl;

void reportError(const std::string& text) {
    if (theGlHost != nullptr) theGlHost->reportError(text);
}
