// Lines for the user: what happened, what failed and why. Each goes to standard error and to
// the listener the application installs (the performance mode's status strip), so a performer
// sees on screen what the terminal says. Any thread.
#pragma once
#include <functional>
#include <string>

namespace platform {

// Prints one line (no trailing newline in `format`) on standard error and hands it to the
// listener, if one is installed.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sayLine(const std::string& line);

// Installs (or, with an empty function, removes) the listener. It is called on the thread that
// says the line, outside any lock of this module's callers; keep it short and thread-safe.
void setMessageListener(std::function<void(const std::string&)> listener);

}  // namespace platform
