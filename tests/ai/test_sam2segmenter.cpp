#include "ai/sam2segmenter.h"
#include "ai/sam2tracker.h"
#include "sam2fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using sam2fixtures::kDiscRadius;
using sam2fixtures::Sam2Test;

// A constants.json whose temporal encoding has `rows` rows of `columns` numbers, plus other keys.
QByteArray constantsJson(int rows = 7, int columns = 64, const QJsonObject &extra = {})
{
    // The encoding is inserted after the extra keys, so it would replace one of the same name
    // among them.
    QJsonObject object = extra;
    QJsonArray encoding;
    // Each number is 100 times its row plus its column, so row 3, column 5 holds 305 and no two of
    // the default 7 x 64 are alike.
    for (int r = 0; r < rows; ++r) {
        QJsonArray row;
        for (int c = 0; c < columns; ++c)
            row.append(double(r * 100 + c));
        encoding.append(row);
    }
    object.insert(QStringLiteral("memory_temporal_positional_encoding"), encoding);
    return QJsonDocument(object).toJson();
}

TEST_F(Sam2Test, TheMaskIsTheDiscAroundTheClickedPointAtEverySize)
{
    useModel(modelCopy(QStringLiteral("model")));
    Sam2Segmenter engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();

    struct Case {
        QSize size;
        QPointF click;
    };
    const Case cases[] = {{{1920, 1080}, {960, 540}}, {{640, 480}, {100, 380}}, {{333, 777}, {300, 50}},
                          {{1024, 1024}, {512, 512}}, {{64, 48}, {10, 10}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        const Sam2Embedding embedding = engine.encodeFrame(sam2fixtures::discFrame(c.size, {}, 0, QColor(200, 200, 200)));
        ASSERT_TRUE(embedding.valid) << engine.lastError().toStdString();
        EXPECT_EQ(embedding.frameSize, c.size);

        const Sam2MaskResult result = engine.predict(embedding, {{c.click}, {1}});
        ASSERT_TRUE(result.valid) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_FALSE(result.objectAbsent);
        EXPECT_FLOAT_EQ(result.iou, 0.1f);
        ASSERT_EQ(result.mask.size(), c.size);
        ASSERT_EQ(result.mask.format(), QImage::Format_Grayscale8);

        // In model pixels: the click lands at 1024 / width and 1024 / height of its place.
        const double sx = 1024.0 / c.size.width();
        const double sy = 1024.0 / c.size.height();
        // One frame pixel on the shorter side, in model pixels, plus 2: about 2.95 at 1920 x 1080
        // but 23.3 at 64 x 48. Pixels within that distance of the circle are not judged, as
        // scaling may put them on either side.
        const double margin = 1024.0 / std::min(c.size.width(), c.size.height()) + 2.0;
        int wrong = 0;
        qint64 on = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            const uchar *line = result.mask.constScanLine(y);
            for (int x = 0; x < c.size.width(); ++x) {
                ASSERT_TRUE(line[x] == 0 || line[x] == 255);
                on += line[x] ? 1 : 0;
                // The added 0.5 measures from the centre of the pixel, not from its corner.
                const double d = std::hypot((x + 0.5) * sx - c.click.x() * sx, (y + 0.5) * sy - c.click.y() * sy);
                if ((d < kDiscRadius - margin && !line[x]) || (d > kDiscRadius + margin && line[x]))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(sam2fixtures::maskAt(result.mask, c.click.toPoint()), 255);
        EXPECT_DOUBLE_EQ(result.coverage, double(on) / (double(c.size.width()) * c.size.height()));
    }
}

// Rebuilds the mask from the prompt: a pixel is on when it lies in the disc of an included point
// and in no hole of an excluded one, in whatever order the points come.
TEST_F(Sam2Test, EveryPointCountsWithItsLabel)
{
    // The stand-in's mask: a disc around each included point, less a hole around each excluded one.
    useModel(modelCopy(QStringLiteral("model")));
    Sam2Segmenter engine;
    const QSize size(800, 600);
    // encodeFrame loads the model by itself when that has not happened yet. The one embedding then
    // serves all the prompts below.
    const Sam2Embedding embedding = engine.encodeFrame(sam2fixtures::discFrame(size, {}, 0, Qt::white));
    ASSERT_TRUE(embedding.valid) << engine.lastError().toStdString();
    struct Case {
        const char *name;
        // Points and labels run in parallel; label 1 includes its point and 0 excludes it.
        Sam2Prompt prompt;
        bool empty;
    };
    // At 800 x 600 a frame pixel is 1.28 model pixels wide and about 1.71 high, so the excluded
    // point 50 pixels to the right lies 64 from the disc's centre, and the one at (100, 500) about
    // 514 from it.
    const Case cases[] = {
        {"one included point", {{{400, 300}}, {1}}, false},
        {"two included points: two discs", {{{200, 150}, {600, 450}}, {1, 1}}, false},
        {"an excluded point inside the disc cuts a hole", {{{400, 300}, {450, 300}}, {1, 0}}, false},
        {"an excluded point first", {{{450, 300}, {400, 300}}, {0, 1}}, false},
        {"an excluded point away from the disc takes nothing", {{{400, 300}, {100, 500}}, {1, 0}}, false},
        {"only an excluded point: nothing", {{{400, 300}}, {0}}, true},
    };
    // In model pixels: 1024 / width and 1024 / height of frame pixels.
    const double sx = 1024.0 / size.width();
    const double sy = 1024.0 / size.height();
    const double margin = 1024.0 / std::min(size.width(), size.height()) + 2.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Sam2MaskResult result = engine.predict(embedding, c.prompt);
        ASSERT_TRUE(result.valid) << result.error.toStdString();
        EXPECT_FLOAT_EQ(result.iou, 0.1f * float(c.prompt.points.size()));
        ASSERT_EQ(result.mask.size(), size);
        int wrong = 0;
        qint64 on = 0;
        for (int y = 0; y < size.height(); ++y) {
            const uchar *line = result.mask.constScanLine(y);
            for (int x = 0; x < size.width(); ++x) {
                bool included = false;
                bool excluded = false;
                bool near = false;
                for (qsizetype i = 0; i < c.prompt.points.size(); ++i) {
                    const QPointF p = c.prompt.points[i];
                    const double d = std::hypot((x + 0.5 - p.x()) * sx, (y + 0.5 - p.y()) * sy);
                    const double radius = c.prompt.labels[i] ? kDiscRadius : sam2fixtures::kHoleRadius;
                    // A pixel close to any of the circles is left out, even if another point would
                    // settle it.
                    near = near || std::abs(d - radius) < margin;
                    if (d < radius)
                        (c.prompt.labels[i] ? included : excluded) = true;
                }
                on += line[x] ? 1 : 0;
                if (!near && (line[x] != 0) != (included && !excluded))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(on == 0, c.empty);
        EXPECT_DOUBLE_EQ(result.coverage, double(on) / (double(size.width()) * size.height()));
        for (qsizetype i = 0; i < c.prompt.points.size(); ++i) {
            // An excluded point is itself off, being the centre of its own hole. With nothing
            // included the whole mask is empty, so the point reads 0 as well.
            const bool inHole = c.prompt.labels[i] == 0;
            EXPECT_EQ(sam2fixtures::maskAt(result.mask, c.prompt.points[i].toPoint()), inHole || c.empty ? 0 : 255) << i;
        }
    }
}

// Uses a decoder that gives the same logit everywhere, so the mask is all on or all off and the
// exact cut shows. An absent object is a normal answer: the result is still valid, with an empty
// mask.
TEST_F(Sam2Test, TheMaskIsCutAtOneHalfAndEmptyWhenTheObjectIsAbsent)
{
    // The flat decoder: a 256 x 256 mask whose logits are the embedding's channel-0 mean (two more
    // masks, always on, follow it), the object score the largest value of channel 1.
    useModel(modelWithPart(QStringLiteral("mask_decoder-flat.onnx")));
    Sam2Segmenter engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    struct Case {
        const char *name;
        float logit;
        float score;
        bool absent;
        double coverage;
    };
    // The probability byte is 255 / (1 + exp(-logit)) + 0.5, cut to a whole number. Logit 0 gives
    // 127.5 + 0.5 = 128, which is on; -0.001 gives about 127.94, so 127, which is off. In the last
    // two cases a logit of 5 would fill the mask, so the score alone empties it.
    const Case cases[] = {
        {"logit 0 gives 128: on", 0.0f, 1.0f, false, 1.0},
        {"just below 0 gives 127: off", -0.001f, 1.0f, false, 0.0},
        {"score below 0: absent", 5.0f, -0.5f, true, 0.0},
        {"score exactly 0: absent", 5.0f, 0.0f, true, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sam2Embedding embedding = sam2fixtures::syntheticEmbedding(0, QSize(300, 200));
        // Values are stored channel after channel, 4096 positions each, so the first block sets
        // channel 0 and thereby the logit, the second sets channel 1 and the score.
        std::fill_n(embedding.feats2NoMem.begin(), 4096, c.logit);
        std::fill_n(embedding.feats2NoMem.begin() + 4096, 4096, c.score);
        const Sam2MaskResult result = engine.predict(embedding, {{{10, 10}}, {1}});
        ASSERT_TRUE(result.valid) << result.error.toStdString();
        EXPECT_EQ(result.objectAbsent, c.absent);
        // The always-on masks behind the first one make a wrong choice visible: the second case
        // would then have coverage 1 rather than 0.
        EXPECT_EQ(result.coverage, c.coverage);
        // Always the frame's size, whatever the decoder's mask size.
        ASSERT_EQ(result.mask.size(), QSize(300, 200));
        const sam2fixtures::MaskStats stats = sam2fixtures::maskStats(result.mask);
        EXPECT_EQ(stats.count, c.coverage > 0 ? 300 * 200 : 0);
    }
}

TEST_F(Sam2Test, AnUpscaledMaskFollowsTheInterpolatedProbabilities)
{
    // On a frame larger than the decoder's 1024 x 1024 mask, each frame pixel takes the probability
    // interpolated between the four mask pixels around it, so the edge runs between mask pixels
    // rather than in steps of whole ones.
    useModel(modelCopy(QStringLiteral("model")));
    Sam2Segmenter engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    const QSize size(2560, 1440);
    const QPointF click(1000.3, 700.6);
    // The expected disc is computed from the click alone, so a made-up embedding that carries the
    // frame size will do.
    const Sam2MaskResult result = engine.predict(sam2fixtures::syntheticEmbedding(0, size), {{click}, {1}});
    ASSERT_TRUE(result.valid) << result.error.toStdString();
    ASSERT_EQ(result.mask.size(), size);

    // The probability bytes of the stand-in's disc logits, as the engine makes them.
    const double sx = 1024.0 / size.width();
    const double sy = 1024.0 / size.height();
    const float cx = float(click.x() * sx);
    const float cy = float(click.y() * sy);
    const auto probability = [&](int mx, int my) {
        // Beyond the border the outermost mask pixel is repeated, so all four neighbours exist for
        // the first and last rows and columns.
        mx = std::clamp(mx, 0, 1023);
        my = std::clamp(my, 0, 1023);
        const float dx = float(mx) + 0.5f - cx;
        const float dy = float(my) + 0.5f - cy;
        const float r = float(kDiscRadius);
        // Zero on the circle and positive inside. Near the edge it is close to the distance from
        // the circle in model pixels, which gives a smooth slope to interpolate.
        const float logit = (r * r - (dx * dx + dy * dy)) / (2.0f * r);
        return std::clamp(std::trunc(255.0f / (1.0f + std::exp(-logit)) + 0.5f), 0.0f, 255.0f);
    };
    // Rounding inside the scaler moves a value by a level or two; a frame pixel whose interpolated
    // value is that close to the cut may go either way.
    const double ambiguous = 3.0;
    int edge = 0;
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
        // Maps the centre of a frame pixel to mask coordinates in which whole numbers are pixel
        // centres. Row 0 gives 0.5 x 0.711 - 0.5 = -0.14, so y0 is -1 and fy about 0.86; the clamp
        // then takes mask row 0 for both neighbours.
        const double my = (y + 0.5) * sy - 0.5;
        const int y0 = int(std::floor(my));
        const double fy = my - y0;
        const uchar *line = result.mask.constScanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double mx = (x + 0.5) * sx - 0.5;
            const int x0 = int(std::floor(mx));
            const double fx = mx - x0;
            const double v = (1 - fy) * ((1 - fx) * probability(x0, y0) + fx * probability(x0 + 1, y0))
                + fy * ((1 - fx) * probability(x0, y0 + 1) + fx * probability(x0 + 1, y0 + 1));
            // Looks only at the slope of the edge, values from 63.5 to 191.5; pixels deep inside
            // or far outside would say nothing about the interpolation.
            if (std::abs(v - 127.5) > 64.0)
                continue;
            ++edge;
            if (std::abs(v - 127.5) > ambiguous && (line[x] != 0) != (v > 127.5))
                ++wrong;
        }
    }
    // Guards against a loop that skipped nearly everything, which would make the zero below
    // worthless.
    EXPECT_GT(edge, 2000);
    EXPECT_EQ(wrong, 0);
}

// Unusable input to predict comes back as an invalid result with a text and a null mask, while
// lastError() stays empty.
TEST_F(Sam2Test, PredictionsNeedAValidEmbeddingAndMatchingPoints)
{
    useModel(modelCopy(QStringLiteral("model")));
    Sam2Segmenter engine;
    const Sam2Embedding valid = engine.encodeFrame(sam2fixtures::discFrame({64, 64}, {}, 0, Qt::white));
    ASSERT_TRUE(valid.valid);
    // Still flagged valid and full of features, so the width of 0 alone is what gets it refused.
    Sam2Embedding sizeless = valid;
    sizeless.frameSize = QSize(0, 64);
    struct Case {
        const char *name;
        Sam2Embedding embedding;
        Sam2Prompt prompt;
        const char *error;
    };
    const Case cases[] = {
        {"default embedding", Sam2Embedding(), {{{1, 1}}, {1}}, "SAM2 called without a valid embedding"},
        {"empty frame size", sizeless, {{{1, 1}}, {1}}, "SAM2 called without a valid embedding"},
        {"no points", valid, {}, "SAM2 needs at least one prompt point"},
        {"three points, two labels", valid, {{{1, 1}, {2, 2}, {3, 3}}, {1, 1}}, "SAM2 needs at least one prompt point"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Sam2MaskResult result = engine.predict(c.embedding, c.prompt);
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(result.error, QLatin1String(c.error));
        EXPECT_TRUE(result.mask.isNull());
    }
    // Failures of a prediction stay in its result.
    EXPECT_TRUE(engine.lastError().isEmpty());
    // A null frame: no embedding and no new error text.
    EXPECT_FALSE(engine.encodeFrame(QImage()).valid);
    EXPECT_TRUE(engine.lastError().isEmpty());
}

// The expected level of a colour plane is (byte / 255 - mean) / std; red 200 with the presets
// gives (0.7843 - 0.485) / 0.229, about 1.307. The constants file may override means and
// deviations one by one: a missing or non-numeric entry keeps its preset, and a fourth one is
// ignored.
TEST_F(Sam2Test, FramesAreNormalisedPlaneByPlane)
{
    struct Case {
        const char *name;
        QJsonObject constants;
        float mean[3];
        float std[3];
    };
    const Case cases[] = {
        {"presets", {}, {0.485f, 0.456f, 0.406f}, {0.229f, 0.224f, 0.225f}},
        {"two means replace the first two",
         {{QStringLiteral("image_mean"), QJsonArray{0.5, 0.25}}},
         {0.5f, 0.25f, 0.406f},
         {0.229f, 0.224f, 0.225f}},
        {"a non-number keeps its preset",
         {{QStringLiteral("image_std"), QJsonArray{1.0, QStringLiteral("x"), 0.5, 9.0}}},
         {0.485f, 0.456f, 0.406f},
         {1.0f, 0.224f, 0.5f}},
    };
    // Three different levels, so that swapped colour planes would show.
    const int bytes[3] = {200, 100, 30};
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = modelCopy(QStringLiteral("case%1").arg(index++));
        const QString path = QDir(dir).filePath(QStringLiteral("constants.json"));
        // The case's keys are laid over the file that came with the copy, which keeps the temporal
        // encoding that loading requires.
        QJsonObject constants = QJsonDocument::fromJson(readFile(path)).object();
        for (auto it = c.constants.begin(); it != c.constants.end(); ++it)
            constants.insert(it.key(), it.value());
        writeFile(path, QJsonDocument(constants).toJson());
        useModel(dir);
        Sam2Segmenter engine;
        const Sam2Embedding e = engine.encodeFrame(sam2fixtures::discFrame({50, 40}, {}, 0, QColor(bytes[0], bytes[1], bytes[2])));
        ASSERT_TRUE(e.valid) << engine.lastError().toStdString();
        ASSERT_EQ(e.feats0.size(), size_t(32) * 256 * 256);
        ASSERT_EQ(e.feats1.size(), size_t(64) * 128 * 128);
        ASSERT_EQ(e.feats2.size(), size_t(256) * 4096);
        for (int channel : {0, 1, 2, 3, 128, 255}) {
            const int plane = channel % 3;
            const float level = (float(bytes[plane]) / 255.0f - c.mean[plane]) / c.std[plane];
            for (size_t t : {size_t(0), size_t(2049), size_t(4095)}) {
                // The level, its negative, and half the level plus the channel number tell the
                // three outputs apart, so mixing them up fails.
                EXPECT_NEAR(e.feats2NoMem[size_t(channel) * 4096 + t], level, 1e-5) << channel;
                EXPECT_NEAR(e.feats2[size_t(channel) * 4096 + t], -level, 1e-5) << channel;
                // The looser tolerance leaves room for float precision at values near 255, where
                // neighbouring floats are about 0.000015 apart.
                EXPECT_NEAR(e.visionPosEmbed[size_t(channel) * 4096 + t], 0.5f * level + float(channel), 1e-4) << channel;
            }
            // feats0 has 32 channels of 256 x 256 = 65536 values; a higher channel would index
            // past its end.
            if (channel < 32) {
                EXPECT_NEAR(e.feats0[size_t(channel) * 65536 + 777], level, 1e-5) << channel;
            }
        }
    }
}

// An unfit constants file must give the listed text, and the engine must keep refusing after the
// file has been put right.
TEST_F(Sam2Test, ConstantsThatDoNotFitFailTheLoadForGood)
{
    struct Case {
        const char *name;
        QByteArray constants;
        const char *error; // empty: loads
    };
    // The encoding is kept correct here, so the one named key is what gets the file refused.
    const auto shape = [](const char *key, int value) {
        return constantsJson(7, 64, {{QLatin1String(key), value}});
    };
    // Text that does not parse counts like an empty object: the shape keys take their defaults,
    // and the first complaint is the lack of rows.
    const Case cases[] = {
        {"not JSON", "{ not json", "SAM2 temporal positional encoding has 0 rows, expected 7"},
        {"no encoding", "{}", "SAM2 temporal positional encoding has 0 rows, expected 7"},
        {"image_size", shape("image_size", 512), "SAM2 model has unexpected shape constants"},
        {"feat_size", shape("feat_size", 32), "SAM2 model has unexpected shape constants"},
        {"hidden_dim", shape("hidden_dim", 128), "SAM2 model has unexpected shape constants"},
        {"mem_dim", shape("mem_dim", 32), "SAM2 model has unexpected shape constants"},
        {"num_maskmem", shape("num_maskmem", 6), "SAM2 model has unexpected shape constants"},
        {"max_object_pointers", shape("max_object_pointers", 8), "SAM2 model has unexpected shape constants"},
        {"six rows", constantsJson(6), "SAM2 temporal positional encoding has 6 rows, expected 7"},
        {"eight rows", constantsJson(8), "SAM2 temporal positional encoding has 8 rows, expected 7"},
        {"short row", [] {
             QJsonObject o = QJsonDocument::fromJson(constantsJson()).object();
             QJsonArray rows = o.value(QStringLiteral("memory_temporal_positional_encoding")).toArray();
             QJsonArray row = rows.at(3).toArray();
             row.removeLast();
             rows.replace(3, row);
             o.insert(QStringLiteral("memory_temporal_positional_encoding"), rows);
             return QJsonDocument(o).toJson();
         }(), "SAM2 temporal positional encoding row 3 is malformed"},
        {"a row that is no array", [] {
             QJsonObject o = QJsonDocument::fromJson(constantsJson()).object();
             QJsonArray rows = o.value(QStringLiteral("memory_temporal_positional_encoding")).toArray();
             // A number in place of row 0 leaves the count at 7, so the row count passes and the
             // row itself is refused.
             rows.replace(0, 5);
             o.insert(QStringLiteral("memory_temporal_positional_encoding"), rows);
             return QJsonDocument(o).toJson();
         }(), "SAM2 temporal positional encoding row 0 is malformed"},
        {"only the encoding: the shape keys default", constantsJson(), ""},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps a file rewritten by an earlier case out of the
        // next.
        const QString dir = modelCopy(QStringLiteral("case%1").arg(index++));
        const QString path = QDir(dir).filePath(QStringLiteral("constants.json"));
        writeFile(path, c.constants);
        useModel(dir);
        Sam2Segmenter engine;
        const bool loads = QByteArray(c.error).isEmpty();
        EXPECT_EQ(engine.ensureLoaded(), loads);
        EXPECT_EQ(engine.lastError(), QLatin1String(c.error));
        if (loads)
            continue;
        // Final for the process: a corrected file is not read again.
        writeFile(path, constantsJson());
        EXPECT_FALSE(engine.ensureLoaded());
        EXPECT_EQ(engine.lastError(), QLatin1String(c.error));
        EXPECT_EQ(engine.createTracker(), nullptr);
    }

    // A constants.json that cannot be opened (a folder of that name).
    const QString dir = modelCopy(QStringLiteral("unreadable"));
    // The file has to go first, as a folder cannot be made where a file of that name exists.
    QFile::remove(QDir(dir).filePath(QStringLiteral("constants.json")));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("constants.json")));
    useModel(dir);
    Sam2Segmenter engine;
    EXPECT_FALSE(engine.ensureLoaded());
    // The text is not the one for a model not found: the search accepts the folder, and opening
    // the file is what fails.
    EXPECT_EQ(engine.lastError(), QStringLiteral("SAM2 constants.json missing"));
}

// Gives the search several candidates in order. A folder that is absent or lacks constants.json or
// one of the ONNX files is passed over without failing the search.
TEST_F(Sam2Test, TheSearchTakesTheFirstCompleteFolder)
{
    const QString noConstants = modelCopy(QStringLiteral("no-constants"));
    QFile::remove(QDir(noConstants).filePath(QStringLiteral("constants.json")));
    const QString noPointerModel = modelCopy(QStringLiteral("no-pointer-model"));
    QFile::remove(QDir(noPointerModel).filePath(QStringLiteral("pointer_tpos.onnx")));
    // The second argument asks for the layout with the ONNX files in a subfolder named onnx, which
    // onnxFileDir() resolves below.
    const QString nested = modelCopy(QStringLiteral("nested"), true);
    const QString plain = modelCopy(QStringLiteral("plain"));
    // A name ending in tiny sets this folder apart from the nested one, whose variant is plus.
    writeFile(QDir(plain).filePath(QStringLiteral("constants.json")),
              constantsJson(7, 64, {{QStringLiteral("model"), QStringLiteral("sam2.1-hiera-tiny")}}));

    useModels({tempPath(QStringLiteral("absent")), noConstants, noPointerModel, nested, plain});
    EXPECT_EQ(Sam2Segmenter::findModelDir(), nested);
    EXPECT_EQ(Sam2Segmenter::onnxFileDir(nested), QDir(nested).filePath(QStringLiteral("onnx")));
    EXPECT_EQ(Sam2Segmenter::onnxFileDir(plain), plain);
    EXPECT_TRUE(Sam2Segmenter::isModelInstalled());
    EXPECT_EQ(Sam2Segmenter::modelVariant(), QStringLiteral("plus"));
    Sam2Segmenter engine;
    EXPECT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();

    useModels({noPointerModel, plain});
    EXPECT_EQ(Sam2Segmenter::findModelDir(), plain);
    EXPECT_EQ(Sam2Segmenter::modelVariant(), QStringLiteral("tiny"));

    useModels({noConstants, noPointerModel});
    EXPECT_FALSE(Sam2Segmenter::isModelInstalled());
    EXPECT_EQ(Sam2Segmenter::modelVariant(), QString());

    struct Name {
        QByteArray constants;
        const char *variant;
    };
    // The variant is what follows the last hyphen of the model name, or the whole name if it has
    // none; a trailing hyphen leaves nothing. A missing key or unreadable JSON also gives an empty
    // string.
    const Name names[] = {{R"({"model": "sam2.1-hiera-base-plus"})", "plus"},
                          {R"({"model": "large"})", "large"},
                          {R"({"model": "trailing-"})", ""},
                          {R"({})", ""},
                          {"not json", ""}};
    for (const Name &n : names) {
        writeFile(QDir(plain).filePath(QStringLiteral("constants.json")), n.constants);
        EXPECT_EQ(Sam2Segmenter::readModelName(plain), QLatin1String(n.variant)) << n.constants.toStdString();
    }
    EXPECT_EQ(Sam2Segmenter::readModelName(tempPath(QStringLiteral("absent"))), QString());
}

// Two kinds of failure: with no model found the engine searches again on the next call, but once a
// session failed to open it keeps that first error.
TEST_F(Sam2Test, AMissingModelIsSearchedAgainButAFailedSessionIsFinal)
{
    useModel(tempPath(QStringLiteral("later")));
    Sam2Segmenter engine;
    const QString notFound = QStringLiteral("SAM2 model not found. Place the sam2.1 video export in models/sam2 or set "
                                            "TOVEL_SAM2_MODEL_DIR.");
    EXPECT_FALSE(engine.ensureLoaded());
    EXPECT_EQ(engine.lastError(), notFound);
    EXPECT_EQ(engine.createTracker(), nullptr);
    // Loading comes before the check of the embedding, so the missing model is reported although
    // the embedding is invalid too.
    const Sam2MaskResult refused = engine.predict(Sam2Embedding(), {{{1, 1}}, {1}});
    EXPECT_EQ(refused.error, notFound);
    EXPECT_FALSE(engine.encodeFrame(sam2fixtures::discFrame({8, 8}, {}, 0)).valid);

    // Installed meanwhile: found without a restart.
    modelCopy(QStringLiteral("later"));
    EXPECT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    EXPECT_NE(engine.createTracker(), nullptr);

    // A model file that is no model.
    const QString broken = modelCopy(QStringLiteral("broken"));
    // The file is there, so the search accepts the folder and the failure arises only when the
    // session is made.
    writeFile(QDir(broken).filePath(QStringLiteral("mask_decoder.onnx")), "not a model");
    useModel(broken);
    Sam2Segmenter failing;
    EXPECT_FALSE(failing.ensureLoaded());
    const QString error = failing.lastError();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to load SAM2 model: "))) << error.toStdString();
    modelCopy(QStringLiteral("repaired"));
    useModel(tempPath(QStringLiteral("repaired")));
    // A working folder is in place by now, but this engine no longer looks.
    EXPECT_FALSE(failing.ensureLoaded());
    EXPECT_EQ(failing.lastError(), error);
}

// The input count is compared at load time, so a decoder that cannot take all five inputs is
// turned down before a frame is processed.
TEST_F(Sam2Test, AModelTakingFewerInputsThanAreFedIsRefused)
{
    useModel(modelWithPart(QStringLiteral("mask_decoder-four-inputs.onnx")));
    Sam2Segmenter engine;
    EXPECT_FALSE(engine.ensureLoaded());
    EXPECT_EQ(engine.lastError(),
              QStringLiteral("Failed to load SAM2 model: mask_decoder.onnx has 4 inputs and 1 outputs; 5 inputs are fed."));
    EXPECT_FALSE(engine.encodeFrame(sam2fixtures::discFrame({8, 8}, {}, 0)).valid);
}

// These models load, since the wrong sizes show only when they run. The short encoder output fails
// in encodeFrame, the two decoder outputs in predict, so the error turns up in different places.
TEST_F(Sam2Test, OutputsOfOtherSizesFailCleanly)
{
    struct Case {
        const char *part;
        const char *error;
    };
    const Case cases[] = {
        {"vision_encoder-short-feats2.onnx",
         "SAM2 vision encoder returned unexpected outputs: vision_encoder.onnx output feats2 holds 262144 values; "
         "1048576 are expected."},
        {"mask_decoder-one-dimension.onnx", "SAM2 decoder returned no mask"},
        {"mask_decoder-empty-iou.onnx", "SAM2 decode failed: mask_decoder.onnx output iou holds 0 values; 1 are read."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        useModel(modelWithPart(QLatin1String(c.part)));
        Sam2Segmenter engine;
        ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
        const Sam2Embedding embedding = engine.encodeFrame(sam2fixtures::discFrame({64, 64}, {}, 0, Qt::white));
        if (!embedding.valid) {
            EXPECT_EQ(engine.lastError(), QLatin1String(c.error));
            EXPECT_TRUE(embedding.feats2.empty());
            continue;
        }
        const Sam2MaskResult result = engine.predict(embedding, {{{32, 32}}, {1}});
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(result.error, QLatin1String(c.error));
        // A frame-made embedding too short for its shapes is refused by the runtime.
        Sam2Embedding shortened = embedding;
        shortened.feats1.resize(100);
        const Sam2MaskResult refused = engine.predict(shortened, {{{32, 32}}, {1}});
        EXPECT_FALSE(refused.valid);
        EXPECT_TRUE(refused.error.startsWith(QStringLiteral("SAM2 decode failed: "))) << refused.error.toStdString();
    }
}

// The map stores channel by channel, at c * 4096 + t, while tokens keep the 256 channels of a
// position together, at t * 256 + c. Channel 1 at position 63 thus moves from index 4159 to 16129.
TEST_F(Sam2Test, FeatureMapsBecomeTokensPositionByPosition)
{
    std::vector<float> map(size_t(256) * 4096);
    // The numbers stay below 16777216, so floats hold them exactly and each value is unique.
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = float(i);
    const std::vector<float> tokens = Sam2Segmenter::channelsToTokens(map);
    ASSERT_EQ(tokens.size(), map.size());
    // Positions 63 and 64 sit on either side of a row break in the 64 x 64 map.
    for (size_t t : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(4095)}) {
        for (size_t c : {size_t(0), size_t(1), size_t(255)})
            EXPECT_EQ(tokens[t * 256 + c], map[c * 4096 + t]) << t << " " << c;
    }
    // Input of another size gives an empty result, not a partly filled one.
    EXPECT_TRUE(Sam2Segmenter::channelsToTokens(std::vector<float>(100)).empty());
}

} // namespace
