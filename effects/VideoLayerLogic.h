// VideoLayer's pure logic: how it reads its slots, holds the blend integral in range, picks the
// picture (live video or an image of a set) and lays out the quad(s) it draws. No GL, so tests
// drive it directly. Main thread.
#pragma once
#include <cstdint>
#include <vector>

class ParamBlock;
class ParamSlot;

// The slots of VideoLayer, which MidiVideoLayer reads the same way.
namespace videoslot {
constexpr int kSet = 10;
constexpr int kImage = 11;
constexpr int kMoveX = 12;
constexpr int kMoveY = 13;
constexpr int kScaleX = 14;
constexpr int kScaleY = 15;
constexpr int kBlend = 16;
constexpr int kDouble = 17;
constexpr int kShake = 18;
constexpr int kRotate = 19;
}  // namespace videoslot

// The slot names and defaults VideoLayer describes (MidiVideoLayer shares them): names, slots
// 10-15 detached from their sources, no move or rotation, drawing over the picture below.
void describeVideoSlots(ParamBlock& block);

// A selector slot's choice + count, summed in 64 bits so no stored value overflows.
int64_t videoSlotSelector(const ParamSlot& slot);

// The effect's reading of a slot: slider1 + slider2 x 0.01 x u, with u the slot's integral / 10
// when its switch is on and its modulation term otherwise. With the switch off this is slider1 +
// slider2^2 x input; with it on the quantity drifts with the integrated input.
double videoSlotReading(const ParamSlot& slot);

// Holds the integral of the "blend" slot (a = slider2, b = slider1): when its switched-on reading
// passes 1 (a x double2 + 1000 b > 1000), double2 becomes 1000 / a - 1000 b; below -1 it becomes
// -1000 / a - 1000 b. With a = 1 or b = 0 that is where the reading is exactly 1 (-1). A slot
// whose slider2 is 0 is left alone (its integral does not move the reading).
void holdBlendIntegral(ParamSlot& slot);

// The rotation of the "rot z" slot in degrees: double1 x slider2 x 0.1 + slider1.
double videoLayerRotation(const ParamSlot& slot);

// What the layer draws and the half extents it is drawn with, in a view of 2W x 2H units
// centred on the window (y downwards).
struct VideoLayerPicture {
    enum class Source { None, Video, Image };
    Source source = Source::None;
    int set = -1;    // set index of an image
    int image = -1;  // image index in that set
    double halfWidth = 0;
    double halfHeight = 0;
    double x0 = 0;  // horizontal offset before the moves (image sets sit 112 units left)
};

// The picture for the set selector (slot 10's choice + count) and image selector (slot 11's):
// 0 is the live video over the whole window, a negative set draws nothing, set n > 0 is image
// set |n - 1| mod the number of sets (nothing until the sets are loaded or when there are none,
// or when that set has no images), drawn as a 1024-unit square.
VideoLayerPicture chooseVideoLayerPicture(int64_t setSel, int64_t imgSel, bool loaded,
                                          const std::vector<int>& imageCounts, int w, int h);

// Shake factors of the offsets: 1 and 1 when shaking is off; from two random numbers r1, r2
// (0 .. RAND_MAX) each (r mod 2048) / 1024 - 1, in [-1, 1).
struct VideoLayerShake {
    double jx = 1;
    double jy = 1;
};
VideoLayerShake videoLayerShake(int r1, int r2);
// The shake of the "shake" slot: two fresh random numbers when its switch is on, else none.
VideoLayerShake videoLayerShakeFor(const ParamSlot& slot);

// One quad in view units (y downwards): its top edge takes texture row t = 1, its bottom t = 0.
struct PictureQuad {
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct VideoLayerQuads {
    int count = 0;
    PictureQuad quads[2];
};

// The quad(s) of `picture` moved by the readings moveX (half-widths, rightwards) and moveY
// (half-heights, upwards), both scaled by the shake; `doubled` draws two half-height copies, the
// second starting at the middle of the first.
VideoLayerQuads videoLayerQuads(const VideoLayerPicture& picture, double moveX, double moveY,
                                VideoLayerShake shake, bool doubled);
