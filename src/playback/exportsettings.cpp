/*
 * Keeps fixed tables of the video codecs, audio codecs and size presets an export can use, and
 * turns them into the settings values and QVariant rows that callers work with. Codec ids tie it
 * together: settings hold an id, the find functions turn it back into a table row, and the row
 * gives the encoder names, pixel format, presets and container. Whether a codec can be used is
 * asked of FFmpeg at each call, while the tables themselves never change. Returned row and preset
 * pointers refer to static data, so callers don't free them.
 */
#include "playback/exportsettings.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tovel {
namespace {

// Shared by the H.264 and H.265 rows. The closing nullptr is what ends the loop in
// presetListToStringList, so it must stay last when names are added.
const char *const x264Presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                   "medium",    "slow",      "slower",   "veryslow", nullptr};
// The preset names here are digits kept as text, so they fit the same string lists and the
// videoPreset setting as the worded ones.
const char *const av1Presets[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", nullptr};
const char *const vpxPresets[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", nullptr};

const char *const svtav1[] = {"libsvtav1", nullptr};
const char *const ffv1[] = {"ffv1", nullptr};
const char *const x264[] = {"libx264", "h264", nullptr};
const char *const x265[] = {"libx265", "hevc", nullptr};
const char *const mpeg4[] = {"mpeg4", nullptr};
const char *const mpeg2[] = {"mpeg2video", nullptr};
const char *const vp8[] = {"libvpx", nullptr};
const char *const vp9[] = {"libvpx-vp9", nullptr};
const char *const dnxhd[] = {"dnxhd", nullptr};
// Order is preference: prores_ks is taken when FFmpeg has it, and prores is asked for only without
// it.
const char *const prores[] = {"prores_ks", "prores", nullptr};
const char *const theora[] = {"libtheora", nullptr};

using Mode = ExportRateMode;
// Ids must stay unique, since the lookup returns the first match, and "h264", "h265", "vp9" and
// "av1_svt" are also named in defaultExportSettings. Rows may share an encoder list and differ in
// pixel format, as h264 and h264_10 do. The position of a row is its position in the option list.
// A default quality of 0 goes with the rows whose rate mode offers no quality setting.
const ExportVideoCodec videoCodecs[] = {
    {"av1_svt", "AV1 (SVT)", svtav1, "yuv420p", Mode::QualityOrBitrate, true, av1Presets, "6", 35, "mp4"},
    {"av1_svt_10", "AV1 10-bit (SVT)", svtav1, "yuv420p10le", Mode::QualityOrBitrate, true, av1Presets, "6", 35, "mkv"},
    {"ffv1", "FFV1", ffv1, "yuv420p", Mode::Lossless, false, nullptr, nullptr, 0, "mkv"},
    {"h264", "H.264 (x264)", x264, "yuv420p", Mode::QualityOrBitrate, true, x264Presets, "medium", 23, "mp4"},
    {"h264_10", "H.264 10-bit (x264)", x264, "yuv420p10le", Mode::QualityOrBitrate, true, x264Presets, "medium", 23,
     "mkv"},
    {"h265", "H.265 (x265)", x265, "yuv420p", Mode::QualityOrBitrate, true, x264Presets, "medium", 28, "mp4"},
    {"h265_10", "H.265 10-bit (x265)", x265, "yuv420p10le", Mode::QualityOrBitrate, true, x264Presets, "medium", 28,
     "mkv"},
    {"h265_12", "H.265 12-bit (x265)", x265, "yuv420p12le", Mode::QualityOrBitrate, true, x264Presets, "medium", 28,
     "mkv"},
    {"mpeg4", "MPEG-4", mpeg4, "yuv420p", Mode::BitrateOnly, false, nullptr, nullptr, 0, "mp4"},
    {"mpeg2", "MPEG-2", mpeg2, "yuv420p", Mode::BitrateOnly, false, nullptr, nullptr, 0, "mkv"},
    {"vp8", "VP8", vp8, "yuv420p", Mode::QualityOrBitrate, true, vpxPresets, "4", 10, "webm"},
    {"vp9", "VP9", vp9, "yuv420p", Mode::QualityOrBitrate, true, vpxPresets, "4", 32, "webm"},
    {"vp9_10", "VP9 10-bit", vp9, "yuv420p10le", Mode::QualityOrBitrate, true, vpxPresets, "4", 32, "webm"},
    {"dnxhr", "DNxHR", dnxhd, "yuv422p", Mode::BitrateOnly, false, nullptr, nullptr, 0, "mkv"},
    {"dnxhr_10", "DNxHR 10-bit", dnxhd, "yuv422p10le", Mode::BitrateOnly, false, nullptr, nullptr, 0, "mkv"},
    {"prores", "ProRes", prores, "yuv422p10le", Mode::Lossless, false, nullptr, nullptr, 0, "mkv"},
    {"theora", "Theora", theora, "yuv420p", Mode::BitrateOnly, false, nullptr, nullptr, 0, "mkv"},
};

const char *const aac[] = {"aac", nullptr};
// libopus is preferred; FFmpeg's own opus encoder is the fallback.
const char *const opus[] = {"libopus", "opus", nullptr};
const char *const mp3[] = {"libmp3lame", "mp3", nullptr};
const char *const ac3[] = {"ac3", nullptr};
const char *const flac[] = {"flac", nullptr};

const ExportAudioCodec audioCodecs[] = {
    {"aac", "AAC", aac, false, "mp4"},   {"opus", "Opus", opus, false, "webm"}, {"mp3", "MP3", mp3, false, "mp4"},
    {"ac3", "AC3", ac3, false, "mp4"},   {"flac", "FLAC", flac, true, "mkv"},
};

// Asks FFmpeg for each name in turn and stops at the first hit. A null list, an empty one, or one
// with no encoder present gives null.
const AVCodec *firstEncoder(const char *const *names)
{
    for (const char *const *name = names; name && *name; ++name) {
        if (const AVCodec *codec = avcodec_find_encoder_by_name(*name))
            return codec;
    }
    return nullptr;
}

// Taking the array by reference lets the compiler deduce N, so a new row needs no count changed
// elsewhere. The list holds addresses of the array's own elements, so it is valid only for arrays
// that outlive it, as the static tables here do.
template <typename Row, size_t N>
QList<const Row *> tableOf(const Row (&rows)[N])
{
    QList<const Row *> list;
    for (const Row &row : rows)
        list.append(&row);
    return list;
}

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

const QList<const ExportVideoCodec *> &exportVideoCodecTable()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<const ExportVideoCodec *> table = tableOf(videoCodecs);
    return table;
}

const QList<const ExportAudioCodec *> &exportAudioCodecTable()
{
    static const QList<const ExportAudioCodec *> table = tableOf(audioCodecs);
    return table;
}

const ExportVideoCodec *findVideoCodecOption(const QString &id)
{
    for (const ExportVideoCodec *row : exportVideoCodecTable()) {
        // The match is case-sensitive: "H264" finds nothing.
        if (id == QLatin1String(row->id))
            return row;
    }
    return nullptr;
}

const ExportAudioCodec *findAudioCodecOption(const QString &id)
{
    for (const ExportAudioCodec *row : exportAudioCodecTable()) {
        if (id == QLatin1String(row->id))
            return row;
    }
    return nullptr;
}

const AVCodec *exportVideoEncoder(const ExportVideoCodec &row)
{
    return firstEncoder(row.encoders);
}

const AVCodec *exportAudioEncoder(const ExportAudioCodec &row)
{
    return firstEncoder(row.encoders);
}

QStringList presetListToStringList(const char *const *list)
{
    QStringList names;
    for (const char *const *name = list; name && *name; ++name)
        names.append(QString::fromUtf8(*name));
    return names;
}

// The three rate flags all come from rateMode: QualityOrBitrate offers quality and bitrate,
// BitrateOnly only bitrate, Lossless neither. The mpeg4 row therefore gives supportsCrf false,
// supportsBitrate true and lossless false. A row without presets gives an empty preset list.
QVariantMap videoCodecRow(const ExportVideoCodec &row)
{
    return {
        {QStringLiteral("id"), text(row.id)},
        {QStringLiteral("label"), text(row.label)},
        {QStringLiteral("available"), exportVideoEncoder(row) != nullptr},
        {QStringLiteral("supportsCrf"), row.rateMode == ExportRateMode::QualityOrBitrate},
        {QStringLiteral("supportsBitrate"), row.rateMode != ExportRateMode::Lossless},
        {QStringLiteral("lossless"), row.rateMode == ExportRateMode::Lossless},
        {QStringLiteral("supportsPreset"), row.supportsPreset},
        {QStringLiteral("presets"), presetListToStringList(row.presets)},
        {QStringLiteral("defaultPreset"), row.defaultPreset ? text(row.defaultPreset) : QStringLiteral("")},
        {QStringLiteral("defaultCrf"), row.defaultCrf},
        {QStringLiteral("container"), text(row.container)},
    };
}

QVariantMap audioCodecRow(const ExportAudioCodec &row)
{
    return {
        {QStringLiteral("id"), text(row.id)},
        {QStringLiteral("label"), text(row.label)},
        {QStringLiteral("available"), exportAudioEncoder(row) != nullptr},
        {QStringLiteral("lossless"), row.lossless},
        {QStringLiteral("container"), text(row.container)},
    };
}

QVariantList exportVideoCodecOptions()
{
    QVariantList rows;
    for (const ExportVideoCodec *row : exportVideoCodecTable())
        rows.append(videoCodecRow(*row));
    return rows;
}

QVariantList exportAudioCodecOptions()
{
    QVariantList rows;
    for (const ExportAudioCodec *row : exportAudioCodecTable())
        rows.append(audioCodecRow(*row));
    return rows;
}

ExportSettings defaultExportSettings()
{
    ExportSettings settings;
    // Tried in order of preference, and the id, quality and preset are taken together from one
    // row. With only libvpx-vp9 present the result is "vp9", 32 and "4". If none is present, the
    // struct's own defaults stay, so the id is still "h264" and the encoder lookup for it gives
    // null.
    for (const char *id : {"h264", "h265", "vp9", "av1_svt"}) {
        const ExportVideoCodec *row = findVideoCodecOption(QLatin1String(id));
        if (row && exportVideoEncoder(*row)) {
            settings.videoCodecId = text(row->id);
            settings.crf = row->defaultCrf;
            settings.videoPreset = row->defaultPreset ? text(row->defaultPreset) : QStringLiteral("medium");
            break;
        }
    }
    const ExportAudioCodec *aacRow = findAudioCodecOption(QStringLiteral("aac"));
    // The struct already starts with "aac", so the id is written only when AAC is missing. The
    // search then follows table order: opus, mp3, ac3, flac. With no audio encoder at all, "aac"
    // stays.
    if (!aacRow || !exportAudioEncoder(*aacRow)) {
        for (const ExportAudioCodec *row : exportAudioCodecTable()) {
            if (exportAudioEncoder(*row)) {
                settings.audioCodecId = text(row->id);
                break;
            }
        }
    }
    // Fits each candidate above, since all four rows allow constant quality.
    settings.rateControl = QStringLiteral("crf");
    return settings;
}

ExportSettings exportSettingsFromMap(const QVariantMap &map)
{
    ExportSettings settings = defaultExportSettings();
    // Looking the key up first keeps the default for a missing key. A key that is present always
    // overwrites, and a value that can't be converted to a number becomes 0.
    const auto readInt = [&map](const char *key, int &field) {
        const auto it = map.constFind(QLatin1String(key));
        if (it != map.constEnd())
            field = it.value().toInt();
    };
    const auto readText = [&map](const char *key, QString &field) {
        const auto it = map.constFind(QLatin1String(key));
        if (it != map.constEnd())
            field = it.value().toString();
    };
    readInt("targetHeight", settings.targetHeight);
    // Each field is read on its own. A map holding only a new videoCodecId keeps the quality and
    // preset of the default codec.
    readText("videoCodecId", settings.videoCodecId);
    readText("rateControl", settings.rateControl);
    readInt("crf", settings.crf);
    readInt("videoBitrateKbps", settings.videoBitrateKbps);
    readText("videoPreset", settings.videoPreset);
    readText("audioCodecId", settings.audioCodecId);
    readInt("audioBitrateKbps", settings.audioBitrateKbps);
    return settings;
}

// The keys must match those read in exportSettingsFromMap, or a field would fall back to its
// default on the way back.
QVariantMap exportSettingsToMap(const ExportSettings &settings)
{
    return {
        {QStringLiteral("targetHeight"), settings.targetHeight},
        {QStringLiteral("videoCodecId"), settings.videoCodecId},
        {QStringLiteral("rateControl"), settings.rateControl},
        {QStringLiteral("crf"), settings.crf},
        {QStringLiteral("videoBitrateKbps"), settings.videoBitrateKbps},
        {QStringLiteral("videoPreset"), settings.videoPreset},
        {QStringLiteral("audioCodecId"), settings.audioCodecId},
        {QStringLiteral("audioBitrateKbps"), settings.audioBitrateKbps},
    };
}

const QList<ExportPreset> &exportPresets()
{
    // A target height of 0 marks the preset that follows the project's own size. The last number
    // is the bitrate offered along with that size.
    static const QList<ExportPreset> presets = {
        {QStringLiteral("source"), QStringLiteral("Same as project"), 0, 16000},
        {QStringLiteral("1080p"), QStringLiteral("1080p"), 1080, 12000},
        {QStringLiteral("720p"), QStringLiteral("720p"), 720, 8000},
        {QStringLiteral("480p"), QStringLiteral("480p"), 480, 4000},
    };
    return presets;
}

const ExportPreset *findExportPreset(const QString &id)
{
    // Iterating by reference matters, because the returned pointer must point into the static list
    // and not at a loop copy.
    for (const ExportPreset &preset : exportPresets()) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

QVariantList exportScaleOptions(int projectWidth, int projectHeight)
{
    QVariantList rows;
    // Also guards the division by projectHeight below.
    if (projectWidth < 1 || projectHeight < 1)
        return rows;
    for (const ExportPreset &preset : exportPresets()) {
        // Presets never scale up; the project's own size is always offered.
        if (preset.targetHeight > 0 && preset.targetHeight >= projectHeight)
            continue;
        const long long t = preset.targetHeight > 0 ? preset.targetHeight : projectHeight;
        // Width follows the project's proportions, is rounded, then has its lowest bit cleared to
        // make it even, because 4:2:0 formats such as yuv420p share chroma between pairs of
        // columns and rows. A 1080x1920 project at 720p gives 720 * 1080 / 1920 = 405, which
        // becomes 404. The floor of 2 keeps a very narrow picture from reaching 0.
        const int width = int(std::max(2LL, std::llround(double(t) * projectWidth / projectHeight) & ~1LL));
        const int height = int(std::max(2LL, t & ~1LL));
        // targetHeight is passed on as the preset has it, so the "source" row carries 0 while its
        // width and height show the computed size.
        rows.append(QVariantMap{
            {QStringLiteral("id"), preset.id},
            {QStringLiteral("label"), QStringLiteral("%1 \u00B7 %2\u00D7%3").arg(preset.label).arg(width).arg(height)},
            {QStringLiteral("targetHeight"), preset.targetHeight},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), height},
            {QStringLiteral("videoBitrateKbps"), preset.videoBitrateKbps},
        });
    }
    return rows;
}

// An unknown id counts as "mkv", and any pair that doesn't fit webm or mp4 ends there too. For
// example, vp9 with opus gives webm, vp9 with aac gives mkv, h264 with aac gives mp4, and h264
// with opus or flac gives mkv.
QString preferredContainer(const QString &videoCodecId, const QString &audioCodecId)
{
    const ExportVideoCodec *video = findVideoCodecOption(videoCodecId);
    const ExportAudioCodec *audio = findAudioCodecOption(audioCodecId);
    const QString vc = video ? text(video->container) : QStringLiteral("mkv");
    const QString ac = audio ? text(audio->container) : QStringLiteral("mkv");
    if (vc == QLatin1String("webm")) {
        // Vorbis has no row in the audio table, so its container came out as "mkv" above; the test
        // by id is what lets it into webm.
        const bool webmAudio = ac == QLatin1String("webm") || audioCodecId == QLatin1String("opus")
                               || audioCodecId == QLatin1String("vorbis");
        return webmAudio ? QStringLiteral("webm") : QStringLiteral("mkv");
    }
    if (vc == QLatin1String("mp4"))
        return ac == QLatin1String("mp4") ? QStringLiteral("mp4") : QStringLiteral("mkv");
    return QStringLiteral("mkv");
}

QString containerFileSuffix(const QString &container)
{
    if (container == QLatin1String("webm"))
        return QStringLiteral("webm");
    if (container == QLatin1String("mkv"))
        return QStringLiteral("mkv");
    return QStringLiteral("mp4");
}

// The filter matching the container comes first. WebM is offered alone, while mp4 and mkv each
// offer the other as a second choice; an unknown container is treated as mp4, as in
// containerFileSuffix.
QStringList exportSaveFilters(const QString &container)
{
    if (container == QLatin1String("webm"))
        return {QStringLiteral("WebM video (*.webm)")};
    if (container == QLatin1String("mkv"))
        return {QStringLiteral("Matroska video (*.mkv)"), QStringLiteral("MP4 video (*.mp4)")};
    return {QStringLiteral("MP4 video (*.mp4)"), QStringLiteral("Matroska video (*.mkv)")};
}

} // namespace tovel
