// Test scaffolding for the remote control: the performance-mode App of the perform tests with a
// RemoteControl and its OSC server on a free loopback port, and an OSC client that sends with
// liblo and reads the replies on a loopback socket of its own. Test thread, plus the server's.
#pragma once
#include <lo/lo.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command/CommandHub.h"
#include "app/command/RemoteControl.h"
#include "app/osc/OscServer.h"
#include "platform/UdpSocket.h"
#include "tests/perform/PerformTestSupport.h"

// A message as the client built or received it.
struct OscMessage {
    std::string path;
    std::string types;
    std::vector<double> numbers;       // each numeric argument, in order
    std::vector<std::string> strings;  // each string argument, in order
};

class OscClient {
  public:
    explicit OscClient(int port) {
        target_ = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        std::string error;
        replies_.bind("127.0.0.1", 0, error);
        server_.length = 0;
        port_ = port;
    }
    ~OscClient() { lo_address_free(target_); }

    // Sends through liblo's client. `types` as liblo takes them ("i", "f", "s", "" ...).
    template <typename... A>
    void send(const std::string& path, const char* types, A... args) {
        lo_send(target_, path.c_str(), types, args...);
    }
    // Sends raw bytes from the reply socket (malformed packets, queries).
    void sendRaw(const std::vector<uint8_t>& bytes) {
        ensurePeer();
        replies_.send(server_, bytes.data(), bytes.size());
    }
    // Sends a message built with liblo from the reply socket, so the reply comes back to it.
    void query(const std::string& path) {
        lo_message m = lo_message_new();
        size_t length = lo_message_length(m, path.c_str());
        std::vector<uint8_t> bytes(length);
        lo_message_serialise(m, path.c_str(), bytes.data(), &length);
        lo_message_free(m);
        sendRaw(bytes);
    }
    // The next reply within `timeoutMs`; false when none came.
    bool receive(OscMessage& out, int timeoutMs = 2000) {
        std::vector<uint8_t> buffer(65536);
        platform::UdpPeer from;
        bool truncated = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            const long n = replies_.receive(buffer.data(), buffer.size(), from, 50, truncated);
            if (n <= 0) continue;
            int result = 0;
            lo_message m = lo_message_deserialise(buffer.data(), static_cast<size_t>(n), &result);
            if (m == nullptr) return false;
            out = OscMessage{reinterpret_cast<const char*>(buffer.data()), lo_message_get_types(m),
                             {}, {}};
            lo_arg** argv = lo_message_get_argv(m);
            for (int i = 0; i < lo_message_get_argc(m); ++i) {
                const char t = out.types[i];
                // liblo's arguments are only 4-byte aligned: copied out, not read in place.
                const unsigned char* arg = reinterpret_cast<const unsigned char*>(argv[i]);
                if (t == 'i') {
                    int32_t v;
                    std::memcpy(&v, arg, sizeof v);
                    out.numbers.push_back(v);
                }
                if (t == 'f') {
                    float v;
                    std::memcpy(&v, arg, sizeof v);
                    out.numbers.push_back(v);
                }
                if (t == 's') out.strings.emplace_back(reinterpret_cast<const char*>(arg));
            }
            lo_message_free(m);
            return true;
        }
        return false;
    }

  private:
    void ensurePeer() {
        if (server_.length == 0) platform::resolvePeer("127.0.0.1", port_, server_);
    }

    lo_address target_ = nullptr;
    platform::UdpSocket replies_;
    platform::UdpPeer server_;
    int port_ = 0;
};

// The performance-mode App with its remote control listening on a free loopback port.
struct RemoteRig {
    RemoteRig() : remote(p.app) {
        remote.startOsc("127.0.0.1", 0);
        client = std::make_unique<OscClient>(remote.osc() ? remote.osc()->port() : 0);
    }

    // Sends one message through liblo's client and counts it.
    template <typename... A>
    void send(const std::string& path, const char* types, A... args) {
        client->send(path, types, args...);
        ++sent;
    }
    void sendRaw(const std::vector<uint8_t>& bytes) {
        client->sendRaw(bytes);
        ++sent;
    }
    void query(const std::string& path) {
        client->query(path);
        ++sent;
    }
    // Waits until the server has taken every datagram sent so far, then runs the start of a
    // frame (the commands applied, the state published). False when a datagram did not arrive
    // within two seconds.
    bool frame() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (remote.osc() && remote.osc()->packets() < sent) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        remote.beginFrame();
        return true;
    }

    PerformApp p;
    RemoteControl remote;
    std::unique_ptr<OscClient> client;
    uint64_t sent = 0;
};

// Everything the front ends can see of an App, as text, for comparing two of them.
inline std::string captureStateText(App& app) {
    const std::shared_ptr<RemoteState> st = captureState(app, nullptr);
    std::ostringstream out;
    out << "layer " << st->currentLayer << " bank " << st->bank << " set " << st->set << " gain "
        << st->gain << "\n";
    for (int i = 0; i < 8; ++i) {
        const LayerState& l = st->layers[i];
        out << i << ": effect " << l.effect << " mute " << l.mute << "\n";
        for (int k = 0; k < 20; ++k) {
            const SlotState& s = l.slots[k];
            out << "  " << k << " " << s.pool1 << " " << s.ctr << " " << s.choice << " " << s.count
                << " " << s.slider1 << " " << s.slider2 << " " << s.smooth << s.square << s.flip
                << "\n";
        }
    }
    for (int m = 0; m < 2; ++m) {
        for (int n = 0; n < 128; ++n) {
            if (st->controllers[m][n] != 0) out << "midi " << m << " cc " << n << " " << st->controllers[m][n] << "\n";
            if (st->notes[m][n] != 0) out << "midi " << m << " note " << n << " " << st->notes[m][n] << "\n";
        }
    }
    return out.str();
}

