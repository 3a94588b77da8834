// The web front end over civetweb: token and origin checks, the page's fixed files, the state
// API and the command WebSocket with its push thread. civetweb's worker threads and the push
// thread.
#include "app/web/WebServer.h"

#include <civetweb.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/command/CommandHub.h"
#include "app/command/RemoteToken.h"
#include "app/web/JsonCommands.h"
#include "platform/UdpSocket.h"

namespace {

// The files of the page: request path, file in the page folder, media type. Nothing else is
// served, so no path from the wire ever reaches the file system.
struct PageFile {
    const char* path;
    const char* file;
    const char* type;
};
// Matched by exact string comparison in handleRequest; "/" and "/index.html" serve the same file.
constexpr PageFile kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

// WebSocket pages at once; each holds one of civetweb's worker threads.
constexpr int kMaxSockets = 16;
// civetweb takes its options as strings. With up to kMaxSockets (16) WebSockets each holding a
// worker, 8 of these 24 workers remain for plain requests.
constexpr const char* kWorkerThreads = "24";

// civetweb callbacks: each gets back the `this` registered in start and forwards to the matching
// member.
int onRequest(mg_connection* conn, void* self) {
    return static_cast<WebServer*>(self)->handleRequest(conn);
}
int onConnect(const mg_connection* conn, void* self) {
    return static_cast<WebServer*>(self)->acceptWebSocket(conn);
}
void onReady(mg_connection* conn, void* self) { static_cast<WebServer*>(self)->webSocketReady(conn); }
int onData(mg_connection* conn, int bits, char* data, size_t size, void* self) {
    return static_cast<WebServer*>(self)->webSocketData(conn, bits, data, size);
}
void onClose(const mg_connection* conn, void* self) {
    static_cast<WebServer*>(self)->webSocketClosed(conn);
}
// civetweb's own log lines go nowhere: the server reports what matters through the counters.
int onLog(const mg_connection*, const char*) { return 1; }

// Sends headers and body in one response. "Connection: close" matches keep-alive being turned off
// in start.
void sendText(mg_connection* conn, int status, const char* type, const std::string& body) {
    mg_printf(conn,
              "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\n"
              "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Connection: close\r\n\r\n",
              status, mg_get_response_code_text(conn, status), type, body.size());
    mg_write(conn, body.data(), body.size());
}

}  // namespace

WebServer::WebServer(CommandHub& hub, std::string pageFolder)
    : hub_(hub), pageFolder_(std::move(pageFolder)) {}

WebServer::~WebServer() { stop(); }

// stop() runs first, so calling start again rebinds cleanly. The token is made before mg_start,
// because worker threads may call authorised as soon as the server runs.
bool WebServer::start(const std::string& address, int port, std::string& error,
                      bool requireToken) {
    stop();
    address_ = address;
    needsToken_ = requireToken || !platform::isLoopbackAddress(address);
    token_ = needsToken_ ? randomToken(32) : std::string();
    mg_init_library(0);
    // An address containing ':' is taken as IPv6 and bracketed: "::1" on port 8080 becomes
    // "[::1]:8080".
    const bool v6 = address.find(':') != std::string::npos;
    const std::string listen =
        (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
    // Name/value pairs ended by nullptr: requests time out after 5 s, WebSockets after an hour of
    // silence.
    const char* options[] = {
        "listening_ports", listen.c_str(),
        "num_threads", kWorkerThreads,
        "request_timeout_ms", "5000",
        "websocket_timeout_ms", "3600000",
        "enable_keep_alive", "no",
        nullptr,
    };
    mg_callbacks callbacks{};
    callbacks.log_message = onLog;
    ctx_ = mg_start(&callbacks, this, options);
    if (ctx_ == nullptr) {
        error = "cannot serve the web page on " + listen + ": the address or port is not free";
        return false;
    }
    // With port 0, the port that was actually bound is read back; if civetweb reports none, the
    // requested port is kept.
    mg_server_port ports[4] = {};
    const int n = mg_get_server_ports(ctx_, 4, ports);
    port_ = n > 0 ? ports[0].port : port;
    mg_set_request_handler(ctx_, "/", onRequest, this);
    mg_set_websocket_handler(ctx_, "/ws", onConnect, onReady, onData, onClose, this);
    {
        // stopping_ is reset under stopLock_, the mutex pushLoop holds while it tests the flag and
        // waits on stopSignal_.
        std::lock_guard<std::mutex> lock(stopLock_);
        stopping_ = false;
    }
    pusher_ = std::thread([this] { pushLoop(); });
    return true;
}

// Also safe before any start: the pusher is not joinable and ctx_ is null. The flag is set under
// the lock, then notified, so pushLoop wakes from wait_for at once. The pusher is joined before
// mg_stop, so it cannot be writing to connections while they close.
void WebServer::stop() {
    {
        std::lock_guard<std::mutex> lock(stopLock_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    if (pusher_.joinable()) pusher_.join();
    if (ctx_ != nullptr) {
        mg_stop(ctx_);  // closes every connection and joins the worker threads
        ctx_ = nullptr;
    }
    std::lock_guard<std::mutex> lock(socketsLock_);
    sockets_.clear();
}

std::string WebServer::url() const {
    // Wildcard addresses cannot be opened in a browser, so the link names localhost instead.
    const std::string host = address_ == "0.0.0.0" || address_ == "::" ? "localhost" : address_;
    std::string u = "http://" + host + ":" + std::to_string(port_) + "/";
    if (needsToken_) u += "?token=" + token_;
    return u;
}

// Reads the "token" query variable into a 128-byte buffer. mg_get_var returns a negative value
// when the variable is missing or does not fit, and 0 when it is empty, so all three cases are
// refused.
bool WebServer::authorised(const mg_connection* conn) const {
    if (!needsToken_) return true;
    const mg_request_info* info = mg_get_request_info(conn);
    if (info == nullptr || info->query_string == nullptr) return false;
    char given[128] = {};
    const int n = mg_get_var(info->query_string, std::strlen(info->query_string), "token", given,
                             sizeof given);
    return n > 0 && sameSecret(given, token_);
}

// Checks run in order: token, then method, then path, then routing. The returned status tells
// civetweb the request was handled, since any nonzero return counts as handled.
int WebServer::handleRequest(mg_connection* conn) {
    const mg_request_info* info = mg_get_request_info(conn);
    auto refuse = [&](int status, const char* why) {
        refused_.fetch_add(1);
        sendText(conn, status, "text/plain; charset=utf-8", std::string(why) + "\n");
        return status;
    };
    if (info == nullptr || info->local_uri == nullptr) return refuse(400, "bad request");
    if (!authorised(conn)) return refuse(403, "forbidden: this page needs its token");
    const std::string method = info->request_method != nullptr ? info->request_method : "";
    if (method != "GET" && method != "HEAD") return refuse(405, "method not allowed");
    // The raw path, before civetweb decoded it: encoded slashes and dots are refused outright.
    const std::string raw = info->request_uri != nullptr ? info->request_uri : "";
    const std::string path = info->local_uri;
    // "%2" catches encoded dots and slashes and "%5" catches encoded backslashes; this also
    // refuses other codes in those ranges, such as %20. ".." is then checked on the decoded path.
    if (raw.find("%2") != std::string::npos || raw.find("%5") != std::string::npos ||
        path.find("..") != std::string::npos) {
        return refuse(400, "bad path");
    }
    if (path == "/api/preview.jpg") {
        sendPreview(conn);
        return 200;
    }
    if (path == "/api/state") {
        sendText(conn, 200, "application/json", stateJson(*hub_.state()));
        return 200;
    }
    for (const PageFile& f : kPageFiles) {
        if (path != f.path) continue;
        // The file is read again on every request; if it is missing from the page folder, the
        // answer is 404.
        std::ifstream in(pageFolder_ + "/" + f.file, std::ios::binary);
        if (!in) return refuse(404, "not found");
        std::ostringstream body;
        body << in.rdbuf();
        sendText(conn, 200, f.type, body.str());
        return 200;
    }
    return refuse(404, "not found");
}

namespace {
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// True within 2000 ms of the last preview request, measured on the steady clock.
bool WebServer::previewWanted() const { return steadyMs() - previewAskedMs_.load() < 2000; }

// The pixels are moved in under previewLock_, so sendPreview never encodes a half-replaced frame.
// The buffer should hold width*height*3 RGB bytes, since the encoder is called with pitch 0.
void WebServer::setPreviewFrame(int width, int height, std::vector<uint8_t> rgb) {
    std::lock_guard<std::mutex> lock(previewLock_);
    previewWidth_ = width;
    previewHeight_ = height;
    previewRgb_ = std::move(rgb);
}

void WebServer::sendPreview(mg_connection* conn) {
    // The time is stamped before any check, so even a 503 keeps previewWanted true and lets a
    // first frame arrive.
    previewAskedMs_ = steadyMs();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    {
        std::lock_guard<std::mutex> lock(previewLock_);
        if (previewRgb_.empty()) {
            sendText(conn, 503, "text/plain; charset=utf-8", "no picture yet\n");
            return;
        }
        // Encoding runs under the lock, at quality 70 with 4:2:0 subsampling. The JPEG buffer
        // belongs to turbojpeg and is released with tjFree after it has been written.
        tjhandle encoder = tjInitCompress();
        if (encoder == nullptr ||
            tjCompress2(encoder, previewRgb_.data(), previewWidth_, 0, previewHeight_, TJPF_RGB,
                        &jpeg, &size, TJSAMP_420, 70, TJFLAG_FASTDCT) != 0) {
            if (encoder != nullptr) tjDestroy(encoder);
            sendText(conn, 500, "text/plain; charset=utf-8", "cannot encode the picture\n");
            return;
        }
        tjDestroy(encoder);
    }
    mg_printf(conn,
              "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: %lu\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
              size);
    mg_write(conn, jpeg, size);
    tjFree(jpeg);
}

int WebServer::acceptWebSocket(const mg_connection* conn) {
    // 0 accepts, anything else refuses the upgrade.
    if (!authorised(conn)) {
        refused_.fetch_add(1);
        return 1;
    }
    // A page of another site must not drive the engine through the user's browser: the Origin,
    // when a browser sends one, must be this server.
    const char* origin = mg_get_header(conn, "Origin");
    const char* host = mg_get_header(conn, "Host");
    if (origin != nullptr) {
        const std::string o = origin;
        const std::string h = host != nullptr ? host : "";
        const bool same = !h.empty() && (o == "http://" + h ||
                                         o == "http://" + h + ":" + std::to_string(port_));
        if (!same) {
            refused_.fetch_add(1);
            return 1;
        }
    }
    std::lock_guard<std::mutex> lock(socketsLock_);
    // Caps open WebSockets at kMaxSockets, counted from sockets_, which grows only in
    // webSocketReady.
    if (static_cast<int>(sockets_.size()) >= kMaxSockets) {
        refused_.fetch_add(1);
        return 1;
    }
    return 0;
}

void WebServer::webSocketReady(mg_connection* conn) {
    {
        // The socket is registered first so pushes reach it. The state is serialised outside the
        // lock, and the first write is made under socketsLock_ so it cannot interleave with
        // pushLoop's writes to the same connection.
        std::lock_guard<std::mutex> lock(socketsLock_);
        sockets_.insert(conn);
    }
    const std::string state = stateJson(*hub_.state());
    std::lock_guard<std::mutex> lock(socketsLock_);
    mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_TEXT, state.data(), state.size());
}

int WebServer::webSocketData(mg_connection* conn, int bits, char* data, size_t size) {
    // The low four bits of the frame header are the opcode. Returning 0 makes civetweb close the
    // connection; returning 1 keeps it open.
    const int opcode = bits & 0x0F;
    if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) return 0;
    if (opcode != MG_WEBSOCKET_OPCODE_TEXT) return 1;  // pings, pongs, binary: ignored
    // An oversized command is counted both here and in the hub, answered with a close frame, and
    // the connection is dropped.
    if (size > kMaxJsonCommand) {
        refused_.fetch_add(1);
        hub_.count(Fault::Malformed);
        const char close[] = {0x03, static_cast<char>(0xF1)};  // 1009: message too big
        std::lock_guard<std::mutex> lock(socketsLock_);
        mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, close, sizeof close);
        return 0;
    }
    Command command;
    Fault fault = Fault::Malformed;
    // A bad command gets a JSON error naming the fault, and the connection stays open.
    if (!parseJsonCommand(std::string_view(data, size), command, fault)) {
        hub_.count(fault);
        const std::string reply =
            std::string("{\"error\":\"") + faultDescription(fault) + "\"}";
        std::lock_guard<std::mutex> lock(socketsLock_);
        mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_TEXT, reply.data(), reply.size());
        return 1;
    }
    // Success sends no reply: the page sees the effect in a later state push.
    hub_.submit(command);
    return 1;
}

void WebServer::webSocketClosed(const mg_connection* conn) {
    // Removed on close, so pushLoop stops writing to this connection.
    std::lock_guard<std::mutex> lock(socketsLock_);
    sockets_.erase(const_cast<mg_connection*>(conn));
}

// Holds stopLock_ except while waiting, so stop's notify cannot be missed. It wakes every
// 1000/kPushesPerSecond ms, skips any frame it has already sent, serialises each new frame once
// and writes it to every socket under socketsLock_.
void WebServer::pushLoop() {
    uint64_t lastFrame = 0;
    std::unique_lock<std::mutex> stopGuard(stopLock_);
    while (!stopping_) {
        stopSignal_.wait_for(stopGuard, std::chrono::milliseconds(1000 / kPushesPerSecond));
        if (stopping_) break;
        const auto state = hub_.state();
        if (state->frame == lastFrame) continue;
        lastFrame = state->frame;
        const std::string text = stateJson(*state);
        std::lock_guard<std::mutex> lock(socketsLock_);
        for (mg_connection* c : sockets_) {
            mg_websocket_write(c, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
        }
    }
}
