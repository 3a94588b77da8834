// Joystick: the first or second game controller, read once per frame by poll() on the main
// thread. Absent: every axis and button reads 0. A device unplugged while running reads as
// absent from the next poll on; one plugged in later is found by the next poll.
#pragma once
#include <memory>

#include "engine/InputState.h"

namespace platform {
class JoystickDevice;
}

class Joystick : public JoystickState {
  public:
    // Looks for device 0, then device 1; the position fields stay 0 until the first poll.
    Joystick();
    virtual ~Joystick();
    Joystick(const Joystick&) = delete;
    Joystick& operator=(const Joystick&) = delete;

    // Reads the device's axes and buttons into the raw fields.
    void poll();

  private:
    bool find();
    std::unique_ptr<platform::JoystickDevice> handle;
};
