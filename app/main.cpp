// Entry point: builds the two windows and the App, runs the show, tears down.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "app/App.h"
#include "app/OptionValues.h"
#include "app/OwnShow.h"
#include "app/command/RemoteControl.h"
#include "app/window/ControlPages.h"
#include "app/window/ControlWindow.h"
#include "app/window/RenderWindow.h"
#include "app/VideoRecorder.h"
#include "input/MidiInput.h"
#include "input/VideoSource.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace {

HostWindow* hostWindow = nullptr;
App* app = nullptr;
ControlWindow* controlWindow = nullptr;  // only the performance mode opens it, on a display

// A file every runtime folder holds.
constexpr const char* kRuntimeMarker = "shaders/basic.vs";

// The folder the show reads its data from: --data, else the current folder when it holds
// the data, else the runtime folder the build left next to the executable.
std::filesystem::path dataFolder(const std::string& option, const char* argv0) {
    namespace fs = std::filesystem;
    // A non-empty --data is returned as given, even if relative, and is not checked here; main
    // checks it for the runtime marker after changing into it.
    if (!option.empty()) return option;
    // A data subfolder in the current directory is taken to mean the show was started from a
    // runtime folder; current_path returns it absolute.
    if (fs::exists("data")) return fs::current_path();
    std::error_code ec;
    // /proc/self/exe names the running executable on Linux; where it cannot be resolved (ec set),
    // argv0 is made absolute against the current folder, which gives the executable's place only
    // when argv0 holds a path to it.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0);
    // Two parent_path calls: the executable's folder, then the one above it; for example
    // /opt/tork/bin/tork gives /opt/tork/runtime.
    const fs::path runtime = exe.parent_path().parent_path() / "runtime";
    if (fs::exists(runtime / "data")) return runtime;
    // Falling back to the current folder lets main say that it holds no shaders/basic.vs, rather
    // than fail here.
    return fs::current_path();
}

}  // namespace

// The order of the steps matters: options are parsed and checked, paths the user gave are made
// absolute while still in the start folder, the working directory moves to the data folder, the
// platform starts, then the windows, the App and the remote servers are built, the show runs, and
// teardown goes in reverse. Status 2 marks a command-line mistake, 1 a failure to start or a
// failed show.
int main(int argc, char** argv) {
    CLI::App cli{"tork: real-time visuals engine. Without options it runs the show."};
    bool windowed = false;
    bool verbose = false;
    int frames = 0;
    unsigned fixedStep = 0;
    std::string screenshot;
    std::string data;
    int startAt = 0;
    std::string record;
    double duration = 0;
    // Numbers are taken as text and checked below, so a wrong value gets a message that says
    // what the option expects.
    std::string framesText, fixedStepText, startAtText, durationText, unplugText;
    // -1 means not given; whole() below overwrites it only when --replug-inputs-at has text.
    int replugInputsAt = -1;
    // CLI11_PARSE below prints this string and returns from main when --version is given.
    cli.set_version_flag("--version", std::string("tork ") + TORK_VERSION,
                         "print the program's version and exit");
    cli.add_flag("--windowed", windowed, "stay in a window instead of switching to full screen");
    cli.add_option("--frames", framesText, "stop after N frames")->type_name("N");
    cli.add_option("--fixed-step", fixedStepText,
                   "advance the clock by MS per frame instead of real time (deterministic runs)")
        ->type_name("MS");
    cli.add_option("--screenshot", screenshot, "write the last frame's picture to FILE (PNG)");
    cli.add_option("--data", data, "folder holding data/, shaders/, presets/ and blow.job");
    cli.add_option("--start-at", startAtText,
                   "begin at show time MS (music and video sought to it)")
        ->type_name("MS");
    // The option object is kept so that --duration can require it.
    CLI::Option* recordOption = cli.add_option("--record", record,
                   "render off-screen with the fixed-step clock (25 fps unless --fixed-step "
                   "says otherwise) and write an MP4 of the show with its music to FILE");
    CLI::Option* durationOption =
        cli.add_option("--duration", durationText, "with --record: seconds of show to record")
            ->type_name("SECONDS");
    // CLI11 refuses --duration without --record while parsing, before any of main's own checks
    // run.
    durationOption->needs(recordOption);
    cli.add_flag("--verbose", verbose, "diagnostics on standard error");
    bool checkGl = false;
    cli.add_flag("--check-gl", checkGl, "check for a GL error after every layer; one ends the "
                 "show with an error (exit status 1)");
    std::string describeFolder;
    cli.add_option("--describe-effects", describeFolder,
                   "write every effect's default block as DIR/effect_<index>.prs and exit "
                   "(dump them with `prl dump` to start a layer set)");
    std::string playDemo;
    cli.add_option("--play-demo", playDemo,
                   "play a recorded performance (a demodata.prd file) in the performance mode, "
                   "with the music from its start")
        ->type_name("FILE");
    std::string keysFile;
    cli.add_option("--keys", keysFile,
                   "press the keys of FILE (lines \"<ms> <key>[+<key>...] [<hold ms>]\") at their "
                   "times as if typed, e.g. \"1500 ctrl+F2\"")
        ->type_name("FILE");
    bool perform = false;
    cli.add_flag("--perform", perform,
                 "the performance mode: the catalogue of effects, played from the keyboard");
    // -1 means no OSC server; 0 is a valid value asking for any free port, which is why the test
    // further down is oscPort >= 0.
    int oscPort = -1;
    std::string oscBind = "127.0.0.1";
    auto* oscOption =
        cli.add_option("--osc", oscPort,
                       "listen for OSC control messages on UDP port PORT (0: any free port, "
                       "said at start); see the README's address table")
            ->check(CLI::Range(0, 65535))
            ->type_name("PORT");
    // needs(oscOption) makes CLI11 refuse --osc-bind without --osc.
    cli.add_option("--osc-bind", oscBind,
                   "the address the OSC server listens on (default 127.0.0.1, this machine "
                   "only; 0.0.0.0 for every network the machine is on)")
        ->type_name("ADDR")
        ->needs(oscOption);
    // Same convention as oscPort: -1 means no web server, 0 any free port.
    int webPort = -1;
    std::string webBind = "127.0.0.1";
    auto* webOption =
        cli.add_option("--web", webPort,
                       "serve the control surface for a browser (phone, tablet) on TCP port PORT "
                       "(0: any free port); the address to open is said at start")
            ->check(CLI::Range(0, 65535))
            ->type_name("PORT");
    cli.add_option("--web-bind", webBind,
                   "the address the web control surface listens on (default 127.0.0.1); beyond "
                   "this machine every request needs the token in the address said at start")
        ->type_name("ADDR")
        ->needs(webOption);
    std::string audioIn, midiFile, traceSources, midiIn;
    bool listDevices = false;
    cli.add_option("--audio-in", audioIn,
                   "feed the audio analyser: a capture device (number or part of its name, "
                   "see --list-devices), an audio file played at show time, or \"music\" "
                   "for the show's own music");
    // The option object is kept so that --midi-file can exclude it: both feed MIDI input 0.
    auto* midiInOption = cli.add_option("--midi-in", midiIn,
                                        "open MIDI input 0 on a device (number or part of its "
                                        "name, see --list-devices)")
                             ->type_name("DEVICE");
    cli.add_option("--midi-file", midiFile,
                   "play a Standard MIDI File into MIDI input 0 at show time")
        ->excludes(midiInOption);
    // -1 means not given; the text goes through whole() after parsing like the other numbers.
    int unplugInputsAt = -1;
    cli.add_option("--unplug-inputs-at", unplugText,
                   "simulate a device fault: at show time MS the audio file and MIDI file "
                   "inputs go away as an unplugged device would")
        ->type_name("MS");
    std::string replugText;
    cli.add_option("--replug-inputs-at", replugText,
                   "with --unplug-inputs-at: from show time MS the unplugged inputs are back, "
                   "as a device plugged in again (found at the next check, every two seconds)")
        ->type_name("MS");
    cli.add_option("--trace-sources", traceSources,
                   "write every frame's show time, the 138 sources, the 32 band levels and the "
                   "tempo sources (beat, beatphase, barphase, bpm) to FILE (CSV)");
    std::string tempoSource;
    double bpm = 0;
    // Left empty when not given and passed on empty in app->options.tempoSource.
    cli.add_option("--tempo", tempoSource,
                   "where the tempo comes from: audio (beat tracking of --audio-in; the default "
                   "with it), midi (the MIDI clock of the open MIDI inputs), link (a Link "
                   "session on the local network) or tap (the tap key, Enter; the default)")
        ->check(CLI::IsMember({"audio", "midi", "link", "tap"}));
    // bpm stays 0 when not given; the Range check applies only to a value that was given.
    cli.add_option("--bpm", bpm,
                   "the tempo to start from, 20 to 300 (default 120); with --tempo link the "
                   "session is asked to take it")
        ->check(CLI::Range(20.0, 300.0));
    cli.add_flag("--list-devices", listDevices,
                 "list the audio capture devices, MIDI inputs and joysticks, and exit");
    std::string statsFile;
    cli.add_option("--stats", statsFile,
                   "write a line per minute of show time to FILE: resident memory, open files, "
                   "live GL objects and GL errors so far (for long runs)")
        ->type_name("FILE");
    // The own-show options are registered on the same parser before it runs; applyOwnShowOptions
    // acts on them later, after paths are made absolute.
    OwnShowOptions own;
    addOwnShowOptions(cli, own);
    std::string videoSource, streamUrl;
    cli.add_option("--video", videoSource,
                   "the live video: a video file, a camera (/dev/video0) or a stream FFmpeg "
                   "reads (udp://, srt://, rtsp://, http://...); the show's video when not given")
        ->type_name("FILE|DEVICE|URL");
    cli.add_option("--stream", streamUrl,
                   "send the picture and the music live while the engine runs: udp://HOST:PORT "
                   "or srt://HOST:PORT (H.264 and AAC in MPEG-TS), rtmp://SERVER/APP/KEY (FLV)")
        ->type_name("URL");
    // On a parse error, --help or --version this returns from main with CLI11's exit code.
    CLI11_PARSE(cli, argc, argv);
    {
        std::string error;
        int64_t v = 0;
        // Options not given are skipped, and once error is set no further option is checked, so
        // only the first bad one is reported. parseWholeNumber bounds the value to min..INT32_MAX,
        // which fits both the int and the unsigned targets, so the cast to out's type cannot wrap.
        auto whole = [&](const char* option, const std::string& text, int64_t min, auto& out) {
            if (text.empty() || !error.empty()) return;
            if (parseWholeNumber(option, text, min, INT32_MAX, v, error)) {
                out = static_cast<std::remove_reference_t<decltype(out)>>(v);
            }
        };
        whole("--frames", framesText, 0, frames);
        // fixedStep is unsigned; the lower bound 0 keeps a negative text from reaching it.
        whole("--fixed-step", fixedStepText, 0, fixedStep);
        whole("--start-at", startAtText, 0, startAt);
        whole("--unplug-inputs-at", unplugText, 0, unplugInputsAt);
        whole("--replug-inputs-at", replugText, 0, replugInputsAt);
        if (error.empty() && !durationText.empty()) {
            parsePositiveNumber("--duration", durationText, duration, error);
        }
        if (error.empty()) {
            // Files the run writes are checked before anything is drawn: a recording into a
            // folder would otherwise fail only at its end.
            const std::pair<const char*, const std::string*> outputs[] = {
                {"cannot record to ", &record},
                {"cannot write the screenshot ", &screenshot},
                {"cannot write the source trace ", &traceSources},
                {"cannot write the statistics ", &statsFile}};
            // Stops at the first unusable path; the message reads like "cannot record to FILE: "
            // followed by what outputPathProblem said.
            for (const auto& [what, path] : outputs) {
                if (path->empty()) continue;
                const std::string problem = outputPathProblem(*path);
                if (!problem.empty()) {
                    error = what + *path + ": " + problem;
                    break;
                }
            }
        }
        // Status 2: the command line itself was wrong, nothing has started yet.
        if (!error.empty()) {
            platform::sayLine(error);
            return 2;
        }
    }
    // A stream needs a scheme separator and a live format VideoRecorder knows for the URL; the
    // message shows publicSourceName(streamUrl) rather than the URL as typed.
    if (!streamUrl.empty() && (streamUrl.find("://") == std::string::npos ||
                               VideoRecorder::liveFormatFor(streamUrl) == nullptr)) {
        platform::say("--stream %s: give a udp://, srt://, rtmp:// or rtmps:// address",
                      publicSourceName(streamUrl).c_str());
        return 2;
    }
    // Listing devices needs no data folder or window, so it runs before any of them and exits with
    // its own status.
    if (listDevices) return App::listDevices();
    {
        // Files named on the command line are found from the folder the program was started
        // in, before it moves to the data folder.
        std::error_code fileError;
        // Only a value that contains a non-digit and names an existing regular file is made
        // absolute; "music", a device number like "2", a device name that is no file, and the
        // empty string (find_first_not_of finds nothing in it) stay as typed.
        if (audioIn != "music" && audioIn.find_first_not_of("0123456789") != std::string::npos &&
            std::filesystem::is_regular_file(audioIn, fileError)) {
            audioIn = std::filesystem::absolute(audioIn).string();
        }
        if (!midiFile.empty()) midiFile = std::filesystem::absolute(midiFile).string();
        if (!traceSources.empty()) traceSources = std::filesystem::absolute(traceSources).string();
        if (!statsFile.empty()) statsFile = std::filesystem::absolute(statsFile).string();
    }

    platform::setVerbose(verbose);
    KeyScript keyScript;
    if (!keysFile.empty()) {
        std::string error;
        // Read here, before the move to the data folder, so a relative --keys path is found from
        // the start folder.
        if (!loadKeyScript(keysFile, keyScript, error)) {
            platform::sayLine(error);
            return 2;
        }
    }
    // --record with --perform records the set live; a recorded performance played back
    // (--play-demo) is rendered off-screen like the show.
    const bool recordLive = perform && !record.empty() && playDemo.empty();
    if (!playDemo.empty()) {
        playDemo = std::filesystem::absolute(playDemo).string();
        perform = true;
    }
    // Checked after --play-demo has set perform, so --keys with --play-demo alone is accepted.
    if (!keysFile.empty() && !perform) {
        platform::say("--keys plays its keys into the performance mode: add --perform");
        return 2;
    }

    // Ctrl+C ends the show like Escape; a recording keeps what it has (see App).
    platform::catchInterrupts();
    // Paths the user gives are taken from the folder the command was run in, before the data
    // folder becomes the working directory.
    if (!screenshot.empty()) screenshot = std::filesystem::absolute(screenshot).string();
    if (!describeFolder.empty()) {
        describeFolder = std::filesystem::absolute(describeFolder).string();
    }
    // Only a source VideoConfig takes for a file is made absolute; cameras and URLs are left as
    // typed.
    if (!videoSource.empty() &&
        VideoConfig::forSource(videoSource).inputDevice == VideoConfig::kFile) {
        videoSource = std::filesystem::absolute(videoSource).string();
    }
    if (recordLive) {
        record = std::filesystem::absolute(record).string();
    } else if (!record.empty()) {
        // A recording is made off-screen at a fixed frame rate, whatever the display.
        record = std::filesystem::absolute(record).string();
        windowed = true;
        // 40 ms a frame is the 25 frames a second the --record help promises; a given --fixed-step
        // wins.
        if (fixedStep == 0) fixedStep = 40;
        // --frames wins over --duration; for a live recording this branch is not taken, so there
        // --duration sets no frame count.
        if (duration > 0 && frames == 0) frames = App::framesForDuration(duration, fixedStep);
        platform::useOffscreen();
    }
    {
        // The performer's music, pictures and user folder, checked before anything opens.
        std::error_code fileError;
        // The block above made only existing regular files absolute, so an absolute regular file
        // here means --audio-in named a file rather than a device or "music".
        const bool audioInIsFile = std::filesystem::path(audioIn).is_absolute() &&
                                   std::filesystem::is_regular_file(audioIn, fileError);
        // The last argument is true for a recording with no frame limit, that is neither --frames
        // nor, off-screen, --duration.
        const int status = applyOwnShowOptions(own, audioInIsFile ? audioIn : std::string(),
                                               perform, !record.empty() && frames == 0);
        if (status != 0) return status;
    }
    // Every path the user gave is absolute by now, so the move into the data folder leaves them
    // valid.
    const std::filesystem::path folder = dataFolder(data, argv[0]);
    std::error_code ec;
    // The error_code overload reports a missing or unusable folder through ec instead of throwing.
    std::filesystem::current_path(folder, ec);
    if (ec) {
        platform::say("cannot use data folder %s: %s", folder.c_str(), ec.message().c_str());
        return 1;
    }
    // Every run reads the shaders first: a folder without them is no runtime folder (a wrong
    // --data), said in one line rather than as a cascade of missing files.
    if (!std::filesystem::is_regular_file(kRuntimeMarker, ec)) {
        platform::say("cannot use data folder %s: it holds no %s (not a runtime folder)",
                      folder.c_str(), kRuntimeMarker);
        return 1;
    }
    platform::log("data folder: %s", folder.c_str());
    // The fixed step and, below, the off-screen choice for --describe-effects are both set before
    // platform::init.
    if (fixedStep > 0) platform::useFixedStep(fixedStep);
    if (!describeFolder.empty()) {
        windowed = true;
        platform::useOffscreen();
    }
    if (!platform::init()) return 1;
    // A recording, a screenshot, a frame limit or --describe-effects each give the run an end or
    // an output, so only a run with none of them is refused without a display.
    if (!platform::hasDisplay() && record.empty() && screenshot.empty() && frames == 0 &&
        describeFolder.empty()) {
        // Nothing would ever be seen, and nothing would end the show.
        platform::say(
            "no display: nothing can be seen; record the show with --record FILE.mp4 "
            "(or give --screenshot FILE or --frames N)");
        platform::shutdown();
        return 1;
    }

    // theGlHost is pointed at the render window here and set back to null after the window is
    // deleted at the end of main.
    hostWindow = new HostWindow();
    theRenderWindow = new RenderWindow();
    theGlHost = theRenderWindow;
    // The options are filled in before app->init, which comes after the windows exist.
    app = new App();
    app->options.playDemoPath = playDemo;
    app->options.keyScript = std::move(keyScript);
    app->options.maxFrames = frames;
    app->options.screenshotPath = screenshot;
    app->options.startAtMs = startAt;
    app->options.recordPath = record;
    app->options.checkGl = checkGl;
    app->options.perform = perform;
    app->options.audioIn = audioIn;
    app->options.midiIn = midiIn;
    app->options.midiFile = midiFile;
    app->options.traceSourcesPath = traceSources;
    app->options.unplugInputsAtMs = unplugInputsAt;
    app->options.replugInputsAtMs = replugInputsAt;
    app->options.statsPath = statsFile;
    app->options.musicPath = own.music;
    app->options.tempoSource = tempoSource;
    app->options.bpm = bpm;
    app->options.videoSource = videoSource;
    app->options.streamUrl = streamUrl;
    app->options.recordLive = recordLive;

    hostWindow->create();
    if (!theRenderWindow->create(hostWindow, 800, 600, windowed ? 0 : 1)) {
        platform::say("cannot create the render window");
        return 1;
    }
    // Linked only after the render window was created successfully.
    hostWindow->renderWindow = theRenderWindow;
    buildRasterFont();
    // The performer's control window: only in the performance mode, and only where there is a
    // display to show it on (not off-screen, not while recording or describing effects).
    std::string controlWhere = !record.empty() && !recordLive ? "recording off-screen"
                               : !platform::hasDisplay()         ? "no display"
                                                                 : "it could not be opened";
    // controlWhere already holds the reason no control window will exist; it is replaced with the
    // window's placement once one opens. The first two reasons mirror this test, so when the test
    // passes but create fails, "it could not be opened" is the reason left.
    if (perform && describeFolder.empty() && (record.empty() || recordLive) &&
        platform::hasDisplay()) {
        controlWindow = new ControlWindow(theRenderWindow);
        {
            std::string midiError;
            // Counted before create, so the window knows the MIDI device count from its first
            // frame; an error text from deviceNames is not used here.
            controlWindow->midiDeviceCount =
                static_cast<int>(MidiInput::deviceNames(midiError).size());
        }
        if (controlWindow->create(800, 600)) {
            // Every line said from now on shows in its status strip too.
            controlWindow->listenToMessages();
            controlWindow->startThread();
            const ControlPlacement& at = controlWindow->placement;
            controlWhere =
                at.where + ", at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
        } else {
            platform::say("cannot open the control window");
            delete controlWindow;
            controlWindow = nullptr;
        }
    }
    // The performance mode tells the terminal where things are, on standard output (standard
    // error stays for what goes wrong); the show keeps its silence.
    if (perform && describeFolder.empty()) {
        // Printed with the control window's outcome known, and before app->init.
        for (const std::string& line :
             startupLines(perform, controlWindow != nullptr, controlWhere, layoutKeyNamer())) {
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    // controlWindow may be null here: no performance mode, no display, or a window that failed to
    // open.
    app->init(hostWindow, theRenderWindow, controlWindow);
    // Describing effects writes the files and ends without running the show: status 0 when
    // written, 1 otherwise.
    if (!describeFolder.empty()) {
        std::filesystem::create_directories(describeFolder, ec);
        const bool written = app->writeEffectDefaults(describeFolder);
        app->shutdown();
        return written ? 0 : 1;
    }
    // Created after app->init and before app->run; if either server fails to start, the App is
    // shut down and main returns 1, startOsc and startWeb having said why.
    if (oscPort >= 0 || webPort >= 0) {
        // The remote control, before the first frame so its queue takes messages from the start.
        app->remote = std::make_unique<RemoteControl>(*app);
        if ((oscPort >= 0 && !app->remote->startOsc(oscBind, oscPort)) ||
            (webPort >= 0 && !app->remote->startWeb(webBind, webPort))) {
            app->shutdown();
            return 1;
        }
    }
    // Returns when the show ends: Escape, Ctrl+C, a frame limit or a failure.
    app->run();
    // The overlay thread draws from the App's textures: it stops before they go.
    if (controlWindow != nullptr) controlWindow->stopThread();
    // The windows are still alive here: the control window is deleted after the shutdown, the
    // render and host windows after that.
    app->shutdown();
    delete controlWindow;
    controlWindow = nullptr;

    // Read before the render window is deleted, since errorReported is one of its members.
    const bool failed = theRenderWindow->errorReported || app->failed;
    delete theRenderWindow;
    theRenderWindow = nullptr;
    // theRenderWindow is null at this point, so theGlHost goes back to null as well.
    theGlHost = theRenderWindow;
    delete hostWindow;
    platform::shutdown();
    return failed ? 1 : 0;
}
