// Joystick: device discovery and reading over the platform's joystick access.
#include "input/Joystick.h"

#include "platform/JoystickDevice.h"

Joystick::Joystick() : handle(std::make_unique<platform::JoystickDevice>()) {
    platform::initJoysticks();
    present = find();
}

Joystick::~Joystick() = default;

bool Joystick::find() {
    for (int d = 0; d < 2; ++d) {
        if (handle->open(d)) {
            device = d;
            return true;
        }
    }
    device = 1;
    return false;
}

void Joystick::poll() {
    if (!present) {
        present = find();
        if (!present) return;
    }
    platform::JoystickReading r;
    if (!handle->read(r)) {
        present = false;  // unplugged: reads as absent until one is found again
        return;
    }
    xpos = r.axes[0];
    ypos = r.axes[1];
    zpos = r.axes[2];
    rpos = r.axes[3];
    upos = r.axes[4];
    vpos = r.axes[5];
    reserved1 = r.axes[6];
    reserved2 = r.axes[7];
    pov = r.pov;
    buttons = r.buttons;
}
