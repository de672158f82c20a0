#pragma once

#include "ai/sam2segmenter.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Follows one subject through the frames of a clip with the segmenter's models: seeded on the first
// frame with the clicked points, then each later frame is segmented from a memory of the seed frame,
// the six most recent frames and up to sixteen object pointers, each placed in time by temporal
// encodings. Made by Sam2Segmenter::createTracker; used by one thread at a time, never after its
// engine is gone. Failures are reported in the returned results only.
class Sam2Tracker {
public:
    ~Sam2Tracker();
    Sam2Tracker(const Sam2Tracker &) = delete;
    Sam2Tracker &operator=(const Sam2Tracker &) = delete;

    // Segments the seed frame from the prompt and (re)starts the memory.
    Sam2MaskResult seed(const Sam2Embedding &embedding, const Sam2Prompt &prompt);
    // Segments the next frame from the memory and adds that frame to it.
    Sam2MaskResult step(const Sam2Embedding &embedding);

    // The memory a step attends to: 28,736 tokens of 64 channels, token by token (7 memory slots of
    // 4,096 tokens, then 16 object pointers of 4 tokens), and their positions. False (with the reason
    // in `error` when not null) when the tracker has no conditioning memory or the pointer encoder
    // fails.
    bool gatherMemory(std::vector<float> *memory, std::vector<float> *memoryPositions, QString *error) const;

    // Called by every step with its frame index and the memory it gathered, before attention runs: a
    // window on what the memory holds, for inspection.
    using MemoryObserver =
        std::function<void(int frameIndex, const std::vector<float> &memory, const std::vector<float> &positions)>;
    void setMemoryObserver(MemoryObserver observer);

private:
    friend class Sam2Segmenter;
    explicit Sam2Tracker(Sam2Segmenter::Impl *engine);

    void appendMemory(std::vector<float> &memory, std::vector<float> &memoryPositions, int slot,
                      const std::vector<float> &features, const std::vector<float> &positions, int row) const;
    void pushMemory(std::vector<float> features, std::vector<float> positions, std::vector<float> objectPointer);

    Sam2Segmenter::Impl *m_engine;
    bool m_seeded = false;
    int m_frameIndex = 0;                              // frames since the seed frame
    std::vector<float> m_conditioningFeatures;         // the seed frame's memory, 4096 x 64
    std::vector<float> m_conditioningPositions;
    std::deque<std::vector<float>> m_memoryFeatures;   // the most recent tracked frames, oldest first, at most 6
    std::deque<std::vector<float>> m_memoryPositions;
    std::deque<std::vector<float>> m_objectPointers;   // the seed's and tracked frames' pointers, at most 16
    std::deque<int> m_pointerFrames;                   // the frame index of each pointer
    MemoryObserver m_observer;
};
