// Process-wide platform services: start-up of the windowing library, whether a display is
// present, error boxes and developer diagnostics. Main thread, except `log`.
#pragma once
#include <string>

namespace platform {

// Asks for off-screen rendering and silent audio output; call before init().
void useOffscreen();

// Starts the windowing, event and timer services. False (with a message on standard error)
// when no video driver can be started.
bool init();
void shutdown();

// True when windows appear on a real display; false on the offscreen or dummy drivers, where
// message boxes cannot be shown.
bool hasDisplay();

// Shows a message box titled `caption` with the error icon and waits for it to be closed. With
// no display, or when no box can be shown, the text goes to standard error instead.
void showErrorBox(const std::string& caption, const std::string& text);

// Shows or hides the mouse cursor over every window.
void showCursor(bool show);

// Ctrl+C and termination requests: after catchInterrupts(), SIGINT and SIGTERM only set a flag
// that the frame loops poll (they end as if Escape were pressed; a recording is finished with
// what it holds). clearInterrupt() forgets a request.
void catchInterrupts();
bool interrupted();
void clearInterrupt();

// Developer diagnostics on standard error, only when verbose mode is on (--verbose).
void setVerbose(bool on);
bool verbose();
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
