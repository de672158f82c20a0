/*
 * Tracks a subject by feeding each frame's result back as memory for the next. Seeding decodes the
 * clicked points on the plain image embedding and stores the encoded outcome as the conditioning
 * memory. A step then gathers the stored memories and pointers into one token buffer, conditions
 * the new frame's features on it, decodes a mask without a prompt, and encodes that mask into
 * memory again. A successful seed must come before any step, and frames must arrive in clip order,
 * because recency is judged by the order of the queues and by the frame counter.
 */
#include "ai/sam2tracker.h"

#include "ai/sam2segmenterimpl.h"

#include <algorithm>
#include <array>

namespace {

using Impl = Sam2Segmenter::Impl;

// One of the seven slots is reserved for the seed frame, which leaves six for tracked frames.
constexpr size_t kRecentMemories = Impl::kMemorySlots - 1;
// Rows 0 to 5 of the temporal table go to tracked frames, newest first; the last row, 6, marks the
// seed frame's memory.
constexpr int kConditioningRow = Impl::kMemorySlots - 1;
// Index of the first pointer token: 7 x 4096 = 28,672, directly after the memory slots.
constexpr size_t kPointerTokens = Impl::kMemorySlots * Impl::kTokens;
constexpr size_t kPointerValues = 256;

} // namespace

Sam2Tracker::Sam2Tracker(Sam2Segmenter::Impl *engine) : m_engine(engine) {}

Sam2Tracker::~Sam2Tracker() = default;

void Sam2Tracker::setMemoryObserver(MemoryObserver observer)
{
    m_observer = std::move(observer);
}

// Everything is computed into locals first and members change only once both the decoder and the
// memory encoder have succeeded, so a failed seed leaves a running track usable.
Sam2MaskResult Sam2Tracker::seed(const Sam2Embedding &embedding, const Sam2Prompt &prompt)
{
    Sam2MaskResult result;
    if (!embedding.valid || prompt.points.isEmpty() || prompt.points.size() != prompt.labels.size()) {
        result.error = QStringLiteral("SAM2 track seed needs a valid frame and prompt");
        return result;
    }
    std::vector<float> coordinates;
    std::vector<int32_t> labels;
    Impl::encodePrompt(embedding.frameSize, prompt, &coordinates, &labels);
    std::vector<float> logits;
    std::vector<float> pointer;
    float score = 0.0f;
    result = m_engine->decodeMask(embedding, embedding.feats2NoMem, coordinates, labels, &logits, &pointer, &score);
    if (!result.valid)
        return result;

    std::vector<float> features;
    std::vector<float> positions;
    QString error;
    if (!m_engine->encodeMemory(embedding, logits, score, true, &features, &positions, &error)) {
        // The memory of an earlier seed, if any, stays as it was.
        result.valid = false;
        result.error = error;
        return result;
    }
    m_conditioningFeatures = std::move(features);
    m_conditioningPositions = std::move(positions);
    // A new seed starts another track: memories and pointers of the former subject must not mix
    // with it. The seed's pointer is queued as frame 0, the origin for later temporal distances.
    m_memoryFeatures.clear();
    m_memoryPositions.clear();
    m_objectPointers.clear();
    m_pointerFrames.clear();
    m_objectPointers.push_back(std::move(pointer));
    m_pointerFrames.push_back(0);
    m_frameIndex = 0;
    m_seeded = true;
    return result;
}

Sam2MaskResult Sam2Tracker::step(const Sam2Embedding &embedding)
{
    Sam2MaskResult result;
    if (!m_seeded) {
        result.error = QStringLiteral("SAM2 track stepped before it was seeded");
        return result;
    }
    if (!embedding.valid) {
        result.error = QStringLiteral("SAM2 track stepped with an invalid frame");
        return result;
    }
    // Advances before the models run and is not rolled back, so a frame whose step fails still
    // counts in the temporal distance to older pointers.
    ++m_frameIndex;

    std::vector<float> memory;
    std::vector<float> memoryPositions;
    if (!gatherMemory(&memory, &memoryPositions, &result.error))
        return result;
    if (m_observer)
        m_observer(m_frameIndex, memory, memoryPositions);
    std::vector<float> conditioned;
    if (!m_engine->attendMemory(embedding, memory, memoryPositions, &conditioned, &result.error))
        return result;

    // No prompt on a tracked frame: one filler point.
    std::vector<float> coordinates{0.0f, 0.0f};
    std::vector<int32_t> labels{-1};
    std::vector<float> logits;
    std::vector<float> pointer;
    float score = 0.0f;
    // Unlike the seed, the decoder gets the memory-conditioned features as its image embedding;
    // the high-resolution features still come from the frame itself.
    result = m_engine->decodeMask(embedding, conditioned, coordinates, labels, &logits, &pointer, &score);
    if (!result.valid)
        return result;

    std::vector<float> features;
    std::vector<float> positions;
    QString error;
    // On failure nothing is queued, so the next step works from the same memories as this one. The
    // mask stays in the result but is marked not valid.
    if (!m_engine->encodeMemory(embedding, logits, score, false, &features, &positions, &error)) {
        result.valid = false;
        result.error = error;
        return result;
    }
    pushMemory(std::move(features), std::move(positions), std::move(pointer));
    return result;
}

bool Sam2Tracker::gatherMemory(std::vector<float> *memory, std::vector<float> *memoryPositions, QString *error) const
{
    if (m_conditioningFeatures.empty()) {
        if (error)
            *error = QStringLiteral("SAM2 track has no conditioning memory");
        return false;
    }
    // Both buffers are sized for all 28,736 tokens and zeroed up front, so any token not written
    // below stays 0 and the layout is the same however short the track is.
    memory->assign(Impl::kGatheredTokens * 64, 0.0f);
    memoryPositions->assign(Impl::kGatheredTokens * 64, 0.0f);

    // The seed frame holds slot 0 for the whole track; it is never pushed out by newer frames.
    appendMemory(*memory, *memoryPositions, 0, m_conditioningFeatures, m_conditioningPositions, kConditioningRow);
    const size_t stored = m_memoryFeatures.size();
    for (int k = 1; k < Impl::kMemorySlots; ++k) {
        // On the first step after the seed no tracked frame exists, so slots 1 to 6 repeat the
        // seed's memory, still with the conditioning row.
        if (stored == 0) {
            appendMemory(*memory, *memoryPositions, k, m_conditioningFeatures, m_conditioningPositions, kConditioningRow);
            continue;
        }
        // The k-th most recent, or the oldest when fewer are stored.
        const size_t i = stored - 1 - std::min(stored - 1, size_t(k - 1));
        // The row follows the slot, not the frame's real age. With two memories stored, slot 1
        // takes index 1 with row 0, slot 2 takes index 0 with row 1, and slots 3 to 6 repeat index
        // 0 with rows 2 to 5.
        appendMemory(*memory, *memoryPositions, k, m_memoryFeatures[i], m_memoryPositions[i], k - 1);
    }

    const int pointers = int(m_objectPointers.size());
    if (pointers < 1)
        return true;
    // Distances are divided by the pointer count less one, at least 1 so that a lone seed pointer
    // does not divide by zero. On the third step with pointer frames 0, 1 and 2 the divisor is 2,
    // giving 0.5, 1.0 and 1.5, and the remaining entries repeat the oldest pointer's 1.5.
    const int divisor = std::max(std::min(pointers, Impl::kPointerSlots) - 1, 1);
    const auto pointerIndex = [&](int j) { return pointers - 1 - std::min(pointers - 1, j); };
    std::array<float, 16> relative{};
    for (int j = 0; j < Impl::kPointerSlots; ++j)
        relative[size_t(j)] = float(m_frameIndex - m_pointerFrames[size_t(pointerIndex(j))]) / float(divisor);
    std::vector<float> encodings;
    if (!m_engine->encodePointers(relative, &encodings, error))
        return false;
    for (int j = 0; j < Impl::kPointerSlots; ++j) {
        const std::vector<float> &pointer = m_objectPointers[size_t(pointerIndex(j))];
        // A pointer of another length leaves its tokens at 0.
        if (pointer.size() < kPointerValues)
            continue;
        // A pointer's 256 values are cut into four consecutive tokens of 64 channels; all four
        // share the one temporal encoding of that pointer.
        for (size_t s = 0; s < 4; ++s) {
            const size_t token = kPointerTokens + 4 * size_t(j) + s;
            std::copy_n(pointer.begin() + s * 64, 64, memory->begin() + token * 64);
            std::copy_n(encodings.begin() + size_t(j) * 64, 64, memoryPositions->begin() + token * 64);
        }
    }
    return true;
}

void Sam2Tracker::appendMemory(std::vector<float> &memory, std::vector<float> &memoryPositions, int slot,
                               const std::vector<float> &features, const std::vector<float> &positions, int row) const
{
    // Both hold 4096 x 64 values: the memory encoder's outputs are checked before they are stored.
    const size_t first = size_t(slot) * Impl::kMemoryValues;
    std::copy_n(features.begin(), std::min(features.size(), Impl::kMemoryValues), memory.begin() + first);
    const float *encoding = m_engine->temporalPositionalEncoding.data() + size_t(row) * 64;
    float *target = memoryPositions.data() + first;
    // The same 64-value temporal row is added to each of the slot's tokens, on top of their own
    // positions, so attention can tell apart equal places in different frames.
    for (size_t t = 0; t < Impl::kTokens; ++t) {
        const float *source = positions.data() + t * 64;
        for (size_t c = 0; c < 64; ++c)
            target[t * 64 + c] = source[c] + encoding[c];
    }
}

void Sam2Tracker::pushMemory(std::vector<float> features, std::vector<float> positions, std::vector<float> objectPointer)
{
    m_memoryFeatures.push_back(std::move(features));
    m_memoryPositions.push_back(std::move(positions));
    // Features and positions are dropped together, since one index addresses both queues.
    while (m_memoryFeatures.size() > kRecentMemories) {
        m_memoryFeatures.pop_front();
        m_memoryPositions.pop_front();
    }
    m_objectPointers.push_back(std::move(objectPointer));
    m_pointerFrames.push_back(m_frameIndex);
    // The seed's pointer has no reserved place: it is the oldest entry and leaves when the
    // sixteenth tracked frame is pushed, while the seed's conditioning memory remains.
    while (m_objectPointers.size() > size_t(Impl::kPointerSlots)) {
        m_objectPointers.pop_front();
        m_pointerFrames.pop_front();
    }
}
