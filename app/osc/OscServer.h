// OscServer: the OSC front end of the remote control. A thread of its own receives UDP
// datagrams on one address and port (loopback unless the user says otherwise), hands each to the
// OscDispatcher and sends the replies to queries back to their senders. It never touches engine
// state: commands go into the CommandHub's queue, queries read its published state.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <set>
#include <thread>

#include "app/osc/OscDispatch.h"
#include "platform/UdpSocket.h"

class CommandHub;

class OscServer {
  public:
    static constexpr int kMaxDatagram = 65536;

    explicit OscServer(CommandHub& hub) : dispatcher_(hub), hub_(hub) {}
    ~OscServer() { stop(); }
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;

    // Main thread: binds to `address`:`port` (port 0: any free one) and starts the thread.
    // False with `error` set ("cannot listen on ...") when the socket cannot be bound. Bound
    // beyond loopback (or with `requireToken`), a random token is made: a sender on another
    // machine is heard only after it sent "/tork/pair" with the token as its one string, and
    // everything else it sends before is dropped and counted. `requireToken` asks the same of
    // this machine's senders too.
    bool start(const std::string& address, int port, std::string& error,
               bool requireToken = false);
    const std::string& token() const { return token_; }
    bool needsToken() const { return needsToken_; }
    // Main thread: ends the thread (within its poll interval) and closes the socket.
    void stop();
    // The port listened on.
    int port() const { return socket_.port(); }
    // Datagrams received and handled so far (any thread).
    uint64_t packets() const { return packets_.load(std::memory_order_relaxed); }

  private:
    void run();
    // Whether the datagram may be dispatched: from this machine, or from a paired host, or it
    // pairs its host now (a reply "/tork/pair" "ok" goes back).
    bool admitted(const uint8_t* data, size_t size, const platform::UdpPeer& from);

    platform::UdpSocket socket_;
    OscDispatcher dispatcher_;
    CommandHub& hub_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> packets_{0};
    bool needsToken_ = false;
    bool tokenFromAll_ = false;  // this machine's senders need the token too
    std::string token_;
    std::set<std::string> pairedHosts_;  // the server thread's
};
