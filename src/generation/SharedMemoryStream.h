#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads a block that others share, and keeps it alive as long as the stream lives: the
// player reads a live render from memory while its file is still being written.
class SharedMemoryStream : public juce::MemoryInputStream
{
public:
    explicit SharedMemoryStream (std::shared_ptr<const juce::MemoryBlock> shared);

private:
    std::shared_ptr<const juce::MemoryBlock> block;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedMemoryStream)
};
