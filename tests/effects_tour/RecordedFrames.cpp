// Reading frames back from a recording (see RecordedFrames.h).
#include "tests/effects_tour/RecordedFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <map>

std::vector<Picture> readRecordedFrames(const std::string& path, const std::vector<int>& wanted) {
    // One empty picture per wanted number. Any number the decoder never reaches keeps its empty
    // picture.
    std::vector<Picture> pictures(wanted.size());
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
    std::vector<Picture> result;
    const AVCodec* codec = nullptr;
    // stream is -1 when the stream info cannot be read or no video stream exists. In that case
    // codec stays null and no decoder context is made.
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1
                           : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = stream < 0 ? nullptr : avcodec_alloc_context3(codec);
    if (context != nullptr &&
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) >= 0) {
        // A multimap lets the same frame number be wanted at several positions, and each of them
        // is filled.
        std::multimap<int, size_t> slots;  // frame number -> positions in `wanted`
        for (size_t i = 0; i < wanted.size(); ++i) slots.emplace(wanted[i], i);
        // Reading stops once the count passes the highest wanted number. An empty list gives -1,
        // so no packet is read.
        const int last = wanted.empty() ? -1 : *std::max_element(wanted.begin(), wanted.end());
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scale = nullptr;
        int number = 0;
        auto take = [&] {
            // Drains every frame the decoder has ready. number counts frames in the order they
            // come out, so it matches the recording's presentation order.
            while (avcodec_receive_frame(context, frame) >= 0) {
                auto [from, to] = slots.equal_range(number);
                for (auto it = from; it != to; ++it) {
                    Picture& p = pictures[it->second];
                    p.width = frame->width;
                    p.height = frame->height;
                    p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
                    // The cached context is reused while the size and format stay the same.
                    // Converting to RGB24 at the same size with point sampling copies the pixels
                    // without resizing.
                    scale = sws_getCachedContext(scale, frame->width, frame->height,
                                                 static_cast<AVPixelFormat>(frame->format),
                                                 frame->width, frame->height, AV_PIX_FMT_RGB24,
                                                 SWS_POINT, nullptr, nullptr, nullptr);
                    uint8_t* planes[1] = {p.rgb.data()};
                    const int strides[1] = {p.width * 3};
                    sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes,
                              strides);
                }
                ++number;
            }
        };
        while (number <= last && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) take();
            av_packet_unref(packet);
        }
        // A null packet puts the decoder into draining mode, so the final take() collects the
        // frames it had held back.
        avcodec_send_packet(context, nullptr);  // the frames the decoder still holds
        take();
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        // Pictures become the result only when the decoder opened; every failure path returns an
        // empty vector.
        result = std::move(pictures);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return result;
}
