// Cuts on the beat: with quantise on, layer-set loads and effect changes wait for the next beat
// (or the next bar) of the tempo clock and happen in that frame, before the layers draw; and the
// tempo as the control window shows it. Main thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/InputState.h"
#include "platform/VirtualKeys.h"

// The tempo's keys in the performance mode; no other key handling reads them.
constexpr int kTapKey = VK_RETURN;  // Enter: tap the tempo
constexpr int kQuantiseKey = 'Y';   // quantise the cuts: off, beat, bar, off

enum class Quantise { Off, Beat, Bar };

// "off", "beat", "bar".
const char* quantiseName(Quantise q);
// False when `name` is none of the three.
bool parseQuantise(const std::string& name, Quantise& q);

class CutQueue {
  public:
    static constexpr int kMaxWaiting = 64;  // more: the oldest is dropped

    Quantise mode() const { return mode_; }
    // The quantise key: off, beat, bar, off. Switching off makes the waiting cuts at once.
    void cycle();
    void setMode(Quantise q);
    // Makes `cut` now when quantise is off; otherwise it waits for the next beat (or bar).
    void cue(std::function<void()> cut);
    // Once per frame after the keys, before the layers draw: makes the waiting cuts, in the
    // order they came, when this frame has a beat (the first beat of a bar with Bar). Returns
    // how many were made.
    int step(const TempoState& tempo);
    int waiting() const { return static_cast<int>(pending.size()); }

  private:
    void runAll();

    Quantise mode_ = Quantise::Off;
    std::vector<std::function<void()>> pending;
};

// The tempo as the control window (and the web page) shows it: which source, the tempo, a flash
// on each beat, and the quantise state. Filled by App::tempoDisplay on the main thread.
struct TempoDisplay {
    const char* source = "tap";  // "tap", "audio", "midi", "link"
    double bpm = 0;
    bool running = false;  // the clock follows a beat (false: silence, a stopped clock)
    bool beat = false;     // this frame has a beat: the flash
    double barPhase = 0;   // 0..1 over the bar
    const char* quantise = "off";
    int waitingCuts = 0;
    int linkPeers = 0;
};

// One line for the status overlay, e.g. "tempo audio 120.0 BPM * quantise bar (1 waiting)";
// a clock that follows no beat shows its held tempo in brackets.
std::string tempoStatusLine(const TempoDisplay& d);
