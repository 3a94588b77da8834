// The abstract effect every visual derives from, and the optional loader base for effects that
// load assets on a background thread. Effects render and describe on the main thread; `load`
// runs on a loader thread.
#pragma once
#include <cstdint>
#include <string>

class App;
class ParamBlock;

class Effect {
  public:
    App* owner = nullptr;      // set at registration; the engine never dereferences it
    int variant = 0;           // chosen at registration; 0 for every effect of the show
    std::string instanceName;  // the registry name ("generaatio0", ...), empty until registered

    // A number for the kind of effect, copied into each block the effect describes.
    virtual int id() const = 0;
    // The effect's name, copied into each block and shown by the control overlay.
    virtual std::string name() const = 0;
    // Draws one frame for `block`; begins with the standard clear.
    virtual void render(ParamBlock& block) = 0;
    // Fills a fresh block: effectId and effectName, the names of slots 10..19, the defaults.
    virtual void describe(ParamBlock& block) = 0;
    virtual ~Effect() = default;

  protected:
    // The part of describe every effect shares: stamps the block with id() and name().
    void describeIdentity(ParamBlock& block) const;
};

// Second base of effects that load their assets on a loader thread. `load` receives the three
// integers its job was started with (0, 0, 0 for the show's effects; FractalZoom passes the set
// to load in `b`).
class EffectLoader {
  public:
    virtual ~EffectLoader() = default;
    virtual void load(int32_t a, int32_t b, int32_t c) = 0;
};
