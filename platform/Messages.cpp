// The user's message lines: standard error plus one optional listener.
#include "platform/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {
namespace {
std::mutex listenerMutex;
// The listener is held in a shared_ptr so sayLine can copy it under the lock and call it after
// releasing the lock; a listener replaced meanwhile stays alive until that call ends.
std::shared_ptr<const std::function<void(const std::string&)>> listener;
}  // namespace

void setMessageListener(std::function<void(const std::string&)> newListener) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (newListener) {
        listener = std::make_shared<const std::function<void(const std::string&)>>(
            std::move(newListener));
    } else {
        listener.reset();
    }
}

void sayLine(const std::string& line) {
    // Standard error gets the line whether or not a listener is installed.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::shared_ptr<const std::function<void(const std::string&)>> current;
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        current = listener;
    }
    if (current) (*current)(line);
}

void say(const char* format, ...) {
    // Formatted text longer than 1023 bytes is cut off; vsnprintf always ends the buffer with a
    // terminator.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    sayLine(buffer);
}

}  // namespace platform
