// The live inputs' part of the App (main thread): opening the capture stream, MIDI device and
// stand-ins the command line asks for, feeding the stand-ins at show time each frame, tracing
// the modulation sources, and listing the devices.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "app/window/RenderWindow.h"
#include "input/AudioAnalyzer.h"
#include "input/AudioFileFeed.h"
#include "input/DeviceNames.h"
#include "input/MidiFile.h"
#include "input/MidiInput.h"
#include "platform/JoystickDevice.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

// What the live-input options opened.
struct LiveInputFeeds {
    AudioFileFeed audioFile;
    bool audioFileOpen = false;
    std::string audioFileName;  // as the loss message names it
    MidiFilePlayer midiFile;
    bool midiFileLoaded = false;
    bool unplugged = false;         // the simulated unplugging has happened
    bool audioFileLost = false;     // the audio file went away (and may come back)
    std::string midiFileName;       // the MIDI file as its input names it
    bool midiFileLost = false;      // the MIDI file went away (and may come back)
    std::string lostCapture;        // the capture device that went away, to be reopened
    int32_t lastDeviceCheckMs = 0;  // show time of the last look for the devices
    std::FILE* trace = nullptr;

    ~LiveInputFeeds() {
        if (trace != nullptr) std::fclose(trace);
    }
};

namespace {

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
            // "music" is the music the run plays: the show's song or the performer's file.
            const std::string file = music ? musicFile() : in;
            if (file.empty()) error = "--audio-in music: there is no music (--music none)";
            feeds.audioFileOpen = !file.empty() && feeds.audioFile.open(file, error);
            feeds.audioFileName = std::filesystem::path(file).filename().string();
            if (!feeds.audioFileOpen) platform::say("audio input: %s", error.c_str());
        } else {
            std::string error;
            if (!audio->openCapture(in, error)) {
                if (!isDeviceNumber(in) && looksLikePath(in)) {
                    error = "no audio file or capture device \"" + in + "\"";
                }
                platform::say("audio input: %s", error.c_str());
            } else {
                platform::log("audio input: \"%s\" at %d Hz, %.1f ms input latency",
                              audio->captureName.c_str(), audio->captureFeedRate(),
                              audio->captureLatencyMs);
            }
        }
    }

    if (!options.midiFile.empty()) {
        std::string error;
        feeds.midiFileLoaded = feeds.midiFile.load(options.midiFile, error);
        if (feeds.midiFileLoaded) {
            feeds.midiFileName = std::filesystem::path(options.midiFile).filename().string();
            midi[0]->attachStandIn(feeds.midiFileName);
        } else {
            platform::say("MIDI input: %s", error.c_str());
        }
    } else if (!options.midiIn.empty()) {
        midi[0]->openNamed(options.midiIn);
        if (!midi[0]->isOpen()) platform::say("MIDI input: %s", midi[0]->lastError.c_str());
    }

    if (!options.traceSourcesPath.empty()) {
        feeds.trace = std::fopen(options.traceSourcesPath.c_str(), "w");
        if (feeds.trace == nullptr) {
            // The trace was asked for: a run without it would exit as if it had been written.
            fail("cannot write " + options.traceSourcesPath + ": " + std::strerror(errno));
            window->quitRequested = 1;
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
    if (!liveFeeds) liveFeeds = std::make_shared<LiveInputFeeds>();
    LiveInputFeeds& feeds = *liveFeeds;
    if (audio != nullptr && audio->captureLost()) {
        // Silent until the device is back; the show goes on.
        feeds.lostCapture = audio->captureName;
        platform::say(
            "audio input: \"%s\" stopped delivering; the input is silent until it "
            "is back",
            feeds.lostCapture.c_str());
        audio->closeCapture();
        audio->silence();
    }
    if (options.unplugInputsAtMs >= 0 && t >= options.unplugInputsAtMs && !feeds.unplugged) {
        // The simulated fault: each stand-in goes away as its device would.
        feeds.unplugged = true;
        if (feeds.audioFileOpen) feeds.audioFile.unplug();
        if (feeds.midiFileLoaded) feeds.midiFile.unplug();
    }
    if (feeds.audioFileOpen && audio != nullptr) feeds.audioFile.feedUntil(t, *audio);
    if (feeds.audioFileOpen && feeds.audioFile.lost()) {
        platform::say("audio input: %s lost; the input is silent until it is back",
                      feeds.audioFileName.c_str());
        feeds.audioFileOpen = false;
        feeds.audioFileLost = true;
        if (audio != nullptr) audio->silence();
    }
    if (feeds.midiFileLoaded) feeds.midiFile.playUntil(t, 0);
    if (feeds.midiFileLoaded && feeds.midiFile.lost()) {
        feeds.midiFileLoaded = false;
        feeds.midiFileLost = true;
        if (midi[0] != nullptr) {
            midi[0]->markLost();
            platform::say("MIDI input: %s; its notes are released", midi[0]->lastError.c_str());
        }
    }
    // The devices are looked for every two seconds of show time: one that went away is
    // closed, one that went away and is back is opened again, with one line each way.
    if (t - feeds.lastDeviceCheckMs < 2000) return;
    feeds.lastDeviceCheckMs = t;
    const bool standInsBack = options.replugInputsAtMs >= 0 && t >= options.replugInputsAtMs;
    if (feeds.audioFileLost && standInsBack) {
        feeds.audioFileLost = false;
        feeds.audioFileOpen = true;
        feeds.audioFile.replug();
        platform::say("audio input: %s is back", feeds.audioFileName.c_str());
    }
    if (feeds.midiFileLost && standInsBack && midi[0] != nullptr) {
        feeds.midiFileLost = false;
        feeds.midiFileLoaded = true;
        feeds.midiFile.replug(t);
        midi[0]->attachStandIn(feeds.midiFileName);
        platform::say("MIDI input: \"%s\" is back", feeds.midiFileName.c_str());
    }
    if (!feeds.lostCapture.empty() && audio != nullptr && audio->reopenCapture(feeds.lostCapture)) {
        platform::say("audio input: \"%s\" is back", feeds.lostCapture.c_str());
        feeds.lostCapture.clear();
    }
    for (MidiInput* input : midi) {
        if (input == nullptr) continue;
        if (input->isOpen() && !input->deviceStillThere()) {
            input->markLost();
            platform::say("MIDI input: %s; its notes are released", input->lastError.c_str());
        } else if (!input->isOpen() && input->reopenIfBack()) {
            platform::say("MIDI input: \"%s\" is back", input->deviceName.c_str());
        }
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
