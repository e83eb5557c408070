/*
 * Compresses 24-bit pictures one at a time into Microsoft Video 1 packets through libavcodec. The
 * create function opens the encoder and allocates one frame and one packet, which each compress
 * call then reuses. Each call converts the picture to 15-bit colour, sends it, and expects its
 * packet back at once.
 */
#include "modules/timeaxis/MsVideo1Compressor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

struct MsVideo1Compressor::Codec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t next = 0;

    // Also runs when create gives up halfway; the libav free functions accept members that are
    // still null.
    ~Codec() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

std::unique_ptr<MsVideo1Compressor> MsVideo1Compressor::create(int32_t width, int32_t height) {
    // The codec works on blocks of 4 by 4 pixels, so both sides must be multiples of 4.
    if (width <= 0 || height <= 0 || width % 4 != 0 || height % 4 != 0) return nullptr;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    if (!encoder) return nullptr;
    auto codec = std::make_unique<Codec>();
    codec->context = avcodec_alloc_context3(encoder);
    codec->frame = av_frame_alloc();
    codec->packet = av_packet_alloc();
    if (!codec->context || !codec->frame || !codec->packet) return nullptr;
    AVCodecContext& context = *codec->context;
    context.width = width;
    context.height = height;
    context.pix_fmt = AV_PIX_FMT_RGB555LE;
    context.time_base = AVRational{1, 24};
    // No frame waits for an earlier one: each is a key frame, as the
    // recorder writes them.
    context.keyint_min = 0;
    if (avcodec_open2(codec->context, encoder, nullptr) != 0) return nullptr;
    codec->frame->format = context.pix_fmt;
    codec->frame->width = width;
    codec->frame->height = height;
    // The format and size must be set before this call, which derives the buffer size from them.
    if (av_frame_get_buffer(codec->frame, 0) != 0) return nullptr;
    return std::unique_ptr<MsVideo1Compressor>(new MsVideo1Compressor(std::move(codec)));
}

MsVideo1Compressor::MsVideo1Compressor(std::unique_ptr<Codec> codec) : m_codec(std::move(codec)) {}

MsVideo1Compressor::~MsVideo1Compressor() = default;

bool MsVideo1Compressor::compress(const uint8_t* rows, std::vector<uint8_t>& out, bool& keyFrame) {
    AVFrame* frame = m_codec->frame;
    // The encoder may still hold a reference to the previous picture's buffer; this call then
    // gives the frame a buffer of its own.
    if (!rows || av_frame_make_writable(frame) != 0) return false;
    const int width = frame->width;
    const int height = frame->height;
    // The encoder takes the picture top row first, in 5 bits a colour.
    for (int y = 0; y < height; ++y) {
        // Source rows come bottom row first, without padding: at height 768, target row 0 reads
        // source row 767.
        const uint8_t* source = rows + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 3;
        uint8_t* target = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x, source += 3) {
            // Source bytes are in the order blue, green, red. Blue 255, green 128, red 0 gives 16
            // << 5 | 31 = 543, stored low byte first as 31, 2.
            const uint16_t pixel = static_cast<uint16_t>((source[2] >> 3) << 10 | (source[1] >> 3) << 5 | source[0] >> 3);
            target[2 * x] = static_cast<uint8_t>(pixel);
            target[2 * x + 1] = static_cast<uint8_t>(pixel >> 8);
        }
    }
    frame->pts = m_codec->next++;
    if (avcodec_send_frame(m_codec->context, frame) != 0) return false;
    AVPacket* packet = m_codec->packet;
    if (avcodec_receive_packet(m_codec->context, packet) != 0) return false;
    // Copied out before the unref, which drops the packet's data.
    out.assign(packet->data, packet->data + packet->size);
    keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(packet);
    return true;
}
