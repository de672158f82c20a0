/*
 * Picks one reference stream, video before audio, and converts its start time to microseconds.
 */
#include "media/mediatimeorigin.h"

extern "C" {
#include <libavformat/avformat.h>
}

tovel::TimeUs mediaTimeOriginUs(const AVFormatContext *format)
{
    if (!format)
        return 0;
    const AVStream *origin = nullptr;
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        for (unsigned i = 0; i < format->nb_streams && !origin; ++i) {
            if (format->streams[i]->codecpar->codec_type == type)
                origin = format->streams[i];
        }
    }
    if (!origin || origin->start_time == AV_NOPTS_VALUE)
        return 0;
    // The result can be negative: a start of -1024 in 1/48000 s gives -21333 µs.
    return av_rescale_q(origin->start_time, origin->time_base, AV_TIME_BASE_Q);
}
