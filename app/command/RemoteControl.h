// RemoteControl: the remote front ends of one App (the OSC server, the web page) and the
// command table they share. The App's frame loops call beginFrame at the start of every frame;
// everything else here runs on the front ends' own threads. Owned by the App (main thread).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/command/CommandHub.h"

class App;
class OscServer;
class WebServer;

// Applies one command through the App's own operations, the ones the keys call, so the result
// is the same as pressing the keys. Main thread.
CommandResult applyCommand(App& app, const Command& command);
// What the front ends see of the App now. `effectNames` is shared into the copy. Main thread.
std::shared_ptr<RemoteState> captureState(App& app,
                                          std::shared_ptr<const std::vector<std::string>> names);

class RemoteControl {
  public:
    explicit RemoteControl(App& app);
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // Starts the OSC server on `address`:`port`; false after one line saying why not.
    bool startOsc(const std::string& address, int port);
    OscServer* osc() { return osc_.get(); }
    // Starts the web control surface on `address`:`port`, serving the page from the working
    // folder's web/; a token is required beyond loopback (or always, with `requireToken`).
    // False after one line saying why not; on success one line gives the page's address.
    bool startWeb(const std::string& address, int port, bool requireToken = false);
    WebServer* web() { return web_.get(); }

    // Main thread, first thing in a frame (before the inputs and the sources): applies every
    // queued command in order, publishes the state and reports new faults. A message received
    // before this call is in this frame's picture.
    void beginFrame();

    // Main thread, after a frame is drawn and before it is presented: the web page's preview
    // picture (half size, at most five a second, only while a page shows it).
    void frameDrawn();

    // Commands applied in the last frame and in all frames (refused ones included).
    size_t frameCommands() const { return pending_.size(); }
    uint64_t appliedCommands() const { return applied_; }

    CommandHub hub;

  private:
    App& app_;
    std::shared_ptr<const std::vector<std::string>> effectNames_;
    std::unique_ptr<OscServer> osc_;
    std::unique_ptr<WebServer> web_;
    std::vector<Command> pending_;
    uint64_t frames_ = 0;
    uint64_t applied_ = 0;
    std::chrono::steady_clock::time_point lastPreview_{};
};
