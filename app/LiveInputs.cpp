// The live inputs' part of the App (main thread): opening the capture stream, MIDI device and
// stand-ins the command line asks for, feeding the stand-ins at show time each frame, tracing
// the modulation sources, and listing the devices.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "input/AudioAnalyzer.h"
#include "input/AudioFileFeed.h"
#include "input/MidiFile.h"
#include "input/MidiInput.h"
#include "platform/JoystickDevice.h"
#include "platform/Messages.h"

// What the live-input options opened.
struct LiveInputFeeds {
    AudioFileFeed audioFile;
    bool audioFileOpen = false;
    std::string audioFileName;  // as the loss message names it
    MidiFilePlayer midiFile;
    bool midiFileLoaded = false;
    bool unplugged = false;         // the simulated unplugging has happened
    int32_t lastDeviceCheckMs = 0;  // show time of the last look for the MIDI devices
    std::FILE* trace = nullptr;

    ~LiveInputFeeds() {
        if (trace != nullptr) std::fclose(trace);
    }
};

namespace {
constexpr const char* kShowMusic = "data/duvedodaro.mp3";

bool isDeviceNumber(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool looksLikePath(const std::string& s) {
    return s.find('/') != std::string::npos || s.find('\\') != std::string::npos ||
           std::filesystem::path(s).has_extension();
}
}  // namespace

void App::openLiveInputs() {
    liveFeeds = std::make_shared<LiveInputFeeds>();
    LiveInputFeeds& feeds = *liveFeeds;

    const std::string& in = options.audioIn;
    if (!in.empty()) {
        std::error_code ec;
        const bool music = in == "music";
        if (music || (!isDeviceNumber(in) && std::filesystem::is_regular_file(in, ec))) {
            std::string error;
            feeds.audioFileOpen = feeds.audioFile.open(music ? kShowMusic : in, error);
            feeds.audioFileName = std::filesystem::path(music ? kShowMusic : in).filename().string();
            if (!feeds.audioFileOpen) platform::say("audio input: %s", error.c_str());
        } else {
            std::string error;
            if (!audio->openCapture(in, error)) {
                if (!isDeviceNumber(in) && looksLikePath(in)) {
                    error = "no audio file or capture device \"" + in + "\"";
                }
                platform::say("audio input: %s", error.c_str());
            }
        }
    }

    if (!options.midiFile.empty()) {
        std::string error;
        feeds.midiFileLoaded = feeds.midiFile.load(options.midiFile, error);
        if (feeds.midiFileLoaded) {
            midi[0]->attachStandIn(std::filesystem::path(options.midiFile).filename().string());
        } else {
            platform::say("MIDI input: %s", error.c_str());
        }
    } else if (options.midiIn >= 0) {
        midi[0]->open(options.midiIn);
        if (!midi[0]->isOpen()) {
            platform::say("MIDI input: %s", midi[0]->lastError.c_str());
        }
    }

    if (!options.traceSourcesPath.empty()) {
        feeds.trace = std::fopen(options.traceSourcesPath.c_str(), "w");
        if (feeds.trace == nullptr) {
            platform::say("cannot write %s", options.traceSourcesPath.c_str());
        } else {
            std::fputs("show_ms", feeds.trace);
            for (int i = 0; i < kSourceCount; ++i) {
                std::fprintf(feeds.trace, ",%s", ModSourceTable::sourceName(i).c_str());
            }
            for (int j = 0; j < 32; ++j) std::fprintf(feeds.trace, ",band%d", j);
            std::fputc('\n', feeds.trace);
            std::fflush(feeds.trace);
        }
    }
}

void App::stepLiveInputs(int32_t t) {
    if (audio != nullptr && audio->captureLost()) {
        // Silent from now on, as without a device; the show goes on.
        platform::say("audio input: the capture device stopped delivering");
        audio->closeCapture();
        audio->silence();
    }
    if (!liveFeeds) return;
    LiveInputFeeds& feeds = *liveFeeds;
    if (options.unplugInputsAtMs >= 0 && t >= options.unplugInputsAtMs && !feeds.unplugged) {
        // The simulated fault: each stand-in goes away as its device would.
        feeds.unplugged = true;
        if (feeds.audioFileOpen) feeds.audioFile.unplug();
        if (feeds.midiFileLoaded) feeds.midiFile.unplug();
    }
    if (feeds.audioFileOpen && audio != nullptr) feeds.audioFile.feedUntil(t, *audio);
    if (feeds.audioFileOpen && feeds.audioFile.lost()) {
        platform::say("audio input: %s lost; the input is silent from now on",
                      feeds.audioFileName.c_str());
        feeds.audioFileOpen = false;
        if (audio != nullptr) audio->silence();
    }
    if (feeds.midiFileLoaded) feeds.midiFile.playUntil(t, 0);
    if (feeds.midiFileLoaded && feeds.midiFile.lost()) {
        feeds.midiFileLoaded = false;
        if (midi[0] != nullptr) {
            midi[0]->markLost();
            platform::say("MIDI input: %s; its notes are released", midi[0]->lastError.c_str());
        }
    }
    // A MIDI device is looked for among the system's inputs every two seconds of show time.
    if (t - feeds.lastDeviceCheckMs < 2000) return;
    feeds.lastDeviceCheckMs = t;
    for (MidiInput* input : midi) {
        if (input == nullptr || !input->isOpen() || input->deviceStillThere()) continue;
        input->markLost();
        platform::say("MIDI input: %s; its notes are released", input->lastError.c_str());
    }
}

void App::traceSources(int32_t t) {
    if (!liveFeeds || liveFeeds->trace == nullptr) return;
    std::FILE* f = liveFeeds->trace;
    std::fprintf(f, "%d", t);
    for (int i = 0; i < kSourceCount; ++i) std::fprintf(f, ",%.9g", sources.values[i]);
    for (int j = 0; j < 32; ++j)
        std::fprintf(f, ",%.9g", audio != nullptr ? audio->bands[j].load() : 0.0f);
    std::fputc('\n', f);
    // The App is never destroyed: every line reaches the file as it is written.
    std::fflush(f);
}

std::string App::audioInputName() const {
    if (liveFeeds && liveFeeds->audioFileOpen) return liveFeeds->audioFileName;
    if (audio != nullptr && audio->capturing()) return "capture " + options.audioIn;
    return "";
}

int App::listDevices() {
    std::printf("audio capture devices (--audio-in N):\n");
    const std::vector<CaptureDevice> capture = AudioAnalyzer::captureDevices();
    if (capture.empty()) std::printf("  none\n");
    for (const CaptureDevice& d : capture) std::printf("  %d: %s\n", d.number, d.name.c_str());

    std::printf("MIDI inputs (--midi-in N):\n");
    std::string error;
    const std::vector<std::string> midiNames = MidiInput::deviceNames(error);
    if (midiNames.empty()) {
        std::printf("  none%s%s\n", error.empty() ? "" : ": ", error.c_str());
    }
    for (size_t i = 0; i < midiNames.size(); ++i) {
        std::printf("  %zu: %s\n", i, midiNames[i].c_str());
    }

    std::printf("joysticks (the first is used):\n");
    const std::vector<std::string> sticks = platform::joystickNames();
    if (sticks.empty()) std::printf("  none\n");
    for (size_t i = 0; i < sticks.size(); ++i) std::printf("  %zu: %s\n", i, sticks[i].c_str());
    return 0;
}
