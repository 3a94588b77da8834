// Motion-JPEG AVI writing through libavformat, libavcodec and libswscale (see VideoWriter.h).
#include "tools/gen/VideoWriter.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "io/FileWrite.h"

// Destroying a writer without a successful `finish` closes everything and deletes the partial
// temporary file, so the file at the final path is never touched.
VideoWriter::~VideoWriter() {
    release();
    if (!tempPath.empty()) std::remove(tempPath.c_str());
}

// Safe to call in any state and more than once: the libavcodec and libavutil free calls take the
// pointer's address and set it to null. `open`, every failure path and `finish` all go through
// here, and clearing `headerWritten` makes later `addFrame` and `finish` calls refuse.
void VideoWriter::release() {
    if (format) {
        // `avformat_free_context` does not close the output file itself, so it is closed here
        // first.
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    avcodec_free_context(&codec);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    scaler = nullptr;
    stream = nullptr;
    headerWritten = false;
}

bool VideoWriter::open(const std::string& path, int w, int h, int fps, int quality) {
    release();
    av_log_set_level(AV_LOG_ERROR);
    // YUV 4:2:0 halves the colour planes in both directions, so odd sizes are refused. For
    // example, 320 x 240 gives 160 x 120 colour planes.
    if (w <= 0 || h <= 0 || (w & 1) || (h & 1) || fps <= 0) return false;
    if (!makeParentFolders(path)) return false;
    finalPath = path;
    tempPath = path + ".tmp";
    width = w;
    height = h;
    frameIndex = 0;
    // Prints the reason, frees whatever was set up so far and returns false, so each step below
    // can end with `return fail(...)`.
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), what);
        release();
        return false;
    };
    if (avformat_alloc_output_context2(&format, nullptr, "avi", tempPath.c_str()) < 0 || !format)
        return fail("cannot create the AVI container");
    // The bit-exact flags here and on the encoder keep library version strings out of the file, so
    // repeated runs give identical bytes.
    format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!encoder) return fail("no Motion-JPEG encoder");
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    if (!stream || !codec) return fail("out of memory");
    codec->width = w;
    codec->height = h;
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    codec->color_range = AVCOL_RANGE_JPEG;
    // Uses a fixed quantiser instead of a bit rate. With the default quality 4, lambda is 4 *
    // FF_QP2LAMBDA (118) = 472.
    codec->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    codec->global_quality = FF_QP2LAMBDA * quality;
    codec->thread_count = 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, encoder, nullptr) < 0) return fail("cannot open the encoder");
    if (avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return fail("cannot set the stream parameters");
    // The muxer may adjust the stream time base when the header is written; `drain` rescales each
    // packet from the codec base to the stream base, so timestamps stay right either way.
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return fail("out of memory");
    frame->format = codec->pix_fmt;
    frame->width = w;
    frame->height = h;
    frame->color_range = AVCOL_RANGE_JPEG;
    if (av_frame_get_buffer(frame, 0) < 0) return fail("out of memory");
    // Input and output have the same size, so the scaler only converts RGB24 to full-range YUV
    // 4:2:0.
    scaler = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr,
                            nullptr, nullptr);
    if (!scaler) return fail("cannot create the colour converter");
    // All writing goes to the temporary name; only `finish` moves it to the final path.
    if (avio_open(&format->pb, tempPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return fail("cannot open the file for writing");
    if (avformat_write_header(format, nullptr) < 0) return fail("cannot write the AVI header");
    headerWritten = true;
    return true;
}

// Pulls every packet the encoder has ready. EAGAIN (needs more input) and EOF (after the flush in
// `finish`) both mean done, not failure. Each packet is unreferenced after writing so it can be
// reused.
bool VideoWriter::drain() {
    for (;;) {
        int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        r = av_interleaved_write_frame(format, packet);
        av_packet_unref(packet);
        if (r < 0) return false;
    }
}

bool VideoWriter::addFrame(const unsigned char* rgb) {
    if (!headerWritten || !rgb) return false;
    // The encoder may still hold a reference to the previous frame's buffers; this gives the frame
    // buffers of its own before they are overwritten.
    if (av_frame_make_writable(frame) < 0) return false;
    const uint8_t* src[1] = {rgb};
    // Input rows are tightly packed: 3 * 320 = 960 bytes per row for the show's video.
    const int srcStride[1] = {3 * width};
    sws_scale(scaler, src, srcStride, 0, height, frame->data, frame->linesize);
    // Timestamps count frames in units of 1/fps, so at 25 fps frame 25 falls at 1 s.
    frame->pts = frameIndex++;
    if (avcodec_send_frame(codec, frame) < 0) return false;
    return drain();
}

bool VideoWriter::finish() {
    if (!headerWritten) return false;
    // A null frame puts the encoder into draining mode so its last packets come out. The trailer
    // is attempted even after a failed flush, and `release` closes the file before the rename.
    bool ok = avcodec_send_frame(codec, nullptr) >= 0 && drain();
    ok = av_write_trailer(format) == 0 && ok;
    release();
    if (ok && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "%s: writing the video failed\n", finalPath.c_str());
        std::remove(tempPath.c_str());
    }
    // Cleared so the destructor has nothing left to delete.
    tempPath.clear();
    return ok;
}
