// The web front end against the performance-mode App over loopback HTTP and WebSocket
// (civetweb's client): the state API, commands through the WebSocket, the token, the Origin
// check, path tricks, bad and oversized messages, and many connections at once.
#include <civetweb.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/web/JsonCommands.h"
#include "app/web/WebServer.h"
#include "tests/remote/RemoteTestSupport.h"

namespace {

// status stays 0 when the connection cannot be made or civetweb gives no response info. A failed
// request therefore never passes a check for 200, 400, 403, 404 or 405.
struct Response {
    int status = 0;
    std::string body;
};

// One GET (or `method`) of `target` on the loopback server.
Response request(int port, const std::string& target, const std::string& method = "GET") {
    char error[256] = {};
    // mg_download connects, sends the formatted request line and Host header, and reads the
    // response headers before returning. The HTTP/1.0 request asks for no keep-alive, so the body
    // is read below until mg_read stops returning bytes.
    mg_connection* c =
        mg_download("127.0.0.1", port, 0, error, sizeof error,
                    "%s %s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n", method.c_str(),
                    target.c_str(), port);
    Response r;
    // A null connection means the connect or the header exchange failed. The text in error is
    // dropped, and the caller sees only status 0.
    if (c == nullptr) return r;
    const mg_response_info* info = mg_get_response_info(c);
    r.status = info != nullptr ? info->status_code : 0;
    char buffer[8192];
    int n;
    while ((n = mg_read(c, buffer, sizeof buffer)) > 0) r.body.append(buffer, n);
    mg_close_connection(c);
    return r;
}

// A WebSocket client that keeps every text message it receives.
struct Socket {
    // This runs on civetweb's client thread. The low four bits of bits hold the frame opcode, so
    // only text frames are kept, under the same lock that waitFor takes. Returning 1 tells
    // civetweb to keep the connection open.
    static int onData(mg_connection*, int bits, char* data, size_t size, void* self) {
        auto* s = static_cast<Socket*>(self);
        if ((bits & 0x0F) == MG_WEBSOCKET_OPCODE_TEXT) {
            std::lock_guard<std::mutex> lock(s->lock);
            s->messages.emplace_back(data, size);
        }
        return 1;
    }
    // closed is atomic because civetweb's thread sets it while the test thread polls it.
    static void onClose(const mg_connection*, void* self) { static_cast<Socket*>(self)->closed = true; }

    Socket(int port, const std::string& path, const char* origin) {
        char error[256] = {};
        // this is passed as user data so the static callbacks can reach this object. conn stays
        // null when the handshake is refused, which the token test relies on.
        conn = mg_connect_websocket_client("127.0.0.1", port, 0, error, sizeof error, path.c_str(),
                                           origin, onData, onClose, this);
    }
    ~Socket() {
        // The callbacks write into this object's members, so the connection is closed here, in the
        // destructor body, before those members are destroyed.
        if (conn != nullptr) mg_close_connection(conn);
    }
    void send(const std::string& text) {
        mg_websocket_client_write(conn, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
    }
    // Waits for a message containing `part`.
    bool waitFor(const std::string& part, int timeoutMs = 3000) {
        // Polls every 5 ms until the deadline, scanning every message received so far, including
        // ones already matched. The match is a plain substring search on the raw JSON text, so a
        // pattern such as "bank":6 depends on the server's exact spacing.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            {
                // The lock covers only the scan, so onData is not held up during the sleep.
                std::lock_guard<std::mutex> lock(this->lock);
                for (const std::string& m : messages) {
                    if (m.find(part) != std::string::npos) return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    mg_connection* conn = nullptr;
    std::mutex lock;
    // Messages are never cleared, so a later waitFor can match a message that arrived before an
    // earlier wait finished.
    std::vector<std::string> messages;
    std::atomic<bool> closed{false};
};

// The rig with the web server on a free loopback port, serving the page from the sources.
struct WebRig : RemoteRig {
    // Port 0 lets the server pick any free port, which is read back through port(). A failed start
    // leaves started false, and every test stops at ASSERT_TRUE(started). Layer 0 is switched to
    // effect 2 before the first frame, and the state test expects exactly that.
    explicit WebRig(bool requireToken = false) {
        std::string error;
        // The page files are served from the source tree's content/web folder, not from a copy.
        web = std::make_unique<WebServer>(remote.hub, std::string(TORK_SOURCE_DIR) + "/content/web");
        started = web->start("127.0.0.1", 0, error, requireToken);
        p.app.layers[0]->effectIndex = 2;
        remote.beginFrame();
    }
    ~WebRig() { web->stop(); }
    // Runs frames until `done` holds (at most two seconds).
    template <typename F>
    bool framesUntil(F done) {
        // 400 rounds of one frame plus a 5 ms sleep give the two seconds. done is checked after
        // each frame because the tests expect WebSocket commands to show up in the App only as
        // frames run.
        for (int i = 0; i < 400; ++i) {
            remote.beginFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::unique_ptr<WebServer> web;
    bool started = false;
};

}  // namespace

TEST(WebControl, StateApiAndPageFiles) {
    WebRig rig;
    ASSERT_TRUE(rig.started);
    // No token is needed here: the rig is built with requireToken false.
    const Response state = request(rig.web->port(), "/api/state");
    ASSERT_EQ(state.status, 200);
    const nlohmann::json j = nlohmann::json::parse(state.body);
    ASSERT_EQ(j["layers"].size(), 8u);
    EXPECT_EQ(j["layers"][0]["effect"], 2);
    EXPECT_EQ(j["layers"][0]["name"], "probe2");
    EXPECT_EQ(j["layers"][0]["slots"].size(), 20u);
    EXPECT_EQ(j["layers"][0]["slots"][12]["name"], "probe212");
    EXPECT_EQ(j["side"], "left");
    EXPECT_EQ(j["presets"].size(), 8u);
    EXPECT_EQ(j["levels"]["bands"].size(), 32u);
    EXPECT_EQ(j["effects"].size(), 6u);

    EXPECT_EQ(request(rig.web->port(), "/").status, 200);
    EXPECT_NE(request(rig.web->port(), "/app.js").body.find("WebSocket"), std::string::npos);
    // Only the page's own files: anything else is refused (400 for a path trick, or 404 where
    // civetweb already removed the dots), and never reaches another file.
    for (const char* target : {"/nothing", "/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
                               "/web%2fapp.js", "/shaders/basic.vs", "/..%2f..%2fetc/passwd"}) {
        const Response r = request(rig.web->port(), target);
        EXPECT_TRUE(r.status == 400 || r.status == 404) << target << " " << r.status;
        // The body is also searched for "root:" so that a leaked system file fails the test even
        // when the status looks like a refusal.
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << target;
    }
    EXPECT_EQ(request(rig.web->port(), "/api/state", "POST").status, 405);
    // GE, not EQ, because other refusals, such as the POST, may also be counted on top of the six
    // path probes.
    EXPECT_GE(rig.web->refused(), 6u);
}

TEST(WebControl, CommandsOverTheWebSocketActAsTheirKeysAndStatesArePushed) {
    WebRig rig;
    ASSERT_TRUE(rig.started);
    // A null Origin sends no Origin header. This server, started without a token, accepts it.
    Socket ws(rig.web->port(), "/ws", nullptr);
    ASSERT_NE(ws.conn, nullptr);
    ASSERT_TRUE(ws.waitFor("\"layers\""));  // the state at once
    // Layer numbers in the messages are one-based: layer 1 lands in app.layers[0] and mute layer 4
    // in layers[3]. Slot edits land in blocks[2], the block of the effect the rig chose for layer
    // 0.
    ws.send(R"({"cmd":"slot","layer":1,"slot":12,"field":"slider1","value":0.625})");
    ws.send(R"({"cmd":"slot","layer":1,"slot":13,"field":"ctr","value":"sin3"})");
    ws.send(R"({"cmd":"mute","layer":4,"value":1})");
    ws.send(R"({"cmd":"bank","value":6})");
    App& app = rig.p.app;
    // The bank command is sent last. The checks that follow read the earlier commands' results
    // without waiting any further.
    EXPECT_TRUE(rig.framesUntil([&] { return app.currentBank == 6; }));
    EXPECT_DOUBLE_EQ(app.layers[0]->blocks[2].slots[12].slider1, 0.625);
    EXPECT_EQ(app.layers[0]->blocks[2].slots[13].ctr, ModSourceTable::sourceIndex("sin3"));
    EXPECT_TRUE(app.layers[3]->mute);
    // The push carries the change within a few frames.
    EXPECT_TRUE(ws.waitFor("\"bank\":6"));

    // Bad messages: an error reply, counted, nothing changed, the socket stays open.
    const std::string before = captureStateText(app);
    // The cases are broken JSON, an array instead of an object, an unknown command, a value of the
    // wrong type, a layer out of range, and a number that overflows a double.
    for (const char* bad : {"{", "[1,2]", R"({"cmd":"explode"})", R"({"cmd":"bank","value":"x"})",
                            R"({"cmd":"slot","layer":9,"slot":1,"field":"slider1","value":1})",
                            R"({"cmd":"gain","value":1e999})"}) {
        ws.send(bad);
    }
    EXPECT_TRUE(ws.waitFor("\"error\""));
    // Twenty frames give any wrongly accepted command a chance to be applied before the state text
    // is compared.
    for (int i = 0; i < 20; ++i) rig.remote.beginFrame();
    EXPECT_EQ(captureStateText(app), before);
    EXPECT_FALSE(ws.closed);

    // An oversized message closes the socket.
    ws.send(std::string(kMaxJsonCommand + 10, ' '));
    // The server closes the socket from its side, so the test polls closed for up to three
    // seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ws.closed && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ws.closed);
}

TEST(WebControl, TheTokenAndTheOriginAreChecked) {
    WebRig rig(true);
    ASSERT_TRUE(rig.started);
    const std::string token = rig.web->token();
    // The token is expected to be exactly 32 characters, and url() must carry it as a query
    // parameter.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(rig.web->url().find("?token=" + token), std::string::npos);
    EXPECT_EQ(request(rig.web->port(), "/api/state").status, 403);
    EXPECT_EQ(request(rig.web->port(), "/api/state?token=wrong").status, 403);
    EXPECT_EQ(request(rig.web->port(), "/?token=" + token).status, 200);
    EXPECT_EQ(request(rig.web->port(), "/api/state?token=" + token).status, 200);
    {
        // Without the token the handshake is refused, even when no Origin is sent.
        Socket none(rig.web->port(), "/ws", nullptr);
        EXPECT_EQ(none.conn, nullptr);
    }
    {
        // The right token with an Origin from another site is refused.
        Socket foreign(rig.web->port(), "/ws?token=" + token, "http://evil.example");
        EXPECT_EQ(foreign.conn, nullptr);
    }
    const std::string self = "http://127.0.0.1:" + std::to_string(rig.web->port());
    // The right token with an Origin naming the server's own address and port is accepted.
    Socket good(rig.web->port(), "/ws?token=" + token, self.c_str());
    EXPECT_NE(good.conn, nullptr);
}

TEST(WebControl, AHundredConnectionsAtOnceNeverStallAFrame) {
    WebRig rig;
    ASSERT_TRUE(rig.started);
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 100; ++i) {
        // Each thread makes one request. All 100 threads are started before any frame runs, so the
        // requests overlap with the frame loop below.
        clients.emplace_back([&] {
            if (request(rig.web->port(), "/api/state").status == 200) ++answered;
        });
    }
    // Frames go on while the clients wait; each takes no longer than its commands.
    int frames = 0;
    // Frames continue until all 100 clients have been answered or 2000 frames have passed. Each
    // frame must finish in under 500 ms while the clients are connected.
    while (answered < 100 && frames < 2000) {
        const auto t0 = std::chrono::steady_clock::now();
        rig.remote.beginFrame();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(answered, 100);
}

TEST(JsonCommands, ParseEveryCommandAndRefuseBadOnes) {
    struct Case {
        const char* text;
        bool ok;
        CommandKind kind;
    };
    // In the failing cases, kind is only filler: it is compared only when parsing succeeds. The
    // list accepts effect -1 but refuses load with INT_MIN, and refuses a slot field that is
    // unknown or given a bool.
    const Case cases[] = {
        {R"({"cmd":"select","layer":3})", true, CommandKind::SelectLayer},
        {R"({"cmd":"effect","layer":1,"value":-1})", true, CommandKind::SetEffect},
        {R"({"cmd":"load","value":8})", true, CommandKind::LoadPreset},
        {R"({"cmd":"load","value":-2147483648})", false, CommandKind::Undo},
        {R"({"cmd":"undo"})", true, CommandKind::Undo},
        {R"({"cmd":"side","value":"right"})", true, CommandKind::ChooseSide},
        {R"({"cmd":"slot","layer":1,"slot":0,"field":"flip","value":true})", false, CommandKind::Undo},
        {R"({"cmd":"slot","layer":1,"slot":0,"field":"nope","value":1})", false, CommandKind::Undo},
        {R"("just a string")", false, CommandKind::Undo},
        {"", false, CommandKind::Undo},
    };
    for (const Case& c : cases) {
        Command command;
        Fault fault;
        EXPECT_EQ(parseJsonCommand(c.text, command, fault), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(command.kind, c.kind) << c.text;
        }
    }
}
