// UBeffect: an old-school intro screen: a horizontal starfield, three bouncing copper bars, a
// greeting text scrolling by in extruded 3D letters with a copper gradient and cycling tints,
// and a wobbling logo. Owns its pictures, its stars and its font; the positions of every element
// are pure functions below. Main thread.
#pragma once
#include <memory>

#include "engine/Effect.h"
#include "gfx/GlFont.h"

class Texture;

// One star of the field, each coordinate in [0, 1): x, y on the screen, z its nearness.
struct UbStar {
    double x = 0, y = 0, z = 0;
};

// The star's x after one frame at star speed `speed` (slot 10's double1): it moves left by
// z * speed * 0.0001 and re-enters at the right when it passes 0. A step that is not a finite
// number leaves the star where it is.
double ubStarStep(double x, double z, double speed);
// Top edge (pixels from the top) of copper bar i (1..3) at clock t on a screen h pixels high.
double ubCopperTop(int i, double t, int h);
// Where the text's pen starts at clock t on a screen w pixels wide: 1000 pixels right of the
// right edge, moving left 0.4 pixels per millisecond and bobbing by 170 pixels around y 500.
struct UbTextPlace {
    double x = 0, y = 0;
};
UbTextPlace ubTextPlace(double t, int w);
// The text's tint at clock t (red, green, blue; alpha 1).
struct UbTint {
    double r = 0, g = 0, b = 0;
};
UbTint ubTextTint(double t);
// The logo's rectangle in whole pixels (y downwards) at clock t with wobble `wobble`.
struct UbRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
UbRect ubLogoRect(double t, double wobble, int w, int h);

// The greeting that scrolls by: one line of printable ASCII, 687 characters, no per-cent sign.
extern const char kUbGreeting[];

class UBeffect : public Effect {
  public:
    static constexpr int kStarCount = 200;

    // Loads the logo and the four copper pictures (a missing one leaves its element out) and
    // scatters the stars with rand(); the render context must be current.
    UBeffect();
    ~UBeffect() override;
    UBeffect(const UBeffect&) = delete;
    UBeffect& operator=(const UBeffect&) = delete;

    int id() const override { return 18; }
    std::string name() const override { return "UBeffect"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    std::unique_ptr<Texture> logo;
    std::unique_ptr<Texture> coppers[4];  // copper 1 textures the letters, 2..4 the bars
    GlFont font;
    bool fontMade = false;
    UbStar stars[kStarCount];

  private:
    void drawStars(double speed, int w, int h);
    void drawCopperBars(double t, int w, int h);
    void drawText(double t, int w);
    void drawLogo(double t, double wobble, int w, int h);
};
