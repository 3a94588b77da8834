// Computation of the modulation sources from the device states, their display names and the
// learn tracking. Main thread.
#include "engine/ModSourceTable.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "engine/EngineContext.h"

namespace {

// Source i's name is entry i for 0..45; sourceName finds the other names by range.
const char* const kFixedNames[] = {
    "time",    "main",     "spacebar", "snare",   "total",   "band",    "joy a1", "joy a2",
    "joy a3",  "joy a4",   "joy b1",   "joy b2",  "joy b3",  "joy b4",  "joy b5", "joy b6",
    "joy b7",  "joy b8",   "joy b9",   "joy b10", "joy b11", "joy b12", "wac x",  "wac y",
    "wac tx",  "wac ty",   "wac p",    "wac b1",  "wac b2",  "wac b3",  "bt x",   "bt y",
    "bt left", "bt right", "bt up",    "bt down", "rand1",   "rand2",   "ticker", "mi1Note",
    "mi1Vol",  "mi1Pit",   "mi1Mod",   "mi1md",   "mi1jx",   "mi1jy",
};
constexpr int kFixedNameCount = sizeof(kFixedNames) / sizeof(kFixedNames[0]);  // 0..45

const char* const kMidi2Names[] = {"mi2Note", "mi2Vol", "mi2Pit", "mi2Mod",
                                   "mi2md",   "mi2jx",  "mi2jy"};  // 82..88

const char* const kTailNames[] = {"mi1Nval", "mi2Nval", "bass"};  // 125..127

const char* const kTempoNames[] = {"beat", "beatphase", "barphase", "bpm"};  // 138..141

// The per-MIDI-input block of sources: note, volume, pitch, mod, md, jx, jy (7 sources).
double midiSource(const MidiInputState& m, int k) {
    // The case order must match the name order: note, vol, pit, mod, md, jx, jy.
    switch (k) {
        case 0:
            return m.noteLevel;
        case 1:
            return m.volume / 127.0;
        case 2:
            // Pitch bend in -16384..16383 maps to -1 up to just under 1.
            return m.pitch / 16384.0;
        case 3:
            return m.modWheel / 127.0;
        case 4:
            return m.expression / 127.0;
        case 5:
            return m.bendX;
        case 6:
            return m.bendY;
    }
    return 0;
}

double spacebarState(const EngineContext& ctx) {
    // Reads 1 only while Space is held with neither Ctrl nor Shift down.
    return ctx.keyDown(VK_SPACE) && !ctx.keyDown(VK_CONTROL) && !ctx.keyDown(VK_SHIFT) ? 1.0 : 0.0;
}

// Random integer reduced to 0..4095; the mask equals `mod 4096` for the non-negative values
// of the C library generator and stays in range for any other source.
int random4096(const EngineContext& ctx) {
    return ctx.nextRandom() & 4095;
}

}  // namespace

std::string ModSourceTable::sourceName(int i) {
    // Worked: 50 gives "mi1knob5", 100 gives "mi2knob12", 130 gives "sin3", and 139 gives
    // "beatphase". The knob names count from 1, while update reads knobs[i - 46] and knobs[i -
    // 89].
    if (i < 0 || i >= kSourceCount) return "";
    if (i < kFixedNameCount) return kFixedNames[i];
    if (i <= 81) return "mi1knob" + std::to_string(i - 45);
    if (i <= 88) return kMidi2Names[i - 82];
    if (i <= 124) return "mi2knob" + std::to_string(i - 88);
    if (i <= 127) return kTailNames[i - 125];
    if (i <= 137) return "sin" + std::to_string(i - 127);
    return kTempoNames[i - kSourceBeat];
}

// This is a linear scan that returns the first match. Both sides are lowered first, so "MI1NOTE"
// gives 39.
int ModSourceTable::sourceIndex(const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(name);
    for (int i = 0; i < kSourceCount; ++i) {
        if (lower(sourceName(i)) == wanted) return i;
    }
    return -1;
}

bool ModSourceTable::learnEligible(int i) {
    // Time, spacebar, the joystick, tablet and remote (6..35) and the MIDI block 39..126 qualify.
    // Main, snare, total, band, the random pair, ticker, bass, the sines and the tempo sources do
    // not.
    if (i == 0 || i == 2) return true;
    if (i >= 6 && i <= 35) return true;
    if (i >= 39 && i <= 126) return true;
    return false;
}

double ModSourceTable::mainMix(double b) const {
    const EngineContext& ctx = engineContext();
    const AudioAnalyzerState& audio = ctx.audioState();
    const MidiInputState& m0 = ctx.midiState(0);
    // This still holds the previous frame's main value, because update calls mainMix before it
    // stores index 1. Modes 3 and 4 smooth against it.
    const double p = values[kSourceMain];
    double g = 0;
    switch (ctx.mainMode()) {
        case 0:
            g = b;
            break;
        case 1:
            g = (audio.snare / 100) * (audio.snare / 100);
            break;
        case 2:
            g = (audio.total / 200) * (audio.total / 200);
            break;
        case 3: {
            // Rises three quarters of the way per frame, falls by a third.
            const double s = 4 * spacebarState(ctx);
            // Example: with p = 0 and Space held (s = 4), g = 3. The next frame gives (3 + 12) / 4
            // = 3.75. Once Space is released, 3.75 falls to (0 + 7.5) / 3 = 2.5.
            g = s > p ? (p + 3 * s) / 4 : (s + 2 * p) / 3;
            break;
        }
        case 4: {
            const double level = m0.noteLevel;
            const double u = 2 * level * level;
            g = u > p ? (p + 3 * u) / 4 : (2 * p + u) / 3;
            break;
        }
        case 5: {
            const double k = m0.knobs[10];
            g = std::fabs(k) * k * 13;
            break;
        }
        case 6: {
            const double j = m0.bendX;
            g = std::fabs(j) * j * 10;
            break;
        }
        case 7: {
            const double a = ctx.joystickState().axis(2);
            g = std::fabs(a) * a * 10;
            break;
        }
        default:
            g = 0;
            break;
    }
    const double k4 = m0.knobs[4];
    const double k5 = m0.knobs[5];
    // Knobs 4 and 5 start at 0.5, so both gains start at (2 * 0.5)^2 = 1 and the result is g + b.
    return g * (2 * k4) * (2 * k4) + (2 * k5) * (2 * k5) * b;
}

void ModSourceTable::update() {
    const EngineContext& ctx = engineContext();
    const uint32_t t = ctx.ticks();
    const AudioAnalyzerState& audio = ctx.audioState();
    const JoystickState& joy = ctx.joystickState();
    const TabletState& tablet = ctx.tabletState();
    const MidiInputState& m0 = ctx.midiState(0);
    const MidiInputState& m1 = ctx.midiState(1);
    const TempoState& tempo = ctx.tempoState();
    // Example: a bass of 10 gives 100 * 0.2 / 100 = 0.2. The same term feeds the main mix and
    // source 127.
    const double b = audio.bass * audio.bass * 0.2 / 100;

    for (int i = 0; i < kSourceCount; ++i) {
        double f = 0;
        if (i == 0) {
            f = 1;
        } else if (i == 1) {
            f = mainMix(b);
        } else if (i == 2) {
            f = spacebarState(ctx);
        } else if (i == 3) {
            f = audio.snare / 100;
        } else if (i == 4) {
            f = audio.total / 200;
        } else if (i == 5) {
            f = 0;
        } else if (i <= 9) {
            f = joy.axis(i - 6);
        } else if (i <= 21) {
            f = joy.button(i - 10) ? 1 : 0;
        } else if (i == 22) {
            f = (tablet.tabletX - 0.5) * 2;
        } else if (i == 23) {
            // The tablet's Y is negated, so up is positive as on the joystick axes.
            f = -(tablet.tabletY - 0.5) * 2;
        } else if (i == 24) {
            f = tablet.tabletTX * 0.01;
        } else if (i == 25) {
            f = tablet.tabletTY * 0.01;
        } else if (i == 26) {
            // Pressure is read as an unsigned 32-bit value and scaled by 0.001, so 500 gives 0.5.
            f = static_cast<uint32_t>(tablet.tabletPressure) * 0.001;
        } else if (i <= 29) {
            f = tablet.tabletButton[i - 27];
        } else if (i == 30) {
            f = tablet.remoteX;
        } else if (i == 31) {
            f = tablet.remoteY;
        } else if (i <= 35) {
            static const int kByte[] = {47, 46, 49, 48};  // left, right, up, down
            f = tablet.remoteReport[kByte[i - 32]] != 0 ? 1 : 0;
        } else if (i == 36) {
            f = random4096(ctx) / 4096.0;
        } else if (i == 37) {
            f = random4096(ctx) / 2048.0 - 1;
        } else if (i == 38) {
            f = 0;
        } else if (i <= 45) {
            f = midiSource(m0, i - 39);
        } else if (i <= 81) {
            f = m0.knobs[i - 46];
        } else if (i <= 88) {
            f = midiSource(m1, i - 82);
        } else if (i <= 124) {
            f = m1.knobs[i - 89];
        } else if (i == 125) {
            f = m0.lastNote / 127.0;
        } else if (i == 126) {
            f = m1.lastNote / 127.0;
        } else if (i == 127) {
            f = b;
        } else if (i <= 137) {
            // The sine of t / d has a period of 2π·d ticks: about 25736 ticks for sin1, and about
            // 50 for sin10 (d = 8).
            const double d = 4096 >> (i - 128);  // 4096, 2048, ..., 8
            f = std::sin(t / d);
        } else if (i == kSourceBeat) {
            f = tempo.beat ? 1 : 0;
        } else if (i == kSourceBeatPhase) {
            f = tempo.beatPhase;
        } else if (i == kSourceBarPhase) {
            f = tempo.barPhase;
        } else {
            f = tempo.bpm;
        }
        // The change is measured against last frame's value before it is overwritten. Each new
        // winner raises the threshold to its own change, so the winner is the largest single-frame
        // change since arming (editSelected arms at 0.1).
        const double change = std::fabs(f - values[i]);
        if (learnEligible(i) && change > learnThreshold) {
            learnWinner = i;
            learnThreshold = change;
        }
        values[i] = f;
    }
    // The tap key is the gesture that offers "beat" to learn, as a change of one.
    if (tempo.tapped && 1.0 > learnThreshold) {
        learnWinner = kSourceBeat;
        learnThreshold = 1.0;
    }
}
