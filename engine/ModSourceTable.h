// The 138 modulation sources: one value per source for the current frame, recomputed once per
// frame before the layers evaluate their blocks, plus the learn tracking that finds the source
// that moved most. One instance shared by all layers; main thread.
#pragma once
#include <string>

constexpr int kSourceCount = 138;

// Source numbers the slots and the main mix treat specially.
constexpr int kSourceTime = 0;
constexpr int kSourceMain = 1;
constexpr int kSourceSpacebar = 2;
constexpr int kSourceBand = 5;
constexpr int kSourceTicker = 38;
constexpr int kSourceMidi1Note = 39;
constexpr int kSourceMidi2Note = 82;

class ModSourceTable {
  public:
    double values[kSourceCount] = {};
    int learnWinner = 0;        // learn-eligible source with the largest change since arming
    double learnThreshold = 0;  // the change a source must exceed to become the winner

    // Recomputes all 138 values from the devices of the engine context.
    void update();

    // The stored value of source i; 0 outside 0..137.
    double value(int i) const { return i >= 0 && i < kSourceCount ? values[i] : 0.0; }

    // The display name of source i; empty outside 0..137.
    static std::string sourceName(int i);
    // The source whose display name matches `name` (case ignored); -1 when none does.
    static int sourceIndex(const std::string& name);
    // Whether source i takes part in learn tracking.
    static bool learnEligible(int i);

  private:
    double mainMix(double bassTerm) const;
};
