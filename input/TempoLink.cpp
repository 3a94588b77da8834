// The Link session over the header-only library (Debian's ableton-link-dev with standalone asio).
#include "input/TempoLink.h"

#include <ableton/Link.hpp>

#include <algorithm>

// Keeps the library's Link type out of the header, which declares only Session.
struct TempoLink::Session {
    explicit Session(double bpm) : link(bpm) {}
    ableton::Link link;
};

TempoLink::TempoLink(double bpm) : session(std::make_unique<Session>(bpm)) {
    // Enabling here joins at once; the destructor disables before the Link object is destroyed
    // with `session`.
    session->link.enable(true);
}

TempoLink::~TempoLink() {
    session->link.enable(false);
}

TempoReading TempoLink::reading() const {
    const auto state = session->link.captureAppSessionState();
    const auto now = session->link.clock().micros();
    TempoReading r;
    r.bpm = state.tempo();
    // Passing kQuantum aligns the position's multiples of 4 with the session's bar starts, which
    // TempoReading treats as bar beginnings.
    r.beats = state.beatAtTime(now, kQuantum);
    r.running = true;
    return r;
}

void TempoLink::setTempo(double bpm) {
    auto state = session->link.captureAppSessionState();
    // Proposals outside 20 to 999 are clamped: 1500 proposes 999.
    state.setTempo(std::clamp(bpm, 20.0, 999.0), session->link.clock().micros());
    session->link.commitAppSessionState(state);
}

std::size_t TempoLink::peers() const {
    return session->link.numPeers();
}

double TempoLink::nowMs() const {
    return static_cast<double>(session->link.clock().micros().count()) / 1000.0;
}
