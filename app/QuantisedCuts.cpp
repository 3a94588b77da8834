// The quantised cuts' queue and the tempo's status line. Main thread.
#include "app/QuantisedCuts.h"

#include <cstdio>

const char* quantiseName(Quantise q) {
    switch (q) {
        case Quantise::Off:
            return "off";
        case Quantise::Beat:
            return "beat";
        case Quantise::Bar:
            return "bar";
    }
    // Reached only for a value outside the three enumerators.
    return "off";
}

bool parseQuantise(const std::string& name, Quantise& q) {
    // Names are compared with quantiseName's output, so parsing and printing always agree. The
    // match is exact and case-sensitive.
    for (Quantise m : {Quantise::Off, Quantise::Beat, Quantise::Bar}) {
        if (name == quantiseName(m)) {
            q = m;
            return true;
        }
    }
    return false;
}

void CutQueue::cycle() {
    // Going through setMode means leaving Bar for Off runs the waiting cuts.
    setMode(mode_ == Quantise::Off    ? Quantise::Beat
            : mode_ == Quantise::Beat ? Quantise::Bar
                                      : Quantise::Off);
}

void CutQueue::setMode(Quantise q) {
    mode_ = q;
    // Turning quantise off runs every waiting cut at once, so none are left behind with no beat to
    // release them.
    if (mode_ == Quantise::Off) runAll();
}

void CutQueue::cue(std::function<void()> cut) {
    // An empty function is dropped, so runAll never calls one.
    if (!cut) return;
    if (mode_ == Quantise::Off) {
        cut();
        return;
    }
    // With 64 cuts waiting, the 65th erases the oldest, so at most 64 ever wait.
    if (static_cast<int>(pending.size()) >= kMaxWaiting) pending.erase(pending.begin());
    pending.push_back(std::move(cut));
}

int CutQueue::step(const TempoState& tempo) {
    if (pending.empty() || !tempo.beat) return 0;
    // Bar needs both a beat and the start of a bar in this frame.
    if (mode_ == Quantise::Bar && !tempo.barStart) return 0;
    // The count is taken first because runAll empties `pending`.
    const int n = waiting();
    runAll();
    return n;
}

void CutQueue::runAll() {
    // A cut may cue another (it never does today); that one waits for the next beat.
    std::vector<std::function<void()>> due;
    // Swapping out first leaves `pending` empty, so a cut that cues another adds to a fresh queue
    // rather than the vector being iterated.
    due.swap(pending);
    for (auto& cut : due) cut();
}

std::string tempoStatusLine(const TempoDisplay& d) {
    // snprintf truncates the fixed part at 159 characters.
    char line[160];
    if (d.running) {
        std::snprintf(line, sizeof line, "tempo %s %.1f BPM %s", d.source, d.bpm,
                      d.beat ? "*" : " ");
    } else {
        std::snprintf(line, sizeof line, "tempo %s -- (%.1f BPM)", d.source, d.bpm);
    }
    std::string out = line;
    // The peer count appears only when there are peers.
    if (d.linkPeers > 0) out += " peers " + std::to_string(d.linkPeers);
    out += std::string(" quantise ") + d.quantise;
    if (d.waitingCuts > 0) out += " (" + std::to_string(d.waitingCuts) + " waiting)";
    return out;
}
