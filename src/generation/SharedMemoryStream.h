#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads a block that others may share, and keeps it alive as long as the stream lives: a
// live render is played from the memory it was fetched into.
class SharedMemoryStream : public juce::MemoryInputStream
{
public:
    explicit SharedMemoryStream (std::shared_ptr<const juce::MemoryBlock> shared);

private:
    std::shared_ptr<const juce::MemoryBlock> block;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedMemoryStream)
};
