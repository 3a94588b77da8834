// The joystick on SDL's virtual joystick: the values before the first poll, the axis flips and
// the point-of-view value, buttons, and a device unplugged and plugged in while running.
#include <gtest/gtest.h>

#include <cmath>

#include "input/Joystick.h"
#include "platform/JoystickDevice.h"

namespace {
// SDL's hat bit values for one direction each; a centred hat sets neither.
constexpr uint8_t kHatRight = 0x02;
constexpr uint8_t kHatUp = 0x01;

// The axis value a raw position 0..65535 should give: 0 gives -1, 32768 gives 0 and 65535 gives
// 32767/32768, about 0.99997, so full deflection never quite reaches 1.
double expectedAxis(double raw) {
    return (raw - 32768.0) * 2.0 / 65536.0;
}
}  // namespace

// Skipped where a real device is attached; with none, axes 0 to 9 and buttons 0 to 31 all read 0
// after a poll.
TEST(Joystick, WithoutADeviceEveryAxisAndButtonReadsZero) {
    ASSERT_TRUE(platform::initJoysticks());
    if (!platform::joystickNames().empty()) GTEST_SKIP() << "a joystick is attached here";
    Joystick joystick;
    joystick.poll();
    EXPECT_FALSE(joystick.present);
    for (int i = 0; i <= 9; ++i) EXPECT_EQ(joystick.axis(i), 0.0) << i;
    for (int i = 0; i < 32; ++i) EXPECT_FALSE(joystick.button(i)) << i;
}

TEST(Joystick, ReadsAxesButtonsAndTheHatOfAVirtualDevice) {
    ASSERT_TRUE(platform::initJoysticks());
    if (!platform::joystickNames().empty()) GTEST_SKIP() << "a joystick is attached here";
    platform::VirtualJoystick stick(6, 32, 1);
    ASSERT_TRUE(stick.attached());
    Joystick joystick;
    ASSERT_TRUE(joystick.present);
    EXPECT_EQ(joystick.device, 0);
    // Never polled: every raw position is 0.
    EXPECT_DOUBLE_EQ(joystick.axis(0), -1.0);
    // Axes 1 and 3 are flipped, so the same raw 0 gives +1 there.
    EXPECT_DOUBLE_EQ(joystick.axis(1), 1.0);
    EXPECT_DOUBLE_EQ(joystick.axis(2), -1.0);
    EXPECT_DOUBLE_EQ(joystick.axis(3), 1.0);

    // The expected values below match the signed positions offset by 32768 into 0..65535: 16384
    // becomes 49152, which is 0.5, and -0.5 after the flip on axis 3.
    stick.setAxis(0, 32767);   // full right
    stick.setAxis(1, -32768);  // full up: positive after the flip
    stick.setAxis(2, 0);
    stick.setAxis(3, 16384);  // R half back: negative after the flip
    stick.setButton(0, true);
    stick.setButton(31, true);
    joystick.poll();
    EXPECT_NEAR(joystick.axis(0), 1.0, 1e-4);
    EXPECT_LT(joystick.axis(0), 1.0);
    EXPECT_DOUBLE_EQ(joystick.axis(1), 1.0);
    EXPECT_DOUBLE_EQ(joystick.axis(2), 0.0);
    EXPECT_DOUBLE_EQ(joystick.axis(3), -0.5);
    // Axis 8 carries the hat: centred, it reads the top raw value, just under 1; axis 9 has
    // nothing behind it and reads 0.
    EXPECT_DOUBLE_EQ(joystick.axis(8), expectedAxis(65535)) << "centred hat";
    EXPECT_LT(joystick.axis(8), 1.0);
    EXPECT_GT(joystick.axis(8), 0.999);
    EXPECT_EQ(joystick.axis(9), 0.0);
    EXPECT_TRUE(joystick.button(0));
    EXPECT_TRUE(joystick.button(31));
    EXPECT_FALSE(joystick.button(5));
    EXPECT_FALSE(joystick.button(32));

    stick.setHat(0, kHatRight);
    joystick.poll();
    // Right reads raw 9000: (9000 - 32768) * 2 / 65536, about -0.725; up reads raw 0, which is -1.
    EXPECT_DOUBLE_EQ(joystick.axis(8), expectedAxis(9000));
    stick.setHat(0, kHatUp);
    joystick.poll();
    EXPECT_DOUBLE_EQ(joystick.axis(8), -1.0);
}

TEST(Joystick, UnpluggedReadsAbsentAndALaterDeviceIsFound) {
    ASSERT_TRUE(platform::initJoysticks());
    if (!platform::joystickNames().empty()) GTEST_SKIP() << "a joystick is attached here";
    auto stick = std::make_unique<platform::VirtualJoystick>(4, 12, 0);
    Joystick joystick;
    stick->setButton(3, true);
    joystick.poll();
    ASSERT_TRUE(joystick.present);
    EXPECT_TRUE(joystick.button(3));

    // Destroying the virtual device unplugs it; the next poll reports absence, and axes read 0
    // rather than -1.
    stick.reset();  // unplugged
    joystick.poll();
    EXPECT_FALSE(joystick.present);
    EXPECT_FALSE(joystick.button(3));
    EXPECT_EQ(joystick.axis(0), 0.0);

    // The same Joystick finds a later device on its next poll, without being constructed again.
    platform::VirtualJoystick later(4, 12, 0);
    later.setAxis(0, -32768);
    joystick.poll();
    EXPECT_TRUE(joystick.present);
    EXPECT_DOUBLE_EQ(joystick.axis(0), -1.0);
    EXPECT_DOUBLE_EQ(joystick.axis(8), expectedAxis(65535)) << "no hat reads as centred";
}
