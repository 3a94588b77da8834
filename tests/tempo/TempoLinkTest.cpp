// Two Link peers in one process: they join one session, share its tempo and bar phase, follow a
// tempo proposed by either (--bpm on joining, the tap key), and the one left says so when the
// other goes away. The peers run in a child process inside a network namespace of the test's
// own whose only interface is loopback, so the session's multicast never leaves the machine.
#include <errno.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/Tempo.h"
#include "platform/Messages.h"

namespace {

bool loopbackUp() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return up;
}

// Runs `body` in a child process in a new network namespace with loopback up. "" when the
// body passed, its complaint when not, "skip: why" when no namespace could be made here. The
// child reports "ok" for a pass, so a child that dies on the way never reads as one.
std::string inOwnNetwork(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "skip: no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "skip: no fork";
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // As root a network namespace alone; otherwise inside a user namespace, where allowed.
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            result = std::string("skip: cannot make a network namespace: ") + std::strerror(errno);
        } else if (!loopbackUp()) {
            result = "skip: cannot bring up loopback in the network namespace";
        } else {
            result = body();
            if (result.empty()) result = "ok";
        }
        const ssize_t written = write(fds[1], result.data(), result.size());
        (void)written;
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out == "ok" && WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (out.empty() || out == "ok") {
        return "the peers' process ended without a result (status " + std::to_string(status) + ")";
    }
    return out;
}

std::unique_ptr<Tempo> linkPeer(double bpm, bool bpmGiven) {
    Tempo::Options o;
    o.kind = TempoSourceKind::Link;
    o.bpm = bpm;
    o.bpmGiven = bpmGiven;
    auto tempo = std::make_unique<Tempo>(o);
    tempo->start(nullptr, false, false);
    return tempo;
}

// Steps the peers' frames (20 ms of real time each) until `done` or `seconds` have passed.
bool stepUntil(const std::vector<Tempo*>& peers, int32_t& showMs, double seconds,
               const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        showMs += 20;
        for (Tempo* p : peers) p->step(showMs);
        if (done()) return true;
    }
    return false;
}

std::string twoPeers() {
    std::vector<std::string> lines;
    std::mutex linesLock;
    platform::setMessageListener([&](const std::string& l) {
        std::lock_guard<std::mutex> lock(linesLock);
        lines.push_back(l);
    });
    auto said = [&](const std::string& part) {
        std::lock_guard<std::mutex> lock(linesLock);
        for (const std::string& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    };
    int32_t ms = 0;
    std::unique_ptr<Tempo> musician = linkPeer(90, false);
    std::unique_ptr<Tempo> engine = linkPeer(133, true);  // --bpm 133
    std::vector<Tempo*> both{musician.get(), engine.get()};
    if (!stepUntil(both, ms, 10,
                   [&] { return musician->linkPeers() == 1 && engine->linkPeers() == 1; })) {
        return "the two peers never found each other";
    }
    // --bpm: the engine asks the session to take its tempo on joining.
    if (!stepUntil(both, ms, 5, [&] {
            return std::fabs(musician->state().bpm - 133) < 0.01 &&
                   std::fabs(engine->state().bpm - 133) < 0.01;
        })) {
        return "the session did not take the engine's --bpm: " +
               std::to_string(musician->state().bpm) + " / " + std::to_string(engine->state().bpm);
    }
    if (!said("tempo: joined a Link session with 1 other peer")) return "no line on joining";
    // The bar phase is the session's: both peers read the same at the same moment.
    musician->step(ms);
    engine->step(ms);
    const double apart = std::fabs(musician->state().barPhase - engine->state().barPhase);
    if (std::min(apart, 1 - apart) > 0.01) {
        return "the peers' bar phases differ by " + std::to_string(apart);
    }
    // Taps on the engine 400 ms of show time apart: the session goes to 150 BPM.
    for (int i = 0; i < 4; ++i) {
        for (int frame = 0; frame < 20; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ms += 20;
            for (Tempo* p : both) p->step(ms);
        }
        engine->tap(ms);
    }
    if (!stepUntil(both, ms, 5, [&] { return std::fabs(musician->state().bpm - 150) < 0.01; })) {
        return "the musician's peer did not follow the taps: " +
               std::to_string(musician->state().bpm);
    }
    // The musician leaves: the engine goes on alone at the session's last tempo.
    musician.reset();
    both = {engine.get()};
    if (!stepUntil(both, ms, 10, [&] { return engine->linkPeers() == 0; })) {
        return "the engine still sees a peer after the musician left";
    }
    if (!said("tempo: the Link session went away; going on alone at 150.0 BPM")) {
        return "no line when the session went away";
    }
    if (!engine->state().running || std::fabs(engine->state().bpm - 150) > 0.01) {
        return "the engine's clock did not go on at 150 BPM";
    }
    platform::setMessageListener({});
    return "";
}

}  // namespace

TEST(TempoLink, TwoPeersShareTempoAndPhaseAndOneGoesOnAlone) {
    const std::string result = inOwnNetwork(twoPeers);
    if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}
