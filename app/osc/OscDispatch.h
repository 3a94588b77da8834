// OscDispatcher: turns one OSC datagram (a message or a bundle) into commands for the CommandHub
// and answers queries from its published state. Messages are decoded with liblo; bundles are
// unpacked here (their time tags are not waited for: every message acts at the next frame).
// Pure of sockets, so the fuzz target and the tests drive it directly. The OSC server's thread.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class CommandHub;

class OscDispatcher {
  public:
    static constexpr int kMaxBundleDepth = 8;
    // Replies sent in any one second at most; queries beyond it are counted, not answered, so a
    // flood of small queries cannot make the engine send a flood of larger replies.
    static constexpr int kRepliesPerSecond = 1000;

    explicit OscDispatcher(CommandHub& hub) : hub_(hub) {}

    // Handles one datagram. Commands go to the hub; each query's reply (one serialised OSC
    // message for the sender, same address) is appended to `replies`. Bad input is counted in
    // the hub and otherwise ignored.
    void handlePacket(const uint8_t* data, size_t size, std::vector<std::vector<uint8_t>>& replies);

  private:
    void handleElement(const uint8_t* data, size_t size, int depth,
                       std::vector<std::vector<uint8_t>>& replies);
    void handleMessage(const uint8_t* data, size_t size, std::vector<std::vector<uint8_t>>& replies);
    bool replyAllowed();

    CommandHub& hub_;
    std::chrono::steady_clock::time_point windowStart_{};
    int repliesInWindow_ = 0;
};
