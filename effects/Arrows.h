// Arrows: an endless zoom through a self-similar cloud of lit 3D arrows, one mesh drawn about a
// hundred times at scales that double every ten copies. Owns the arrow mesh. Main thread.
#pragma once
#include "engine/Effect.h"
#include "gfx/Ob3Mesh.h"

class ParamBlock;

// The numbers one frame of the effect is drawn from, all taken from the slots (pure).
struct ArrowsFrame {
    double cameraDistance = 0;  // D: the eye sits at (0, 0, -D); the far plane is D + 1000
    float light[4] = {};        // light 0 position in eye coordinates
    double sceneTilt = 0;       // a: degrees about x, then 0.825 a about y
    double arrowTilt = 0;       // b: degrees about each arrow's x axis
    double stretch = 1;         // s: each arrow's scale along y
    double spinIntegral = 0;    // t14: the spin of arrow i is -0.1 t14 k(i) degrees about z
    double zoom = 0;            // z = t13 / 150
    int firstArrow = 0;         // i0 = max(0, trunc(z - 10))
    int endArrow = 0;           // i1 = trunc(z + 90), exclusive
    double sceneScale = 1;      // 1 / 2^(z / 10)
};
ArrowsFrame arrowsFrame(const ParamBlock& block);

// The index window and the scene scale for a zoom integral t13.
void arrowWindow(double t13, int& firstArrow, int& endArrow, double& sceneScale);
// Arrow i's own placement factor k(i) = (0.5 + 0.5 sin(1.734 i))^25 for its spin.
double arrowSpinFactor(int i);

class Arrows : public Effect {
  public:
    static constexpr const char* kMeshPath = "data/arrowzoom/nuoli.ob3";

    // Loads the arrow mesh with one normal per face into a display list (GL context current);
    // a missing mesh shows the fatal load message.
    Arrows();

    int id() const override { return 19; }
    std::string name() const override { return "Arrows"; }
    // Leaves lighting, light 0 and fog off, texturing and blending off, depth test, depth writes
    // and culling on, flat shading, and the scene's projection and model-view in place.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    Ob3Mesh arrow;

  private:
    void setUpCameraAndLight(const ArrowsFrame& f);
    void drawArrow(const ArrowsFrame& f, int i);
};
