// Game controllers through SDL's joystick API: the list of devices, one opened device read in
// the raw ranges the engine's joystick reads, and SDL's virtual joystick for tests and for
// trying the joystick sources without a device. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Starts SDL's joystick service once (idempotent); false when it cannot start.
bool initJoysticks();
// The names of the joysticks attached now, in device-number order.
std::vector<std::string> joystickNames();

// One reading in the ranges of the engine: axes 0..65535 (centre 32768), the hat in hundredths
// of a degree clockwise from forward (65535 when centred or absent), bit i of `buttons` for
// button i.
struct JoystickReading {
    uint32_t axes[8] = {};
    uint32_t pov = 65535;
    uint32_t buttons = 0;
};

class JoystickDevice {
  public:
    JoystickDevice() = default;
    ~JoystickDevice();
    JoystickDevice(const JoystickDevice&) = delete;
    JoystickDevice& operator=(const JoystickDevice&) = delete;

    // Opens device `number` (0 = the first attached); false when there is none.
    bool open(int number);
    void close();
    bool isOpen() const { return handle != nullptr; }
    // Brings SDL's joystick states up to date and reads this device; false (and closed) when
    // it has been unplugged.
    bool read(JoystickReading& reading);

  private:
    void* handle = nullptr;
};

// A virtual joystick that SDL lists like a real one until it is detached.
class VirtualJoystick {
  public:
    VirtualJoystick(int axes, int buttons, int hats);
    ~VirtualJoystick();
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    bool attached() const { return deviceIndex >= 0; }
    // SDL's values: axes -32768..32767; the hat as SDL's hat bits (1 up, 2 right, 4 down, 8 left).
    void setAxis(int axis, int16_t value);
    void setButton(int button, bool down);
    void setHat(int hat, uint8_t bits);
    void detach();

  private:
    int deviceIndex = -1;
    void* handle = nullptr;  // kept open so that its values can be set
};

}  // namespace platform
