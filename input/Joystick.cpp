// Joystick: absent until the live joystick input exists.
#include "input/Joystick.h"

Joystick::Joystick() = default;

Joystick::~Joystick() = default;

void Joystick::poll() {}
