// UBeffect: starfield, copper bars, the 3D greeting scroller and the logo, drawn in that order
// in pixel coordinates. Main thread, render context current.
#include "effects/UBeffect.h"

#include <cmath>
#include <cstdlib>

#include "engine/ParamBlock.h"
#include "gfx/ImageLoaders.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/StandardClear.h"
#include "gfx/Texture.h"

const char kUbGreeting[] =
    "Greetings from the tork crew to every scener still out there ... the stars keep moving, "
    "the copper keeps bouncing and the scroller never stops ... hello to all coders, musicians "
    "and pixel artists who spent their nights in front of glowing screens ... respect to the "
    "old masters of the raster bar and the sine table ... this intro was rendered in real time "
    "with solid letters cut from outline fonts and lit by copper gradients ... remember: no per "
    "cent signs in a scroll text, and never trust a floppy disk ... greetings fly to the demo "
    "parties of the north, the cracktros of the past and the shaders of tomorrow ... keep it "
    "real, keep it fast, keep it smooth ... see you soon, stay tuned";
// The length is checked at compile time, so editing the greeting means updating this count and the
// header's.
static_assert(sizeof(kUbGreeting) - 1 == 687, "the greeting is one line of 687 characters");

double ubStarStep(double x, double z, double speed) {
    // Example: x 0.0005, z 0.5, speed 20 gives next = 0.0005 - 0.001 = -0.0005; subtracting
    // floor(-0.0005) = -1 gives 0.9995, near the right edge.
    const double next = x - z * speed * 0.0001;
    if (!std::isfinite(next)) return x;
    // Adding 1 until the star is back on the screen, done in one step so that a huge speed
    // costs no more than a small one.
    return next < 0 ? next - std::floor(next) : next;
}

double ubCopperTop(int i, double t, int h) {
    // The sine term lies in [0, 1], so the top ranges over 0.225h to 0.925h and the 0.05h bar ends
    // by 0.975h; each i shifts the phase by 0.25 so the bars trail one another. Example h 600: top
    // between 135 and 555.
    return (std::sin(0.25 * i + 0.001 * t) * 0.5 + 0.5) * 0.7 * h + 0.225 * h;
}

UbTextPlace ubTextPlace(double t, int w) {
    // Example: w 800 puts the pen at x 1800 (off screen) at t 0 and at x 0 at t 4500.
    return {w - 0.4 * t + 1000, 170 * std::sin(0.001 * t) + 500};
}

UbTint ubTextTint(double t) {
    // The three frequencies differ slightly, so the channels drift out of phase; each stays in [0,
    // 1].
    return {0.5 + 0.5 * std::sin(0.0015 * t), 0.5 + 0.5 * std::sin(0.0016 * t),
            0.5 + 0.5 * std::sin(0.0017 * t)};
}

UbRect ubLogoRect(double t, double wobble, int w, int h) {
    // Both edges shift by a, so the width stays w; the top bobs around h/8 and the height is h/3.
    // Example w 1200, h 600, wobble 1: a within ±20, top within 75 ± 3.75, bottom 200 below it;
    // the casts truncate toward zero.
    const double a = std::sin(0.0007 * t) * wobble * w / 60;
    const double b = std::sin(0.0019 * t) * wobble * h / 160 + h / 8.0;
    return {static_cast<int>(a), static_cast<int>(b), static_cast<int>(w + a),
            static_cast<int>(b + h / 3.0)};
}

UBeffect::UBeffect() {
    logo = loadPngTexture("data/qvst/qvst_logo.png", 0);
    for (int k = 0; k < 4; ++k)
        coppers[k] = loadJpegTexture("data/qvst/copper" + std::to_string(k + 1) + ".jpg", 3);
    for (UbStar& s : stars) {
        // rand() % 10000 / 10000 gives steps of 0.0001 in [0, 0.9999]; no seed is set here.
        s.x = (std::rand() % 10000) / 10000.0;
        s.y = (std::rand() % 10000) / 10000.0;
        s.z = (std::rand() % 10000) / 10000.0;
    }
}

UBeffect::~UBeffect() = default;

void UBeffect::describe(ParamBlock& block) {
    describeIdentity(block);
}

void UBeffect::render(ParamBlock& block) {
    // fontMade makes the font get created only once, at the first render, where the context is
    // current.
    if (!fontMade) {
        fontMade = true;
        font.create("arial", 100);
    }
    standardClear(block);
    const int w = screenWidth(), h = screenHeight();
    // Slot 10 carries two values: double2 is the clock driving every element, double1 the star
    // speed.
    const double t = block.slots[10].double2;

    // Flat 2D state with no depth test or depth writes, so each later element overdraws the
    // earlier ones; no blending, white, texturing off.
    setOrthoScreen();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    drawStars(block.slots[10].double1, w, h);
    drawCopperBars(t, w, h);
    drawText(t, w);
    drawLogo(t, block.slots[11].slider1, w, h);
    resetState();
}

void UBeffect::drawStars(double speed, int w, int h) {
    glBegin(GL_QUADS);
    for (UbStar& s : stars) {
        s.x = ubStarStep(s.x, s.z, speed);
        // Nearer stars (larger z) move faster and are bigger: the side runs from 0.002w to 0.003w,
        // e.g. 2 to 3 pixels at w 1000.
        const double px = s.x * w, py = s.y * h, size = w * (s.z + 2) / 1000;
        glVertex2d(px, py);
        glVertex2d(px + size, py);
        glVertex2d(px + size, py + size);
        glVertex2d(px, py + size);
    }
    glEnd();
}

// Each bar shows the first column of its copper picture as a vertical gradient.
void UBeffect::drawCopperBars(double t, int w, int h) {
    // The bars use coppers 1..3, with coppers[0] left for the text; a missing picture drops only
    // its bar.
    for (int i = 1; i <= 3; ++i) {
        Texture* copper = coppers[i].get();
        if (copper == nullptr) continue;
        copper->bind();
        const double top = ubCopperTop(i, t, h), bottom = top + 0.05 * h;
        glBegin(GL_QUADS);
        // s is 0 at every corner; t runs 0 at the top to 1 at the bottom.
        glTexCoord2f(0, 0);
        glVertex2d(0, top);
        glTexCoord2f(0, 0);
        glVertex2d(w, top);
        glTexCoord2f(0, 1);
        glVertex2d(w, bottom);
        glTexCoord2f(0, 1);
        glVertex2d(0, bottom);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}

// The letters take their texture coordinates from their own x and y, so the copper gradient
// runs through every glyph; the texture matrix turns it upright and shifts it a quarter.
void UBeffect::drawText(double t, int w) {
    glDisable(GL_TEXTURE_2D);
    const UbTint tint = ubTextTint(t);
    glColor4d(tint.r, tint.g, tint.b, 1);
    const UbTextPlace place = ubTextPlace(t, w);
    glPushMatrix();
    glTranslated(place.x, place.y, 0);
    // One glyph unit becomes 100 pixels; y is negated because the screen's y runs downwards.
    glScaled(100, -100, 1);
    if (coppers[0]) {
        coppers[0]->bind();
        static const GLfloat kPlaneS[4] = {1, 0, 0, 0};
        static const GLfloat kPlaneT[4] = {0, 1, 0, 0};
        // With these planes, s equals the glyph-space x and t the glyph-space y.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, kPlaneS);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, kPlaneT);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glRotated(180, 0, 0, 1);
    glTranslated(0, 0.25, 0);
    // The glyph lists move the pen on the model-view matrix, so that is current while printing.
    glMatrixMode(GL_MODELVIEW);
    // Passing the greeting as the argument of "%s" keeps its characters from being read as a
    // format.
    font.print("%s", kUbGreeting);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

void UBeffect::drawLogo(double t, double wobble, int w, int h) {
    if (logo == nullptr) return;
    const UbRect r = ubLogoRect(t, wobble, w, h);
    // The projection is set again because drawText changed the matrices; source-alpha blending
    // lets the scene show through the logo's transparent parts.
    setOrthoScreen();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glColor4f(1, 1, 1, 1);
    logo->bind();
    glBegin(GL_QUADS);
    // t is 1 along the top edge y0 and 0 along y1, opposite to screen y.
    glTexCoord2f(0, 1);
    glVertex2i(r.x0, r.y0);
    glTexCoord2f(1, 1);
    glVertex2i(r.x1, r.y0);
    glTexCoord2f(1, 0);
    glVertex2i(r.x1, r.y1);
    glTexCoord2f(0, 0);
    glVertex2i(r.x0, r.y1);
    glEnd();
}
