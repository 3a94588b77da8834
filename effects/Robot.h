// Robot: one of two objects turning in the middle of the screen: a figure stepping through its
// morph frames ("data/robotti.lwd") or a ball rippled by two moving waves ("data/pallo.ob3"),
// untextured, sphere-mapped with the live video, or with the live video projected from the
// screen. Owns both meshes, loaded in the constructor. Main thread.
#pragma once
#include "engine/Effect.h"
#include "gfx/Ob3Mesh.h"

class Robot : public Effect {
  public:
    static constexpr const char* kRobotPath = "data/robotti.lwd";
    static constexpr const char* kBallPath = "data/pallo.ob3";

    // Loads both objects (GL context current); a missing one shows the fatal load message.
    Robot();
    ~Robot() override = default;

    int id() const override { return 10; }
    std::string name() const override { return "Robot"; }
    // After the standard clear: nothing while the chosen object is not loaded. Leaves texture
    // generation off, the texture environment GL_MODULATE, the identity texture matrix, blending
    // off, the model-view as the scene's projection set it, smooth shading, depth test, depth
    // writes and culling on; texturing on when the live video was bound, off otherwise.
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    Ob3Mesh robot;
    Ob3Mesh ball;

  private:
    // Texture mode 1 (sphere map) or 2 (projected from the screen) with the live video bound.
    void beginVideoTexture(int mode);
    void drawRobot(const ParamBlock& block);
    void drawBall(const ParamBlock& block);
};
