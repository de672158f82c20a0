#include "ai/mattewriter.h"
#include "ai/sam2segmenter.h"
#include "ai/sam2tracker.h"
#include "mattereader.h"
#include "sam2fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

namespace {

using sam2fixtures::featureLevel;
using sam2fixtures::noMemoryLevel;
using sam2fixtures::Sam2Test;
using sam2fixtures::syntheticEmbedding;
using sam2fixtures::temporalEncoding;

constexpr size_t kTokens = 4096;
constexpr size_t kPointerTokens = 7 * kTokens;

// What the stand-in makes of the synthetic embeddings (see sam2fixtures.h and the stand-in script).
// A seed frame is decoded from its feats2NoMem, a tracked frame from the attention output, its feats2
// negated. The decoder's object score is the largest value of the decoded embedding's channel 1; a
// seed's mask logits are the disc around the click, a tracked frame's the disc around the centroid
// of its channel 0's positive values, of which there are none: the disc around the model's (0, 0).

// The share of the 1024 x 1024 mask logits above 0 of the disc around (cx, cy), in model pixels.
float discShare(double cx, double cy)
{
    const double r2 = sam2fixtures::kDiscRadius * sam2fixtures::kDiscRadius;
    qint64 on = 0;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            on += dx * dx + dy * dy < r2 ? 1 : 0;
        }
    }
    return float(double(on) / (1024.0 * 1024.0));
}

float maskShare(bool seed)
{
    // The click (20, 20) of a 64 x 64 frame lies at (320, 320) of the model.
    static const float seedShare = discShare(320.0, 320.0);
    static const float trackedShare = discShare(0.0, 0.0);
    return seed ? seedShare : trackedShare;
}

float objectScore(int frame, bool seed)
{
    return seed ? noMemoryLevel(frame, 1, 7) : -featureLevel(frame, 1, 0);
}

// A memory token (t, c) is feats2 channel c at t, plus 1000 for a seed, plus the object score, plus
// 100 x the mask's share of positive logits; its position is feats2 channel 64 + c.
float memoryValueOf(int frame, size_t t, size_t c, bool seed)
{
    const float features = featureLevel(frame, int(c), int(t)) + (seed ? 1000.0f : 0.0f);
    return features + objectScore(frame, seed) + 100.0f * maskShare(seed);
}

// A pointer is the decoded embedding's mean per channel.
float pointerValueOf(int frame, size_t channel, bool seed)
{
    const float mean = float(frame) + 0.4375f + float(channel % 4) / 64.0f;
    return seed ? mean + 0.5f : -mean;
}

// In the runs below frame 0 is the seed.
float memoryValue(int frame, size_t t, size_t c)
{
    return memoryValueOf(frame, t, c, frame == 0);
}

float pointerValue(int frame, size_t channel)
{
    return pointerValueOf(frame, channel, frame == 0);
}

struct Gathered {
    int frameIndex = -1;
    std::vector<float> memory;
    std::vector<float> positions;
};

// Expected contents of one step's memory: the frame in each of the seven slots (0: the seed's
// conditioning memory) and in each of the sixteen pointer slots, and the divisor of the pointers'
// relative positions.
struct Expected {
    int step;
    std::array<int, 7> memorySlots;
    std::array<int, 16> pointers;
    int divisor;
};

void expectMemory(const Gathered &g, const Expected &e)
{
    SCOPED_TRACE(testing::Message() << "step " << e.step);
    ASSERT_EQ(g.frameIndex, e.step);
    ASSERT_EQ(g.memory.size(), size_t(28736) * 64);
    ASSERT_EQ(g.positions.size(), size_t(28736) * 64);
    for (int k = 0; k < 7; ++k) {
        const int frame = e.memorySlots[size_t(k)];
        const int row = frame == 0 ? 6 : k - 1;
        for (size_t t : {size_t(0), size_t(1), size_t(7), size_t(4095)}) {
            for (size_t c : {size_t(0), size_t(1), size_t(63)}) {
                const size_t at = (size_t(k) * kTokens + t) * 64 + c;
                EXPECT_FLOAT_EQ(g.memory[at], memoryValue(frame, t, c)) << "slot " << k << " token " << t;
                EXPECT_FLOAT_EQ(g.positions[at], featureLevel(frame, int(64 + c), int(t)) + temporalEncoding(row, int(c)))
                    << "slot " << k << " token " << t;
            }
        }
    }
    for (int j = 0; j < 16; ++j) {
        const int frame = e.pointers[size_t(j)];
        const float relative = float(e.step - frame) / float(e.divisor);
        for (size_t s = 0; s < 4; ++s) {
            for (size_t c : {size_t(0), size_t(3), size_t(63)}) {
                const size_t at = (kPointerTokens + 4 * size_t(j) + s) * 64 + c;
                EXPECT_FLOAT_EQ(g.memory[at], pointerValue(frame, s * 64 + c)) << "pointer " << j;
                EXPECT_FLOAT_EQ(g.positions[at], relative + float(c)) << "pointer " << j;
            }
        }
    }
}

class Sam2TrackerTest : public Sam2Test {
protected:
    // A tracker on a model with one part replaced (none: the plain stand-in), watching its memory.
    std::unique_ptr<Sam2Tracker> tracker(const QString &part = QString())
    {
        useModel(part.isEmpty() ? modelCopy(QStringLiteral("model")) : modelWithPart(part));
        m_engine = std::make_unique<Sam2Segmenter>();
        std::unique_ptr<Sam2Tracker> t = m_engine->createTracker();
        EXPECT_NE(t, nullptr) << m_engine->lastError().toStdString();
        if (t)
            t->setMemoryObserver([this](int frameIndex, const std::vector<float> &memory, const std::vector<float> &positions) {
                m_gathered.push_back({frameIndex, memory, positions});
            });
        return t;
    }

    static Sam2Prompt click() { return {{{20, 20}}, {1}}; }

    std::unique_ptr<Sam2Segmenter> m_engine;
    std::vector<Gathered> m_gathered;
};

TEST_F(Sam2TrackerTest, TwentyStepsFillTheMemorySlotsAndPointers)
{
    std::unique_ptr<Sam2Tracker> t = tracker();
    ASSERT_TRUE(t);
    const Sam2MaskResult seeded = t->seed(syntheticEmbedding(0), click());
    ASSERT_TRUE(seeded.valid) << seeded.error.toStdString();
    EXPECT_FALSE(seeded.objectAbsent);
    for (int frame = 1; frame <= 20; ++frame) {
        const Sam2MaskResult r = t->step(syntheticEmbedding(frame));
        ASSERT_TRUE(r.valid) << r.error.toStdString();
        // Nothing bright in these embeddings: the object is absent, the memory still grows.
        EXPECT_TRUE(r.objectAbsent);
        EXPECT_EQ(r.coverage, 0.0);
        EXPECT_EQ(sam2fixtures::maskStats(r.mask).count, 0);
    }
    ASSERT_EQ(m_gathered.size(), 20u);

    const Expected table[] = {
        // No stored memory: every slot the seed's, the one pointer the seed's at frame 0.
        {1, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {2, {0, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {3, {0, 2, 1, 1, 1, 1, 1}, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {7, {0, 6, 5, 4, 3, 2, 1}, {6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6},
        // Seven memories stored: the oldest has left.
        {8, {0, 7, 6, 5, 4, 3, 2}, {7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 7},
        {10, {0, 9, 8, 7, 6, 5, 4}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0}, 9},
        {16, {0, 15, 14, 13, 12, 11, 10}, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 15},
        // Sixteen tracked pointers: the seed's has left, its conditioning memory stays.
        {17, {0, 16, 15, 14, 13, 12, 11}, {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 15},
        {20, {0, 19, 18, 17, 16, 15, 14}, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4}, 15},
    };
    for (const Expected &e : table)
        expectMemory(m_gathered[size_t(e.step - 1)], e);

    // Between steps the memory can be asked for too: frame 20 is stored by now.
    std::vector<float> memory;
    std::vector<float> positions;
    ASSERT_TRUE(t->gatherMemory(&memory, &positions, nullptr));
    EXPECT_FLOAT_EQ(memory[kTokens * 64], memoryValue(20, 0, 0));
    EXPECT_FLOAT_EQ(memory[kPointerTokens * 64], pointerValue(20, 0));
}

TEST_F(Sam2TrackerTest, SeedingAgainRestartsTheMemory)
{
    std::unique_ptr<Sam2Tracker> t = tracker();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->seed(syntheticEmbedding(0), click()).valid);
    for (int frame = 1; frame <= 3; ++frame)
        ASSERT_TRUE(t->step(syntheticEmbedding(frame)).valid);
    // A new seed frame, drawn from frame 50's features.
    Sam2Embedding reseed = syntheticEmbedding(50);
    ASSERT_TRUE(t->seed(reseed, click()).valid);
    m_gathered.clear();
    ASSERT_TRUE(t->step(syntheticEmbedding(51)).valid);
    ASSERT_EQ(m_gathered.size(), 1u);
    const Gathered &g = m_gathered.front();
    EXPECT_EQ(g.frameIndex, 1);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_FLOAT_EQ(g.memory[k * kTokens * 64 + 5], memoryValueOf(50, 0, 5, true)) << k;
        EXPECT_FLOAT_EQ(g.positions[k * kTokens * 64 + 5], featureLevel(50, 69, 0) + temporalEncoding(6, 5)) << k;
    }
    for (size_t j = 0; j < 16; ++j) {
        const size_t at = (kPointerTokens + 4 * j) * 64 + 2;
        EXPECT_FLOAT_EQ(g.memory[at], pointerValueOf(50, 2, true)) << j;
        EXPECT_FLOAT_EQ(g.positions[at], 1.0f + 2.0f) << j;
    }
}

TEST_F(Sam2TrackerTest, PointersOfAnotherLengthLeaveTheirTokensAtZero)
{
    std::unique_ptr<Sam2Tracker> t = tracker(QStringLiteral("mask_decoder-short-pointer.onnx"));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->seed(syntheticEmbedding(0), click()).valid);
    ASSERT_TRUE(t->step(syntheticEmbedding(1)).valid);
    ASSERT_TRUE(t->step(syntheticEmbedding(2)).valid);
    ASSERT_EQ(m_gathered.size(), 2u);
    for (const Gathered &g : m_gathered) {
        const auto zero = [](float v) { return v == 0.0f; };
        EXPECT_TRUE(std::all_of(g.memory.begin() + kPointerTokens * 64, g.memory.end(), zero));
        EXPECT_TRUE(std::all_of(g.positions.begin() + kPointerTokens * 64, g.positions.end(), zero));
        // The memory slots are filled as ever.
        EXPECT_FLOAT_EQ(g.memory[0], memoryValue(0, 0, 0));
    }
}

TEST_F(Sam2TrackerTest, StepsAndSeedsCheckTheirInput)
{
    std::unique_ptr<Sam2Tracker> t = tracker();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->step(syntheticEmbedding(1)).error, QStringLiteral("SAM2 track stepped before it was seeded"));
    std::vector<float> memory;
    std::vector<float> positions;
    QString error;
    EXPECT_FALSE(t->gatherMemory(&memory, &positions, &error));
    EXPECT_EQ(error, QStringLiteral("SAM2 track has no conditioning memory"));

    struct Seed {
        const char *name;
        Sam2Embedding embedding;
        Sam2Prompt prompt;
    };
    const Seed seeds[] = {{"invalid embedding", Sam2Embedding(), click()},
                          {"no points", syntheticEmbedding(0), {}},
                          {"two points, one label", syntheticEmbedding(0), {{{1, 1}, {2, 2}}, {1}}}};
    for (const Seed &s : seeds) {
        SCOPED_TRACE(s.name);
        const Sam2MaskResult r = t->seed(s.embedding, s.prompt);
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(r.error, QStringLiteral("SAM2 track seed needs a valid frame and prompt"));
        // Still unseeded.
        EXPECT_EQ(t->step(syntheticEmbedding(1)).error, QStringLiteral("SAM2 track stepped before it was seeded"));
    }

    ASSERT_TRUE(t->seed(syntheticEmbedding(0), click()).valid);
    EXPECT_EQ(t->step(Sam2Embedding()).error, QStringLiteral("SAM2 track stepped with an invalid frame"));
    // A refused step does not count: the next one is frame 1.
    ASSERT_TRUE(t->step(syntheticEmbedding(1)).valid);
    ASSERT_EQ(m_gathered.size(), 1u);
    EXPECT_EQ(m_gathered.front().frameIndex, 1);
}

TEST_F(Sam2TrackerTest, ModelOutputsOfOtherSizesFailTheSeedOrTheStep)
{
    struct Case {
        const char *part;
        bool failsAtSeed;
        const char *error;
        bool prefixOnly;
    };
    const Case cases[] = {
        {"memory_encoder-short-positions.onnx", true,
         "SAM2 memory encode failed: memory_encoder.onnx output memory_pos holds 131072 values; 262144 are expected.",
         false},
        {"memory_encoder-no-positions.onnx", true, "SAM2 memory encode failed: memory_encoder.onnx has no output memory_pos.",
         false},
        // Memory tokens of another size fail without a text of their own.
        {"memory_encoder-short-tokens.onnx", true, "", false},
        // A 256 x 256 mask cannot be the memory encoder's 1024 x 1024 input.
        {"mask_decoder-flat.onnx", true, "SAM2 memory encode failed: ", true},
        {"memory_attention-short.onnx", false,
         "SAM2 memory attention failed: memory_attention.onnx output image_embed holds 262144 values; 1048576 are "
         "expected.",
         false},
        {"pointer_tpos-short.onnx", false,
         "SAM2 pointer encoding failed: pointer_tpos.onnx output temporal_code holds 512 values; 1024 are expected.",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        m_gathered.clear();
        std::unique_ptr<Sam2Tracker> t = tracker(QLatin1String(c.part));
        ASSERT_TRUE(t);
        const Sam2MaskResult seeded = t->seed(syntheticEmbedding(0), click());
        const auto expectError = [&](const Sam2MaskResult &r) {
            EXPECT_FALSE(r.valid);
            if (c.prefixOnly) {
                EXPECT_TRUE(r.error.startsWith(QLatin1String(c.error))) << r.error.toStdString();
            } else {
                EXPECT_EQ(r.error, QLatin1String(c.error));
            }
        };
        if (c.failsAtSeed) {
            expectError(seeded);
            EXPECT_EQ(t->step(syntheticEmbedding(1)).error, QStringLiteral("SAM2 track stepped before it was seeded"));
            continue;
        }
        ASSERT_TRUE(seeded.valid) << seeded.error.toStdString();
        expectError(t->step(syntheticEmbedding(1)));
        // The tracker goes on, a frame further, with nothing stored.
        expectError(t->step(syntheticEmbedding(2)));
        if (!m_gathered.empty()) {
            EXPECT_EQ(m_gathered.back().frameIndex, 2);
            EXPECT_FLOAT_EQ(m_gathered.back().memory[kTokens * 64], memoryValue(0, 0, 0));
        }
    }

    // A frame-made embedding whose features are too short for the attention's tokens.
    std::unique_ptr<Sam2Tracker> t = tracker();
    ASSERT_TRUE(t->seed(syntheticEmbedding(0), click()).valid);
    Sam2Embedding shortened = syntheticEmbedding(1);
    shortened.feats2.resize(100);
    EXPECT_EQ(t->step(shortened).error, QStringLiteral("SAM2 memory attention failed: the frame's features hold 100 and "
                                                       "1048576 values; 1048576 each are needed."));
}

TEST_F(Sam2TrackerTest, TheSeedTakesEveryPointWithItsLabel)
{
    // 16 model pixels to a frame pixel: a disc of 6 frame pixels around the included point, holes of
    // 3 around the excluded ones, one inside the disc and one away from it.
    std::unique_ptr<Sam2Tracker> t = tracker();
    ASSERT_TRUE(t);
    const Sam2MaskResult seeded = t->seed(syntheticEmbedding(0), {{{20, 20}, {24, 20}, {44, 44}}, {1, 0, 0}});
    ASSERT_TRUE(seeded.valid) << seeded.error.toStdString();
    EXPECT_EQ(sam2fixtures::maskAt(seeded.mask, {20, 20}), 255);
    EXPECT_EQ(sam2fixtures::maskAt(seeded.mask, {24, 20}), 0);
    EXPECT_EQ(sam2fixtures::maskAt(seeded.mask, {16, 20}), 255);
    EXPECT_EQ(sam2fixtures::maskAt(seeded.mask, {44, 44}), 0);
}

TEST_F(Sam2TrackerTest, ASubjectIsFollowedThroughTwentyFramesIntoAMatte)
{
    useModel(modelCopy(QStringLiteral("model")));
    Sam2Segmenter engine;
    std::unique_ptr<Sam2Tracker> t = engine.createTracker();
    ASSERT_TRUE(t) << engine.lastError().toStdString();

    const QSize size(320, 240);
    const auto centre = [](int i) { return QPointF(60.0 + 9.0 * i, 100.0 + 2.5 * i); };
    // Frame 10 has no subject.
    const auto frameAt = [&](int i) { return sam2fixtures::discFrame(size, centre(i), i == 10 ? 0.0 : 30.0); };

    const QString path = tempPath(QStringLiteral("subject.mp4"));
    MatteWriter matte;
    QString error;
    ASSERT_TRUE(matte.open(path, size, 30, 1, &error)) << error.toStdString();
    QList<QImage> masks;
    int absent = 0;
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE(i);
        const Sam2Embedding embedding = engine.encodeFrame(frameAt(i));
        ASSERT_TRUE(embedding.valid) << engine.lastError().toStdString();
        const Sam2MaskResult r = i == 0 ? t->seed(embedding, {{centre(0)}, {1}}) : t->step(embedding);
        ASSERT_TRUE(r.valid) << r.error.toStdString();
        absent += r.objectAbsent ? 1 : 0;
        const sam2fixtures::MaskStats stats = sam2fixtures::maskStats(r.mask);
        if (i == 10) {
            EXPECT_TRUE(r.objectAbsent);
            EXPECT_EQ(stats.count, 0);
        } else {
            EXPECT_FALSE(r.objectAbsent);
            EXPECT_NEAR(stats.centroid.x(), centre(i).x(), 3.0);
            EXPECT_NEAR(stats.centroid.y(), centre(i).y(), 3.0);
            EXPECT_EQ(sam2fixtures::maskAt(r.mask, centre(i).toPoint()), 255);
        }
        masks.append(r.mask);
        ASSERT_TRUE(matte.writeFrame(r.mask, &error)) << error.toStdString();
    }
    EXPECT_EQ(absent, 1);
    ASSERT_TRUE(matte.finish(&error)) << error.toStdString();

    const mattereader::Matte written = mattereader::read(path);
    ASSERT_EQ(written.pictures.size(), masks.size());
    for (qsizetype i = 0; i < masks.size(); ++i) {
        QByteArray expected;
        for (int y = 0; y < size.height(); ++y)
            expected.append(reinterpret_cast<const char *>(masks[i].constScanLine(y)), size.width());
        EXPECT_EQ(written.pictures[i].luma, expected) << "frame " << i;
    }
}

} // namespace
