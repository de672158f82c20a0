#include "ai/sessionionames.h"

std::vector<std::string> sessionIoNames(Ort::Session &session, bool inputs)
{
    Ort::AllocatorWithDefaultOptions allocator;
    const size_t count = inputs ? session.GetInputCount() : session.GetOutputCount();
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The runtime's copy is freed with the allocator when the pointer goes.
        const Ort::AllocatedStringPtr name =
            inputs ? session.GetInputNameAllocated(i, allocator) : session.GetOutputNameAllocated(i, allocator);
        names.emplace_back(name.get());
    }
    return names;
}
