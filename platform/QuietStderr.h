// Keeps device libraries that print their own probing noise on standard error (the sound
// server client inside the capture library, the MIDI library's failure text) quiet while they
// start; the engine reports failures itself in one line. Verbose mode lets everything through.
// Main thread: it redirects the process's standard error for the scope's lifetime.
#pragma once

namespace platform {

class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved = -1;
};

}  // namespace platform
