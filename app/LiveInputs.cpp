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
            if (!feeds.audioFileOpen) std::fprintf(stderr, "audio input: %s\n", error.c_str());
        } else {
            std::string error;
            if (!audio->openCapture(in, error)) {
                if (!isDeviceNumber(in) && looksLikePath(in)) {
                    error = "no audio file or capture device \"" + in + "\"";
                }
                std::fprintf(stderr, "audio input: %s\n", error.c_str());
            }
        }
    }

    if (!options.midiFile.empty()) {
        std::string error;
        feeds.midiFileLoaded = feeds.midiFile.load(options.midiFile, error);
        if (feeds.midiFileLoaded) {
            midi[0]->attachStandIn(std::filesystem::path(options.midiFile).filename().string());
        } else {
            std::fprintf(stderr, "MIDI input: %s\n", error.c_str());
        }
    } else if (options.midiIn >= 0) {
        midi[0]->open(options.midiIn);
        if (!midi[0]->isOpen()) {
            std::fprintf(stderr, "MIDI input: %s\n", midi[0]->lastError.c_str());
        }
    }

    if (!options.traceSourcesPath.empty()) {
        feeds.trace = std::fopen(options.traceSourcesPath.c_str(), "w");
        if (feeds.trace == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", options.traceSourcesPath.c_str());
        } else {
            // The design's sources and the bands first, the tempo sources after them, so the
            // columns of earlier traces stay where they were.
            std::fputs("show_ms", feeds.trace);
            for (int i = 0; i < kBaseSourceCount; ++i) {
                std::fprintf(feeds.trace, ",%s", ModSourceTable::sourceName(i).c_str());
            }
            for (int j = 0; j < 32; ++j) std::fprintf(feeds.trace, ",band%d", j);
            for (int i = kBaseSourceCount; i < kSourceCount; ++i) {
                std::fprintf(feeds.trace, ",%s", ModSourceTable::sourceName(i).c_str());
            }
            std::fputc('\n', feeds.trace);
            std::fflush(feeds.trace);
        }
    }
}

void App::stepLiveInputs(int32_t t) {
    if (audio != nullptr && audio->captureLost()) {
        // Silent from now on, as without a device; the show goes on.
        std::fprintf(stderr, "audio input: the capture device stopped delivering\n");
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
        std::fprintf(stderr, "audio input: %s lost; the input is silent from now on\n",
                     feeds.audioFileName.c_str());
        feeds.audioFileOpen = false;
        if (audio != nullptr) audio->silence();
    }
    if (feeds.midiFileLoaded) feeds.midiFile.playUntil(t, 0);
    if (feeds.midiFileLoaded && feeds.midiFile.lost()) {
        feeds.midiFileLoaded = false;
        if (midi[0] != nullptr) {
            midi[0]->markLost();
            std::fprintf(stderr, "MIDI input: %s; its notes are released\n",
                         midi[0]->lastError.c_str());
        }
    }
    // A MIDI device is looked for among the system's inputs every two seconds of show time.
    if (t - feeds.lastDeviceCheckMs < 2000) return;
    feeds.lastDeviceCheckMs = t;
    for (MidiInput* input : midi) {
        if (input == nullptr || !input->isOpen() || input->deviceStillThere()) continue;
        input->markLost();
        std::fprintf(stderr, "MIDI input: %s; its notes are released\n", input->lastError.c_str());
    }
}

void App::traceSources(int32_t t) {
    if (!liveFeeds || liveFeeds->trace == nullptr) return;
    std::FILE* f = liveFeeds->trace;
    std::fprintf(f, "%d", t);
    for (int i = 0; i < kBaseSourceCount; ++i) std::fprintf(f, ",%.9g", sources.values[i]);
    for (int j = 0; j < 32; ++j)
        std::fprintf(f, ",%.9g", audio != nullptr ? audio->bands[j].load() : 0.0f);
    for (int i = kBaseSourceCount; i < kSourceCount; ++i) {
        std::fprintf(f, ",%.9g", sources.values[i]);
    }
    std::fputc('\n', f);
    // The App is never destroyed: every line reaches the file as it is written.
    std::fflush(f);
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
