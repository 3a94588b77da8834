// MP3 encoding with libmp3lame (see Mp3Writer.h).
#include "tools/gen/Mp3Writer.h"

#include <cstring>

#include <lame/lame.h>

#include "io/FileWrite.h"

// Sets up one LAME encoder for joint-stereo constant bit rate, feeds the samples in chunks,
// flushes, then writes the info frame into the start of the stream; on any failure `out` is left
// empty.
bool encodeMp3(const std::vector<float>& interleaved, int sampleRate, int kbps,
               std::vector<unsigned char>& out) {
    out.clear();
    // An odd sample count cannot be split into left and right pairs.
    if (interleaved.size() % 2 != 0 || sampleRate <= 0 || kbps <= 0) return false;
    lame_t lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    const size_t frames = interleaved.size() / 2;
    const size_t chunk = 8192;
    // Worst-case output for one chunk is 1.25 times its frames plus 7200 bytes: 8192 frames gives
    // 10240 + 7200 = 17440. The flush and the tag reuse this buffer.
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    bool ok = true;
    for (size_t start = 0; start < frames && ok; start += chunk) {
        // The last chunk may be short: 20000 frames encode as 8192, 8192 and 3616.
        int n = static_cast<int>(frames - start < chunk ? frames - start : chunk);
        int written = lame_encode_buffer_interleaved_ieee_float(
            lame, interleaved.data() + 2 * start, n, buffer.data(),
            static_cast<int>(buffer.size()));
        if (written < 0)
            ok = false;
        else
            out.insert(out.end(), buffer.data(), buffer.data() + written);
    }
    if (ok) {
        int written = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
        if (written < 0)
            ok = false;
        else
            out.insert(out.end(), buffer.data(), buffer.data() + written);
    }
    if (ok) {
        // The info frame was reserved at the start of the stream; fill it in now that the
        // length is known.
        size_t tagSize = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
        // The tag overwrites the placeholder frame written at the start because of bWriteVbrTag.
        // It is skipped if the output is shorter than the tag.
        if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), buffer.data(), tagSize);
    }
    lame_close(lame);
    if (!ok) out.clear();
    return ok;
}

bool writeMp3(const std::string& path, const std::vector<float>& interleaved, int sampleRate,
              int kbps) {
    std::vector<unsigned char> bytes;
    const bool encoded = encodeMp3(interleaved, sampleRate, kbps, bytes);
    return writeEncoded(path, encoded, bytes, "MP3 encoding failed");
}
