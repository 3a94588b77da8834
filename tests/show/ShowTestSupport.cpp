// Helpers of the show tests (see ShowTestSupport.h).
#include "tests/show/ShowTestSupport.h"

#include <png.h>
#include <sys/wait.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string kRuntime = TORK_RUNTIME_DIR;
constexpr int kShowEffects = 16;  // effect indices 0..15 of the show's registry
constexpr int kSlots = 20;
// Each of the 20 slot records in a layer's block takes this many bytes. readLayerSet reads only
// the first nine of them: the pool1 byte, then two little-endian int32s.
constexpr int kSlotRecordSize = 48;

// Assembles four bytes in little-endian order, widening each to uint32_t before shifting so that
// no shift lands in the sign bit of an int. For example, FF FF FF FF gives -1.
int32_t readI32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::string leftLayerSetPath(int set, int preset) {
    return kRuntime + "/presets/brisko/left/bank0/set" + std::to_string(set) + "/preset_" +
           std::to_string(preset) + ".prl";
}

std::string rightStartSetPath() {
    return kRuntime + "/presets/brisko/right/bank0/set0/preset_0.prl";
}

// Samples showTimeline at every millisecond from 0 to untilMs - 1. Each distinct pick is kept
// once, in order of first appearance, using ShowPick's equality.
std::vector<ShowPick> timelinePicks(int untilMs) {
    std::vector<ShowPick> picks;
    for (int t = 0; t < untilMs; ++t) {
        const ShowPick pick = showTimeline(t);
        if (std::find(picks.begin(), picks.end(), pick) == picks.end()) picks.push_back(pick);
    }
    return picks;
}

// Expects exactly four layers. Each layer is a 5-byte header (an int32 effect index, then a mute
// byte), followed by 20 slot records unless the index is -1. For example, layers with effects -1,
// 3, -1, -1 need 4*5 + 20*48 = 980 bytes. Any short, out-of-range or overlong file returns an
// empty vector with error set.
std::vector<LayerRecord> readLayerSet(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "missing";
        return {};
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    std::vector<LayerRecord> layers;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (at + 5 > bytes.size()) {
            error = "ends inside layer " + std::to_string(i);
            return {};
        }
        LayerRecord layer;
        layer.effectIndex = readI32(&bytes[at]);
        layer.mute = bytes[at + 4];
        at += 5;
        // -1 is handled before the range check because it falls outside 0..15 but marks a layer
        // with no block.
        if (layer.effectIndex == -1) {
            layers.push_back(layer);
            continue;
        }
        if (layer.effectIndex < 0 || layer.effectIndex >= kShowEffects) {
            error =
                "layer " + std::to_string(i) + " names effect " + std::to_string(layer.effectIndex);
            return {};
        }
        if (at + kSlots * kSlotRecordSize > bytes.size()) {
            error = "ends inside the block of layer " + std::to_string(i);
            return {};
        }
        for (int k = 0; k < kSlots; ++k) {
            const unsigned char* slot = &bytes[at + k * kSlotRecordSize];
            layer.pool1.push_back(slot[0]);
            layer.choice.push_back(readI32(slot + 1));
            layer.ctr.push_back(readI32(slot + 5));
        }
        at += kSlots * kSlotRecordSize;
        layers.push_back(layer);
    }
    // Trailing bytes are refused too, so a file whose layout does not match is caught even when
    // the four layers parse.
    if (at != bytes.size()) {
        error = std::to_string(bytes.size() - at) + " bytes after the fourth layer";
        return {};
    }
    return layers;
}

// Whatever an earlier run left in the folder is removed first. Tests that pass the same name
// share, and wipe, the same folder.
std::string scratchFolder(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "tork-show-tests" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

int runShow(const std::string& arguments) {
    // The test launcher sets the drivers; a run started by hand gets them here.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string command = std::string("'") + TORK_EXECUTABLE + "' --data '" + kRuntime +
                                "' --windowed " + arguments + " > /dev/null 2>&1";
    // Returns the exit status, or -1 when system fails or the program did not exit normally, for
    // example when a signal killed it.
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int runTork(const std::string& arguments, std::string& output, const std::string& workDir,
            int interruptAfterSeconds) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string command;
    // Running in workDir makes relative paths in the arguments resolve from there, which the
    // describe test checks.
    if (!workDir.empty()) command = "cd '" + workDir + "' && ";
    // With an interrupt time, timeout sends SIGINT after that many seconds and --preserve-status
    // passes on tork's own exit status. -k 600 then kills tork if it is still running 600 s later.
    // Without one, the run is killed after 600 s.
    command += interruptAfterSeconds > 0
                   ? "timeout --preserve-status -s INT -k 600 " +
                         std::to_string(interruptAfterSeconds) + " "
                   : std::string("timeout -s KILL 600 ");
    // 2>&1 merges stderr into the pipe, so the one-line error messages reach output.
    command += std::string("'") + TORK_EXECUTABLE + "' " + arguments + " 2>&1";
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string runtimeFolder() { return kRuntime; }

std::string runtimeWithout(const std::string& name, const std::vector<std::string>& leftOut) {
    namespace fs = std::filesystem;
    const fs::path dir = scratchFolder(name);
    for (const auto& entry : fs::directory_iterator(kRuntime)) {
        if (entry.path().filename() == "data") continue;
        fs::create_symlink(entry.path(), dir / entry.path().filename());
    }
    fs::create_directories(dir / "data");
    for (const auto& entry : fs::directory_iterator(fs::path(kRuntime) / "data")) {
        const std::string file = entry.path().filename().string();
        if (std::find(leftOut.begin(), leftOut.end(), file) != leftOut.end()) continue;
        fs::create_symlink(entry.path(), dir / "data" / file);
    }
    return dir.string();
}

Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // Forcing PNG_FORMAT_RGB gives three bytes per pixel, which shareAwayFromMean and
    // meanDifference assume. A row stride of 0 below means the rows are tightly packed.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(rgb);
    return picture;
}

// Computes the mean of each channel, then counts the pixels whose value in any channel lies more
// than 40 from that channel's mean. For an 800x600 picture, a share above 0.01 needs more than
// 4800 such pixels.
double shareAwayFromMean(const Picture& picture) {
    const size_t n = picture.rgb.size() / 3;
    if (n == 0) return 0;
    double mean[3] = {};
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) mean[c] += picture.rgb[i * 3 + c];
    for (double& m : mean) m /= static_cast<double>(n);
    size_t away = 0;
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(picture.rgb[i * 3 + c] - mean[c]) > 40) {
                ++away;
                break;
            }
        }
    }
    return static_cast<double>(away) / static_cast<double>(n);
}

// Averages the absolute difference per byte, giving a value from 0 to 255. Two pictures that
// differ by 30 in every channel give 30. Pictures of different sizes, or empty ones, give 0, which
// fails the tests' check for a value above 20.
double meanDifference(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

// opened is set only once the container and its stream info have been read. Only the first video
// stream and the first audio stream are counted.
MediaCounts probeMedia(const std::string& path) {
    MediaCounts counts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return counts;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return counts;
    }
    counts.opened = true;
    int video = -1, audio = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* codec = format->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
            video = static_cast<int>(i);
            counts.width = codec->width;
            counts.height = codec->height;
        }
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO && audio < 0) audio = static_cast<int>(i);
    }
    counts.hasAudio = audio >= 0;
    AVPacket* packet = av_packet_alloc();
    int64_t audioTicks = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) ++counts.videoPackets;
        if (packet->stream_index == audio) audioTicks += packet->duration;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Audio packet durations are summed in the stream's time base and converted to seconds. With a
    // time base of 1/48000, for example, 48000 ticks give 1.0 s.
    if (audio >= 0) counts.audioSeconds = audioTicks * av_q2d(format->streams[audio]->time_base);
    avformat_close_input(&format);
    return counts;
}
