// SDL joystick access: device list, reading in the engine's raw ranges, virtual joysticks.
#include "platform/JoystickDevice.h"

#include <SDL.h>

namespace platform {

namespace {
// The header keeps the handles as void*; they are SDL joysticks, and this turns them back.
SDL_Joystick* js(void* handle) {
    return static_cast<SDL_Joystick*>(handle);
}

// Maps SDL's eight hat directions to hundredths of a degree clockwise from up, in steps of 4500
// (45 degrees); centred and any other bit combination give 65535.
uint32_t povFromHat(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 65535;  // centred
    }
}
}  // namespace

bool initJoysticks() {
    // If the service is already started, by this module or any other SDL user, there is nothing to
    // do.
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) return true;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

std::vector<std::string> joystickNames() {
    std::vector<std::string> names;
    if (!initJoysticks()) return names;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_JoystickNameForIndex(i);
        names.push_back(name != nullptr ? name : "joystick");
    }
    return names;
}

JoystickDevice::~JoystickDevice() {
    close();
}

bool JoystickDevice::open(int number) {
    close();
    if (!initJoysticks()) return false;
    SDL_JoystickUpdate();  // takes note of devices plugged in or out since the last look
    // The number is checked after the update, so it is judged against the current list of devices.
    if (number < 0 || number >= SDL_NumJoysticks()) return false;
    handle = SDL_JoystickOpen(number);
    return handle != nullptr;
}

void JoystickDevice::close() {
    // SDL_JoystickClose is skipped once the joystick service has been shut down, and the handle is
    // forgotten either way.
    if (handle != nullptr && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickClose(js(handle));
    handle = nullptr;
}

bool JoystickDevice::read(JoystickReading& reading) {
    if (handle == nullptr) return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(js(handle))) {
        // An unplugged device is closed here, so isOpen() turns false and later reads fail at once
        // until open() succeeds again.
        close();
        return false;
    }
    const int axes = SDL_JoystickNumAxes(js(handle));
    for (int i = 0; i < 8; ++i) {
        // Axes beyond the device's count read as centred; adding 32768 moves SDL's -32768..32767
        // to 0..65535, e.g. -32768 to 0 and 0 to 32768.
        const int v = i < axes ? SDL_JoystickGetAxis(js(handle), i) : 0;
        reading.axes[i] = static_cast<uint32_t>(v + 32768);
    }
    reading.pov =
        SDL_JoystickNumHats(js(handle)) > 0 ? povFromHat(SDL_JoystickGetHat(js(handle), 0)) : 65535;
    reading.buttons = 0;
    const int buttons = SDL_JoystickNumButtons(js(handle));
    // Buttons past 31 do not fit the 32-bit mask and are left out.
    for (int i = 0; i < buttons && i < 32; ++i) {
        if (SDL_JoystickGetButton(js(handle), i)) reading.buttons |= 1u << i;
    }
    return true;
}

// On any failure deviceIndex ends at -1, so attached() is false and the setters do nothing.
VirtualJoystick::VirtualJoystick(int axes, int buttons, int hats) {
    if (!initJoysticks()) return;
    // The device is attached with the game-controller type and the requested axis, button and hat
    // counts; a negative return means it was not attached.
    deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (deviceIndex < 0) return;
    handle = SDL_JoystickOpen(deviceIndex);
    if (handle == nullptr) detach();
}

VirtualJoystick::~VirtualJoystick() {
    detach();
}

void VirtualJoystick::setAxis(int axis, int16_t value) {
    if (handle != nullptr) SDL_JoystickSetVirtualAxis(js(handle), axis, value);
}

void VirtualJoystick::setButton(int button, bool down) {
    if (handle != nullptr) SDL_JoystickSetVirtualButton(js(handle), button, down ? 1 : 0);
}

void VirtualJoystick::setHat(int hat, uint8_t bits) {
    if (handle != nullptr) SDL_JoystickSetVirtualHat(js(handle), hat, bits);
}

void VirtualJoystick::detach() {
    if (deviceIndex < 0) return;
    // The device's list index may have moved; detach by the instance this object opened.
    if (handle != nullptr) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(js(handle));
        SDL_JoystickClose(js(handle));
        handle = nullptr;
        // Searches the current list for the index whose instance ID matches the one just closed;
        // when none matches, nothing is detached.
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    } else {
        SDL_JoystickDetachVirtual(deviceIndex);
    }
    deviceIndex = -1;
    // Refreshes SDL's joystick state after the removal.
    SDL_JoystickUpdate();
}

}  // namespace platform
