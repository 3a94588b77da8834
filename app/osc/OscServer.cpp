// The OSC server's thread: receive, dispatch, reply.
#include "app/osc/OscServer.h"

#include <lo/lo.h>

#include <cstring>
#include <vector>

#include "app/command/CommandHub.h"
#include "app/command/RemoteToken.h"

namespace {

// How often the thread looks at its stop flag while no datagram comes.
constexpr int kPollMs = 50;

}  // namespace

bool OscServer::start(const std::string& address, int port, std::string& error,
                      bool requireToken) {
    stop();
    if (!socket_.bind(address, port, error)) return false;
    needsToken_ = requireToken || !platform::isLoopbackAddress(address);
    tokenFromAll_ = requireToken;
    token_.clear();
    pairedHosts_.clear();
    if (needsToken_) token_ = randomToken(16);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void OscServer::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    socket_.close();
}

bool OscServer::admitted(const uint8_t* data, size_t size, const platform::UdpPeer& from) {
    if (!needsToken_ || (!tokenFromAll_ && from.isLoopback())) return true;
    const std::string host = from.host();
    if (pairedHosts_.count(host) != 0) return true;
    // "/tork/pair" with the token: the host is heard from now on.
    std::vector<uint8_t> copy(data, data + size);
    int result = 0;
    lo_message m = size % 4 == 0 && std::memchr(copy.data(), '\0', size) != nullptr
                       ? lo_message_deserialise(copy.data(), size, &result)
                       : nullptr;
    bool paired = false;
    if (m != nullptr) {
        const char* types = lo_message_get_types(m);
        lo_arg** argv = lo_message_get_argv(m);
        if (std::strcmp(reinterpret_cast<const char*>(copy.data()), "/tork/pair") == 0 &&
            lo_message_get_argc(m) == 1 && types[0] == LO_STRING) {
            // liblo's arguments are only 4-byte aligned: the text is read through a char pointer.
            paired = sameSecret(reinterpret_cast<const char*>(argv[0]), token_) && !host.empty() &&
                     pairedHosts_.size() < 64;
        }
        lo_message_free(m);
    }
    if (!paired) {
        hub_.count(Fault::Unpaired);
        return false;
    }
    pairedHosts_.insert(host);
    lo_message ok = lo_message_new();
    lo_message_add_string(ok, "ok");
    size_t length = lo_message_length(ok, "/tork/pair");
    std::vector<uint8_t> reply(length);
    if (lo_message_serialise(ok, "/tork/pair", reply.data(), &length) != nullptr) {
        socket_.send(from, reply.data(), length);
    }
    lo_message_free(ok);
    return false;  // the pairing message itself is no command
}

void OscServer::run() {
    std::vector<uint8_t> buffer(kMaxDatagram);
    std::vector<std::vector<uint8_t>> replies;
    while (!stopping_.load()) {
        platform::UdpPeer from;
        bool truncated = false;
        const long n = socket_.receive(buffer.data(), buffer.size(), from, kPollMs, truncated);
        if (truncated) {
            hub_.count(Fault::Malformed);
            packets_.fetch_add(1, std::memory_order_relaxed);
        }
        if (n <= 0) continue;
        replies.clear();
        if (!admitted(buffer.data(), static_cast<size_t>(n), from)) {
            packets_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        dispatcher_.handlePacket(buffer.data(), static_cast<size_t>(n), replies);
        for (const std::vector<uint8_t>& r : replies) {
            if (!r.empty()) socket_.send(from, r.data(), r.size());
        }
        // Counted once its commands are queued: a caller that saw the count can start a frame.
        packets_.fetch_add(1, std::memory_order_relaxed);
    }
}
