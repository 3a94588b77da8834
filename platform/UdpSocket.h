// UdpSocket: a UDP socket bound to one address and port, for the OSC server: receive with a
// timeout, send a datagram back to whoever sent one. One thread at a time (the server's).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Where a datagram came from (an opaque socket address).
struct UdpPeer {
    alignas(8) uint8_t address[128] = {};
    uint32_t length = 0;

    // The sender's numeric host address ("192.168.1.20", "::1"); empty when unknown.
    std::string host() const;
    // Whether the sender is this machine (127.0.0.0/8, ::1 or an IPv4-mapped loopback).
    bool isLoopback() const;
};

// Whether `address` (as given to bind) is a loopback address or "localhost".
bool isLoopbackAddress(const std::string& address);

// The socket address of `address`:`port` (numeric, or a host name) in `peer`; false when it
// does not resolve.
bool resolvePeer(const std::string& address, int port, UdpPeer& peer);

class UdpSocket {
  public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to `address` (a numeric IPv4 or IPv6 address, or a host name such as "localhost")
    // and `port` (0: any free port). False with `error` set ("cannot listen on ...: reason").
    bool bind(const std::string& address, int port, std::string& error);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The port bound to (the one the system chose for port 0).
    int port() const { return port_; }

    // Waits up to `timeoutMs` for a datagram and copies it into `buffer`. Returns its size, 0
    // when none came in time, -1 on an error. A datagram larger than `capacity` is discarded
    // and reported through `truncated` (with size 0).
    long receive(uint8_t* buffer, size_t capacity, UdpPeer& from, int timeoutMs, bool& truncated);
    // Sends one datagram to `to`; false when it could not be sent.
    bool send(const UdpPeer& to, const uint8_t* data, size_t size);

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace platform
