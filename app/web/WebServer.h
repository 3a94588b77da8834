// WebServer: the browser front end of the remote control, on civetweb. Serves the control page
// (a fixed list of files from the runtime folder's web/), GET /api/state (the published state
// as JSON) and a WebSocket at /ws that takes commands as JSON and pushes the state at most 20
// times a second. Loopback unless told otherwise; beyond loopback every request needs the token
// made at start. civetweb's worker threads and a push thread of its own; never engine state.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CommandHub;
struct mg_context;
struct mg_connection;

class WebServer {
  public:
    // Pushes at most this many states a second to each page.
    static constexpr int kPushesPerSecond = 20;
    static constexpr int kMaxConnections = 64;

    WebServer(CommandHub& hub, std::string pageFolder);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens on `address`:`port` (port 0: any free one). A random token is made and required
    // unless the address is a loopback one (or `requireToken` asks for it anyway). False with
    // `error` set.
    bool start(const std::string& address, int port, std::string& error,
               bool requireToken = false);
    void stop();
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    // The address to open in a browser ("http://HOST:PORT/" with "?token=..." when one is
    // needed).
    std::string url() const;

    // The preview picture: a page asked for it within the last two seconds (any thread), and
    // the main thread's newest frame (RGB rows top-down), encoded as JPEG when a page asks.
    static constexpr int kPreviewIntervalMs = 200;  // at most five pictures a second
    bool previewWanted() const;
    void setPreviewFrame(int width, int height, std::vector<uint8_t> rgb);

    // Requests refused (bad token, origin, path, size) and WebSocket messages turned away.
    uint64_t refused() const { return refused_.load(); }

    // Handlers (civetweb's threads); public for the C callbacks.
    int handleRequest(mg_connection* conn);
    int acceptWebSocket(const mg_connection* conn);
    void webSocketReady(mg_connection* conn);
    int webSocketData(mg_connection* conn, int bits, char* data, size_t size);
    void webSocketClosed(const mg_connection* conn);

  private:
    bool authorised(const mg_connection* conn) const;
    void sendPreview(mg_connection* conn);
    void pushLoop();

    CommandHub& hub_;
    std::string pageFolder_;
    std::string address_;
    std::string token_;
    bool needsToken_ = false;
    int port_ = 0;
    mg_context* ctx_ = nullptr;
    std::atomic<uint64_t> refused_{0};
    std::mutex socketsLock_;
    std::set<mg_connection*> sockets_;
    std::thread pusher_;
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::atomic<int64_t> previewAskedMs_{-1000000};
    std::mutex previewLock_;
    int previewWidth_ = 0, previewHeight_ = 0;
    std::vector<uint8_t> previewRgb_;
};
