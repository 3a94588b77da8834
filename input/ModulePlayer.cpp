// ModulePlayer on libopenmpt (its C interface, which reports failures by return value) and the
// platform audio output. The audio thread renders in short chunks so that every row the song
// passes is seen for the sync command.
#include "input/ModulePlayer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "input/MusicPlayer.h"
#include "platform/Clock.h"

namespace {

// Short enough that no row is skipped: the fastest row (speed 1, tempo 255) lasts 432 frames.
constexpr int kRenderChunk = 256;

bool readWholeFile(const std::string& path, std::vector<char>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The effect letter and parameter of one pattern cell as the module's own tracker shows them.
std::string cellText(openmpt_module* module, int pattern, int row, int channel, int command) {
    const char* text =
        openmpt_module_format_pattern_row_channel_command(module, pattern, row, channel, command);
    if (text == nullptr) return std::string();
    std::string result(text);
    openmpt_free_string(text);
    return result;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

ModulePlayer::ModulePlayer() {
    // The decoder library is linked, not loaded at run time: what is left to check is that the
    // library present is at least the version this player was built against.
    if ((openmpt_get_library_version() >> 16) <
        ((OPENMPT_API_VERSION_MAJOR << 8) | OPENMPT_API_VERSION_MINOR)) {
        reportMediaError("Bass versin 1.6 was not loaded");
    }
    deviceReady = output.init([this](int16_t* out, int frames) { render(out, frames); });
    if (!deviceReady) reportMediaError("Can't initialize device");
}

ModulePlayer::~ModulePlayer() {
    output.close();
    if (music != nullptr) openmpt_module_destroy(music);
}

bool ModulePlayer::load(const std::string& path) {
    output.stop();
    std::lock_guard<std::mutex> guard(lock);
    if (music != nullptr) {
        openmpt_module_destroy(music);
        music = nullptr;
    }
    framesPlayed = 0;
    std::vector<char> bytes;
    if (readWholeFile(path, bytes) && !bytes.empty()) {
        music = openmpt_module_create_from_memory2(
            bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
            nullptr, nullptr, nullptr, nullptr);
    }
    if (music == nullptr) {
        reportMediaError("Can't load the module");
        return false;
    }
    // Play the song once; the end is reported through onSync2.
    openmpt_module_set_repeat_count(music, 0);
    return true;
}

void ModulePlayer::play() {
    output.stop();
    {
        std::lock_guard<std::mutex> guard(lock);
        if (music == nullptr) return;
        openmpt_module_set_position_order_row(music, 0, 0);
        framesPlayed = 0;
        lastOrder = -1;
        lastRow = -1;
        ended = false;
    }
    setVolume(100);
    output.start();
}

void ModulePlayer::fadeStop() {
    for (int v = 100; v >= 0; v -= 5) {
        setVolume(v);
        platform::sleepMs(1);
    }
    stop();
}

void ModulePlayer::stop() {
    output.stop();
}

void ModulePlayer::onSync3(SyncProc proc) {
    std::lock_guard<std::mutex> guard(lock);
    sync3 = std::move(proc);
}

void ModulePlayer::onSync2(SyncProc proc) {
    std::lock_guard<std::mutex> guard(lock);
    sync2 = std::move(proc);
}

void ModulePlayer::seek(int64_t ms) {
    const int64_t bytes = seekBytes(std::max<int64_t>(ms, 0));
    std::lock_guard<std::mutex> guard(lock);
    if (music == nullptr) return;
    openmpt_module_set_position_seconds(music, double(bytes) / (44100.0 * 4.0));
    framesPlayed = bytes / 4;
    ended = false;
    // The row the seek lands on counts as reached: its sync fires when it plays.
    lastOrder = -1;
    lastRow = -1;
}

void ModulePlayer::setVolume(int percent) {
    output.setVolume(float(percent) / 100.0f);
    if (volumeObserver) volumeObserver(percent);
}

int ModulePlayer::syncCommandOfRow(int pattern, int row) const {
    const int channels = openmpt_module_get_num_channels(music);
    for (int c = 0; c < channels; ++c) {
        const std::string effect = cellText(music, pattern, row, c, OPENMPT_MODULE_COMMAND_EFFECT);
        const std::string param =
            cellText(music, pattern, row, c, OPENMPT_MODULE_COMMAND_PARAMETER);
        if (effect.size() != 1 || param.size() != 2) continue;
        const int high = hexDigit(param[0]);
        const int low = hexDigit(param[1]);
        if (low < 0) continue;
        if ((effect[0] == 'E' && high == 8) || (effect[0] == 'S' && high == 2)) return low;
    }
    return -1;
}

void ModulePlayer::render(int16_t* out, int frames) {
    // Syncs are collected under the lock and called after it, so a sync may call back in.
    std::vector<uint32_t> syncValues;
    bool reachedEnd = false;
    SyncProc proc3;
    SyncProc proc2;
    int done = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        proc3 = sync3;
        proc2 = sync2;
        while (done < frames && music != nullptr && !ended) {
            const int want = std::min(kRenderChunk, frames - done);
            // The row about to be played: a new one is checked for the sync command.
            const int order = openmpt_module_get_current_order(music);
            const int row = openmpt_module_get_current_row(music);
            if (order != lastOrder || row != lastRow) {
                lastOrder = order;
                lastRow = row;
                const int value = syncCommandOfRow(openmpt_module_get_current_pattern(music), row);
                if (value >= 0) syncValues.push_back(uint32_t(value));
            }
            const size_t got = openmpt_module_read_interleaved_stereo(music, 44100, size_t(want),
                                                                      out + 2 * size_t(done));
            done += int(got);
            framesPlayed += int64_t(got);
            if (got == 0) {
                ended = true;
                reachedEnd = true;
            }
        }
    }
    std::memset(out + 2 * size_t(done), 0, size_t(frames - done) * 2 * sizeof(int16_t));
    if (proc3) {
        for (uint32_t v : syncValues) proc3(v);
    }
    if (reachedEnd && proc2) proc2(0);
}
