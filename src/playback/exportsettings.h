#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

struct AVCodec;

namespace tovel {

// What one export is asked to do. A plain value; its map form uses the field names as keys.
struct ExportSettings {
    // Output height in pixels; 0 or less: the project's own size.
    int targetHeight = 0;
    // A row id of the video codec table.
    QString videoCodecId = QStringLiteral("h264");
    // "crf" (constant quality) or "bitrate".
    QString rateControl = QStringLiteral("crf");
    int crf = 23;
    int videoBitrateKbps = 12000;
    // A name of the codec row's preset list.
    QString videoPreset = QStringLiteral("medium");
    // A row id of the audio codec table.
    QString audioCodecId = QStringLiteral("aac");
    int audioBitrateKbps = 192;
};

// How a video codec row controls its rate.
enum class ExportRateMode {
    QualityOrBitrate = 0,
    BitrateOnly = 1,
    Lossless = 2,
};

// One row of the video codec table.
struct ExportVideoCodec {
    const char *id;
    const char *label;
    // FFmpeg encoder names tried in order, null-terminated; the first present one is used.
    const char *const *encoders;
    // The FFmpeg pixel format handed to the encoder, by name ("yuv420p").
    const char *pixelFormat;
    ExportRateMode rateMode;
    bool supportsPreset;
    // Null-terminated; null for none.
    const char *const *presets;
    // Null for none.
    const char *defaultPreset;
    int defaultCrf;
    const char *container;
};

// One row of the audio codec table.
struct ExportAudioCodec {
    const char *id;
    const char *label;
    const char *const *encoders;
    bool lossless;
    const char *container;
};

struct ExportPreset {
    QString id;
    QString label;
    int targetHeight = 0;
    int videoBitrateKbps = 0;
};

// The rows in table order.
const QList<const ExportVideoCodec *> &exportVideoCodecTable();
const QList<const ExportAudioCodec *> &exportAudioCodecTable();
// The row whose id equals id exactly, or null.
const ExportVideoCodec *findVideoCodecOption(const QString &id);
const ExportAudioCodec *findAudioCodecOption(const QString &id);
// The first of a row's encoders that the linked FFmpeg has, or null.
const AVCodec *exportVideoEncoder(const ExportVideoCodec &row);
const AVCodec *exportAudioEncoder(const ExportAudioCodec &row);

// The interface rows: "id", "label", "available", "supportsCrf", "supportsBitrate", "lossless",
// "supportsPreset", "presets", "defaultPreset", "defaultCrf", "container" (video); "id", "label",
// "available", "lossless", "container" (audio).
QVariantMap videoCodecRow(const ExportVideoCodec &row);
QVariantMap audioCodecRow(const ExportAudioCodec &row);
// Every row in table order, available or not.
QVariantList exportVideoCodecOptions();
QVariantList exportAudioCodecOptions();

QStringList presetListToStringList(const char *const *list);

// The defaults with the first available of H.264, H.265, VP9 and AV1 (its default quality and
// preset) and AAC, or the first available audio codec without AAC.
ExportSettings defaultExportSettings();
// The defaults with every field the map holds replaced, unvalidated.
ExportSettings exportSettingsFromMap(const QVariantMap &map);
QVariantMap exportSettingsToMap(const ExportSettings &settings);

const QList<ExportPreset> &exportPresets();
const ExportPreset *findExportPreset(const QString &id);

// "id", "label", "targetHeight", "width", "height", "videoBitrateKbps" for every preset that does
// not scale the project up, with even sides; empty for a project without size.
QVariantList exportScaleOptions(int projectWidth, int projectHeight);

// "mp4", "webm" or "mkv": the container that takes both codecs.
QString preferredContainer(const QString &videoCodecId, const QString &audioCodecId);
// "webm", "mkv", or "mp4" for anything else.
QString containerFileSuffix(const QString &container);
QStringList exportSaveFilters(const QString &container);

} // namespace tovel
