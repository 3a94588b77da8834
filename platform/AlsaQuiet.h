// Keeps the ALSA library from printing its own diagnostics on standard error when a sound
// device is missing or misconfigured; the engine reports such failures itself.
#pragma once

namespace platform {

// Installs a silent ALSA error handler once (any thread, idempotent). Verbose mode keeps the
// library's messages.
void quietAlsa();

}  // namespace platform
