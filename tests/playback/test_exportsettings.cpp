// Export settings, codec tables, scale options and containers.
#include "playback/exportsettings.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

using namespace tovel;

namespace {

// The encoders the installed FFmpeg lists, from its own command-line tool.
QSet<QString> encodersOfThisMachine()
{
    // Gets the names by running the command-line tool and parsing its listing. The checks in here
    // are non-fatal because a fatal gtest assertion can only be used in a function returning void;
    // the caller therefore tests the result before relying on it.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    EXPECT_TRUE(ffmpeg.waitForFinished(20000));
    QSet<QString> names;
    // An encoder line is a space, six flag characters, a space and the name: " V....D libx264 ..."
    // gives "libx264". The legend line " V..... = Video" matches too and adds "=", which is no
    // encoder's name and so changes no lookup.
    static const QRegularExpression line(QStringLiteral("^ [VAS][F.][S.][X.][B.][D.] (\\S+)"));
    for (const QString &text : QString::fromUtf8(ffmpeg.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            names.insert(match.captured(1));
    }
    return names;
}

TEST(ExportCodecTables, AvailabilityFollowsTheEncodersOfThisMachine)
{
    const QSet<QString> present = encodersOfThisMachine();
    // Guards the comparisons below: with an empty list every codec would count as absent. FFmpeg's
    // own AAC encoder stands in for "the list was read".
    ASSERT_TRUE(present.contains("aac")) << "ffmpeg -encoders gave no list";
    // The encoder names of a row are an array ended by a null pointer. They are alternatives: one
    // that is present makes the codec available.
    const auto anyPresent = [&present](const char *const *names) {
        for (const char *const *name = names; *name; ++name)
            if (present.contains(QString::fromLatin1(*name)))
                return true;
        return false;
    };
    QStringList ids;
    for (const ExportVideoCodec *row : exportVideoCodecTable()) {
        ids.append(row->id);
        EXPECT_EQ(videoCodecRow(*row).value("available").toBool(), anyPresent(row->encoders)) << row->id;
    }
    // Compares order as well as content, so adding, removing or moving a row means changing this
    // list. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(ids, (QStringList{"av1_svt", "av1_svt_10", "ffv1", "h264", "h264_10", "h265", "h265_10", "h265_12",
                                "mpeg4", "mpeg2", "vp8", "vp9", "vp9_10", "dnxhr", "dnxhr_10", "prores", "theora"}));
    ids.clear();
    for (const ExportAudioCodec *row : exportAudioCodecTable()) {
        ids.append(row->id);
        EXPECT_EQ(audioCodecRow(*row).value("available").toBool(), anyPresent(row->encoders)) << row->id;
    }
    EXPECT_EQ(ids, (QStringList{"aac", "opus", "mp3", "ac3", "flac"}));
    // As many options as the table has rows, whichever encoders are installed: an unavailable
    // codec is still listed, with "available" false.
    EXPECT_EQ(exportVideoCodecOptions().size(), 17);
    EXPECT_EQ(exportAudioCodecOptions().size(), 5);
}

TEST(ExportCodecTables, RowsTellWhatTheDialogMayOffer)
{
    struct Case {
        const char *id;
        bool crf, bitrate, lossless, preset;
        QStringList presets;
        QString defaultPreset;
        int defaultCrf;
        QString container;
    };
    const QStringList x264 = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                              "medium", "slow", "slower", "veryslow"};
    // The rows cover each kind of rate control: CRF or bitrate with presets, bitrate alone, and
    // lossless with neither. Where CRF or presets do not apply, the defaults are 0 and an empty
    // string.
    const Case cases[] = {
        {"h264", true, true, false, true, x264, "medium", 23, "mp4"},
        {"h265_12", true, true, false, true, x264, "medium", 28, "mkv"},
        {"av1_svt", true, true, false, true, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "6", 35, "mp4"},
        {"vp9", true, true, false, true, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, "4", 32, "webm"},
        {"mpeg4", false, true, false, false, {}, "", 0, "mp4"},
        {"dnxhr_10", false, true, false, false, {}, "", 0, "mkv"},
        {"ffv1", false, false, true, false, {}, "", 0, "mkv"},
        {"prores", false, false, true, false, {}, "", 0, "mkv"},
    };
    for (const Case &c : cases) {
        const ExportVideoCodec *row = findVideoCodecOption(c.id);
        // Fatal, because the row is dereferenced next.
        ASSERT_NE(row, nullptr) << c.id;
        const QVariantMap map = videoCodecRow(*row);
        EXPECT_EQ(map.value("id").toString(), c.id);
        EXPECT_EQ(map.value("supportsCrf").toBool(), c.crf) << c.id;
        EXPECT_EQ(map.value("supportsBitrate").toBool(), c.bitrate) << c.id;
        EXPECT_EQ(map.value("lossless").toBool(), c.lossless) << c.id;
        EXPECT_EQ(map.value("supportsPreset").toBool(), c.preset) << c.id;
        EXPECT_EQ(map.value("presets").toStringList(), c.presets) << c.id;
        EXPECT_EQ(map.value("defaultPreset").toString(), c.defaultPreset) << c.id;
        EXPECT_EQ(map.value("defaultCrf").toInt(), c.defaultCrf) << c.id;
        EXPECT_EQ(map.value("container").toString(), c.container) << c.id;
    }
    // Ids are matched case-sensitively, and an unknown one gives null.
    EXPECT_EQ(findVideoCodecOption("H264"), nullptr);
    EXPECT_EQ(findAudioCodecOption("vorbis"), nullptr);
    const QVariantMap flac = audioCodecRow(*findAudioCodecOption("flac"));
    EXPECT_TRUE(flac.value("lossless").toBool());
    EXPECT_EQ(flac.value("label").toString(), "FLAC");
    EXPECT_EQ(flac.value("container").toString(), "mkv");
    // A codec without presets may have no list at all; null must give an empty list.
    EXPECT_TRUE(presetListToStringList(nullptr).isEmpty());
}

TEST(ExportSettingsMap, DefaultsAndMapsKeepWhatIsNotGiven)
{
    // This machine has libx264 and the native AAC encoder.
    const ExportSettings defaults = defaultExportSettings();
    EXPECT_EQ(defaults.videoCodecId, "h264");
    EXPECT_EQ(defaults.crf, 23);
    EXPECT_EQ(defaults.videoPreset, "medium");
    EXPECT_EQ(defaults.audioCodecId, "aac");
    EXPECT_EQ(defaults.rateControl, "crf");
    // Height 0 keeps the project's size, as the "source" scale option below also has it.
    EXPECT_EQ(defaults.targetHeight, 0);
    EXPECT_EQ(defaults.videoBitrateKbps, 12000);
    EXPECT_EQ(defaults.audioBitrateKbps, 192);

    // Only one key is given, so the other fields must come from the defaults.
    ExportSettings s = exportSettingsFromMap({{"crf", 18}});
    EXPECT_EQ(s.crf, 18);
    EXPECT_EQ(exportSettingsToMap(s).value("videoCodecId"), QVariant("h264"));
    // Values are converted leniently: the string "720" becomes 720, and 96.7 is rounded to 97, not
    // cut to 96.
    s = exportSettingsFromMap({{"videoCodecId", "no_such_codec"}, {"targetHeight", "720"}, {"audioBitrateKbps", 96.7}});
    EXPECT_EQ(s.videoCodecId, "no_such_codec") << "validated by the export, not here";
    EXPECT_EQ(s.targetHeight, 720);
    EXPECT_EQ(s.audioBitrateKbps, 97);
    const QVariantMap all = exportSettingsToMap(defaults);
    // QVariantMap keeps its keys sorted, hence the alphabetical order.
    EXPECT_EQ(all.keys(), (QStringList{"audioBitrateKbps", "audioCodecId", "crf", "rateControl", "targetHeight",
                                       "videoBitrateKbps", "videoCodecId", "videoPreset"}));
    const ExportSettings back = exportSettingsFromMap(all);
    EXPECT_EQ(exportSettingsToMap(back), all);
}

TEST(ExportScaleOptions, EvenSizesNeverUpscaledPortraitIncluded)
{
    struct Case {
        int w, h;
        QStringList labels;
    };
    // Widths follow the aspect ratio and end up even: 480 × 1920 / 1080 = 853.3 gives 852, 1080 ×
    // 1080 / 1920 = 607.5 gives 608, and 405 gives 404. Presets go by height, in portrait too, and
    // appear only when lower than the project, so 1280×720 has no 720p row. A size of 1×1 is
    // raised to 2×2, and a zero side gives no rows.
    const Case cases[] = {
        {1920, 1080, {"Same as project · 1920×1080", "720p · 1280×720", "480p · 852×480"}},
        {3840, 2160, {"Same as project · 3840×2160", "1080p · 1920×1080", "720p · 1280×720", "480p · 852×480"}},
        {1280, 720, {"Same as project · 1280×720", "480p · 852×480"}},
        {1080, 1920, {"Same as project · 1080×1920", "1080p · 608×1080", "720p · 404×720", "480p · 270×480"}},
        {641, 361, {"Same as project · 640×360"}},
        {1, 1, {"Same as project · 2×2"}},
        {0, 1080, {}},
    };
    for (const Case &c : cases) {
        const QVariantList rows = exportScaleOptions(c.w, c.h);
        QStringList labels;
        for (const QVariant &row : rows) {
            const QVariantMap map = row.toMap();
            labels.append(map.value("label").toString());
            // Video with 4:2:0 chroma halves both sides, so odd sizes cannot be encoded cleanly.
            EXPECT_EQ(map.value("width").toInt() % 2, 0);
            EXPECT_EQ(map.value("height").toInt() % 2, 0);
        }
        EXPECT_EQ(labels, c.labels) << c.w << "x" << c.h;
    }
    const QVariantMap source = exportScaleOptions(1920, 1080).first().toMap();
    EXPECT_EQ(source.value("id").toString(), "source");
    EXPECT_EQ(source.value("targetHeight").toInt(), 0);
    EXPECT_EQ(source.value("videoBitrateKbps").toInt(), 16000);
    ASSERT_NE(findExportPreset("720p"), nullptr);
    EXPECT_EQ(findExportPreset("720p")->videoBitrateKbps, 8000);
    EXPECT_EQ(findExportPreset("4k"), nullptr);
}

TEST(ExportContainers, PreferredContainerSuffixAndFilters)
{
    struct Case {
        const char *video, *audio, *container;
    };
    // Both codecs decide: VP9 is WebM with Opus but Matroska with AAC. Pairs that fit neither MP4
    // nor WebM, unknown ids included, fall back to Matroska.
    const Case cases[] = {
        {"h264", "aac", "mp4"},  {"h264", "mp3", "mp4"},   {"h264", "ac3", "mp4"},  {"vp9", "opus", "webm"},
        {"vp8", "vorbis", "webm"}, {"h264", "opus", "mkv"}, {"h264", "flac", "mkv"}, {"vp9", "aac", "mkv"},
        {"ffv1", "aac", "mkv"},  {"nothing", "aac", "mkv"}, {"av1_svt", "aac", "mp4"}, {"h265_10", "aac", "mkv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(preferredContainer(c.video, c.audio), c.container) << c.video << " + " << c.audio;

    EXPECT_EQ(containerFileSuffix("webm"), "webm");
    EXPECT_EQ(containerFileSuffix("mkv"), "mkv");
    // The match is case-sensitive, and an unrecognised container gets "mp4", unlike the Matroska
    // fallback above.
    EXPECT_EQ(containerFileSuffix("MKV"), "mp4");
    EXPECT_EQ(containerFileSuffix("mp4"), "mp4");
    // WebM offers only itself, while MP4 and Matroska offer each other, with the preferred one
    // first.
    EXPECT_EQ(exportSaveFilters("webm"), QStringList{"WebM video (*.webm)"});
    EXPECT_EQ(exportSaveFilters("mkv"), (QStringList{"Matroska video (*.mkv)", "MP4 video (*.mp4)"}));
    EXPECT_EQ(exportSaveFilters("mp4"), (QStringList{"MP4 video (*.mp4)", "Matroska video (*.mkv)"}));
}

} // namespace
