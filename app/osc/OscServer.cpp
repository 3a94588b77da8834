// The OSC server's thread: receive, dispatch, reply.
#include "app/osc/OscServer.h"

#include <vector>

#include "app/command/CommandHub.h"

namespace {

// How often the thread looks at its stop flag while no datagram comes.
constexpr int kPollMs = 50;

}  // namespace

bool OscServer::start(const std::string& address, int port, std::string& error) {
    stop();
    if (!socket_.bind(address, port, error)) return false;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void OscServer::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    socket_.close();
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
        dispatcher_.handlePacket(buffer.data(), static_cast<size_t>(n), replies);
        for (const std::vector<uint8_t>& r : replies) {
            if (!r.empty()) socket_.send(from, r.data(), r.size());
        }
        // Counted once its commands are queued: a caller that saw the count can start a frame.
        packets_.fetch_add(1, std::memory_order_relaxed);
    }
}
