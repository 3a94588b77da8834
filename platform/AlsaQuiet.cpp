// Silent ALSA error handler.
#include "platform/AlsaQuiet.h"

#include <alsa/asoundlib.h>

#include <mutex>

#include "platform/Platform.h"

namespace platform {
namespace {
// Matches the variadic handler signature ALSA expects and drops every message it is given.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void quietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Verbose mode is checked only on the first call, so turning it on later does not bring
        // the messages back.
        if (!verbose()) snd_lib_error_set_handler(&ignoreAlsaError);
    });
}

}  // namespace platform
