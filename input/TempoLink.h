// The Link session as a tempo source: joins the session on the local network, follows its tempo
// and its beat and bar phase (quantum of four beats), and proposes a tempo as a peer. The
// session library runs threads of its own; this object is used from the main thread.
#pragma once
#include <cstddef>
#include <memory>

#include "input/TempoClock.h"

class TempoLink {
  public:
    static constexpr double kQuantum = 4;  // beats in a bar

    // Starts with `bpm` when no session is there to join; joins at once.
    explicit TempoLink(double bpm);
    ~TempoLink();
    TempoLink(const TempoLink&) = delete;
    TempoLink& operator=(const TempoLink&) = delete;

    // The session's tempo and beat position now; always running.
    TempoReading reading() const;
    // Proposes `bpm` to the session: every peer follows.
    void setTempo(double bpm);
    // The other peers in the session (0: alone).
    std::size_t peers() const;
    // The session clock now, in milliseconds.
    double nowMs() const;

  private:
    struct Session;
    std::unique_ptr<Session> session;
};
