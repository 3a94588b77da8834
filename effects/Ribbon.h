// RIBBON: line drawings shown as thin white ribbons in 3D, each stroke a smooth closed curve
// revealed progressively over time. Owns the library of drawings read from the numbered
// ribbon sets by its loader job, and the drawing being shown. render and describe on the main
// thread, load on the loader thread.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "effects/RibbonLogic.h"
#include "engine/Effect.h"

// "data/ribbonset<set>/ribbon<file>.dat", both numbers from 1.
std::string ribbonFilePath(int set, int file);

// Reads one ribbon file from disk: false (and `out` empty) when it is missing, larger than any
// sound drawing, or refused by parseRibbonFile.
bool readRibbonFile(const std::string& path, RibbonFileData& out, std::string& error);

// The drawing of a file's data (strokes without points get empty curves).
RibbonDrawing ribbonDrawingOf(const RibbonFileData& file);

class Ribbon : public Effect, public EffectLoader {
  public:
    // Builds the built-in drawing and starts the loader job. The job must have finished (or been
    // given up by finishLoaderJobs) before the effect is destroyed.
    Ribbon();

    int id() const override { return 24; }
    std::string name() const override { return "RIBBON"; }
    // Nothing at all before the load. Once loaded, the standard clear; then nothing more when no
    // set was found or the chosen set has no readable drawing. Ends with resetState().
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;
    // Loader thread: counts the sets and reads every file of each (no GL work).
    void load(int32_t a, int32_t b, int32_t c) override;

    std::atomic<bool> loaded{false};
    // The library, [set][file]; written by load before `loaded` is set.
    std::vector<std::vector<RibbonDrawing>> library;

    // The drawing shown: strokes 0..strokeIndex, and the (set, file) it came from.
    RibbonDrawing current;
    int strokeIndex = 0;
    int lastSet = -1;
    int lastFile = -1;
    RibbonPen pen;

  private:
    void drawStrokes(double amount);
    std::vector<RibbonStripPair> strip;  // scratch of one stroke's ribbon
};
