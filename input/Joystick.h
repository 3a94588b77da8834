// Joystick: the first or second game controller, read once per frame by poll() on the main
// thread. Absent: every axis and button reads 0.
#pragma once
#include "engine/InputState.h"

class Joystick : public JoystickState {
  public:
    Joystick();
    virtual ~Joystick();

    // Reads the device's axes and buttons into the raw fields.
    void poll();
};
