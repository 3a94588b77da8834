// The modulation sources: one value per source for the current frame, recomputed once per frame
// before the layers evaluate their blocks, plus the learn tracking that finds the source that
// moved most. The design's 138 sources keep their numbers; the tempo sources follow them, so
// every preset keeps its meaning. One instance shared by all layers; main thread.
#pragma once
#include <string>

// The design's sources, 0..137; every preset written before the tempo sources uses only these.
constexpr int kBaseSourceCount = 138;
// The tempo sources, appended: 1 in the frame a beat falls in, the phase over the beat and over
// the bar (0..1), the tempo in BPM.
constexpr int kSourceBeat = 138;
constexpr int kSourceBeatPhase = 139;
constexpr int kSourceBarPhase = 140;
constexpr int kSourceBpm = 141;
constexpr int kSourceCount = 142;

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

    // Recomputes every value from the devices and the tempo clock of the engine context.
    void update();

    // The stored value of source i; 0 outside 0..kSourceCount-1.
    double value(int i) const { return i >= 0 && i < kSourceCount ? values[i] : 0.0; }

    // The display name of source i; empty outside 0..kSourceCount-1.
    static std::string sourceName(int i);
    // The source whose display name matches `name` (case ignored); -1 when none does.
    static int sourceIndex(const std::string& name);
    // Whether source i takes part in learn tracking by its change. The tempo sources do not
    // (they move every beat by themselves); "beat" is offered by the tap key instead.
    static bool learnEligible(int i);

  private:
    double mainMix(double bassTerm) const;
};
