// The UDP socket over the POSIX socket interface.
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

// Resolves with getaddrinfo and keeps only the first result, of whatever family. AI_NUMERICSERV
// makes the port text a plain number, with no service-name lookup. Returns false when resolution
// fails or the address would not fit, and leaves `peer` unchanged in both cases.
bool resolvePeer(const std::string& address, int port, UdpPeer& peer) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    // The length check protects the fixed 128-byte array in UdpPeer. A null list is treated as no
    // result.
    const bool fits = found != nullptr && found->ai_addrlen <= sizeof peer.address;
    if (fits) {
        std::memcpy(peer.address, found->ai_addr, found->ai_addrlen);
        peer.length = static_cast<uint32_t>(found->ai_addrlen);
    }
    freeaddrinfo(found);
    return fits;
}

std::string UdpPeer::host() const {
    char text[NI_MAXHOST] = {};
    // NI_NUMERICHOST formats the stored address as digits, with no reverse lookup. A peer that was
    // never filled (length 0), or one that cannot be formatted, gives an empty string.
    if (length == 0 || getnameinfo(reinterpret_cast<const sockaddr*>(address), length, text,
                                   sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
        return {};
    }
    return text;
}

bool UdpPeer::isLoopback() const {
    const std::string h = host();
    return h.rfind("127.", 0) == 0 || h == "::1" || h.rfind("::ffff:127.", 0) == 0;
}

bool isLoopbackAddress(const std::string& address) {
    // Only the text given to bind is checked, never a resolved address. Any other spelling is
    // false, even one that resolves to loopback.
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

UdpSocket::~UdpSocket() { close(); }

void UdpSocket::close() {
    // After the first call fd_ is -1, so a repeated call only resets the fields.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

bool UdpSocket::bind(const std::string& address, int port, std::string& error) {
    // Binding again closes the old socket first. On any failure the object is left closed, with
    // port 0.
    close();
    const std::string where = address + ":" + std::to_string(port);
    // An out-of-range number is rejected here and never reaches the resolver.
    if (port < 0 || port > 65535) {
        error = "cannot listen on " + where + ": no such port";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        error = "cannot listen on " + where + ": " + gai_strerror(rc);
        return false;
    }
    // Holds the error of the last candidate tried. It stays "no address" only when the list had no
    // entries.
    std::string reason = "no address";
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            reason = std::strerror(errno);
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        // getsockname reports the port actually bound, which is how a request for port 0 learns
        // the port the system chose. If the call fails, port_ stays 0 even though the socket is
        // open.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
            port_ = bound.ss_family == AF_INET6
                        ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        }
        // The first candidate that binds wins, and the remaining addresses are not tried.
        fd_ = fd;
        break;
    }
    freeaddrinfo(found);
    if (fd_ < 0) error = "cannot listen on " + where + ": " + reason;
    return fd_ >= 0;
}

long UdpSocket::receive(uint8_t* buffer, size_t capacity, UdpPeer& from, int timeoutMs,
                        bool& truncated) {
    truncated = false;
    if (fd_ < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    // A timeout and an interrupted poll both count as "nothing arrived" (0), so the caller simply
    // polls again.
    if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
    if (ready < 0) return -1;
    socklen_t length = sizeof from.address;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when only `capacity` bytes
    // were copied. MSG_DONTWAIT keeps the call from blocking if the readiness seen by poll no
    // longer holds.
    const ssize_t n = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(from.address), &length);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    // `from` is filled even for an oversized datagram.
    from.length = length;
    // For example, with capacity 1024 and a 1500-byte datagram, n is 1500. The partial copy is
    // dropped, and the call returns 0 with `truncated` set.
    if (static_cast<size_t>(n) > capacity) {
        truncated = true;
        return 0;
    }
    return static_cast<long>(n);
}

bool UdpSocket::send(const UdpPeer& to, const uint8_t* data, size_t size) {
    // A length of 0 means the peer was never filled by receive or resolvePeer.
    if (fd_ < 0 || to.length == 0) return false;
    const ssize_t n = ::sendto(fd_, data, size, MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(to.address), to.length);
    // With MSG_DONTWAIT a full send buffer fails instead of blocking. A short count also reports
    // failure.
    return n == static_cast<ssize_t>(size);
}

}  // namespace platform
