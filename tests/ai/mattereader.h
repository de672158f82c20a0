/*
 * Opens a matte file with FFmpeg and turns it into plain values a test can compare. One call to
 * read() does the whole pass: it takes the stream's parameters first, then walks the file once,
 * noting a packet's timing before handing it to the decoder. Pictures are gathered as the decoder
 * releases them. A failure to open the file or its decoder returns early with an error text and
 * both lists empty.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

namespace mattereader {

// One decoded picture of a matte: its planes without padding.
struct Picture {
    QByteArray luma;   // width x height
    // Odd sizes round up: a 5 x 3 picture gives 15 luma bytes and 2 x (3 x 2) = 12 chroma bytes.
    QByteArray chroma; // both chroma planes, one after the other
};

// One packet as stored, in the codec time base (1 / frame rate).
struct Packet {
    qint64 pts = 0;
    qint64 duration = 0;
    bool key = false;
};

// What a matte file holds, read back with FFmpeg independently of the writer.
struct Matte {
    QString error;
    QString codec;
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational frameRate{0, 1};
    QList<Packet> packets;
    QList<Picture> pictures;
};

inline Matte read(const QString &path)
{
    Matte matte;
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0) {
        matte.error = QStringLiteral("cannot open");
        return matte;
    }
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> formatOwner(format, [](AVFormatContext *f) {
        avformat_close_input(&f);
    });
    // Exactly one stream is required, which is why the packets below are taken without checking
    // their stream index.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        matte.error = QStringLiteral("not one stream");
        return matte;
    }
    AVStream *stream = format->streams[0];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> codecOwner(codec, [](AVCodecContext *c) {
        avcodec_free_context(&c);
    });
    avcodec_parameters_to_context(codec, stream->codecpar);
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
        matte.error = QStringLiteral("cannot decode");
        return matte;
    }
    matte.codec = QString::fromLatin1(decoder->name);
    matte.width = stream->codecpar->width;
    matte.height = stream->codecpar->height;
    matte.pixelFormat = AVPixelFormat(stream->codecpar->format);
    matte.frameRate = stream->avg_frame_rate;
    // At 30 frames a second this is 1/30, so a pts of 1024 in a 1/15360 time base becomes 2.
    const AVRational frameTime = av_inv_q(stream->avg_frame_rate);

    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            Picture picture;
            // linesize may be wider than the picture, so rows are copied one at a time to leave
            // the padding out.
            for (int y = 0; y < frame->height; ++y)
                picture.luma.append(reinterpret_cast<const char *>(frame->data[0] + y * frame->linesize[0]), frame->width);
            for (int plane = 1; plane <= 2; ++plane) {
                for (int y = 0; y < (frame->height + 1) / 2; ++y)
                    picture.chroma.append(reinterpret_cast<const char *>(frame->data[plane] + y * frame->linesize[plane]),
                                          (frame->width + 1) / 2);
            }
            matte.pictures.append(picture);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        matte.packets.append({av_rescale_q(packet->pts, stream->time_base, frameTime),
                              av_rescale_q(packet->duration, stream->time_base, frameTime),
                              (packet->flags & AV_PKT_FLAG_KEY) != 0});
        avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        receive();
    }
    // A null packet starts draining; without it, frames the decoder still holds back would be
    // lost.
    avcodec_send_packet(codec, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return matte;
}

} // namespace mattereader
