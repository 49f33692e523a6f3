/*
 * Reads a shared memory block and holds a reference that keeps it alive.
 */
#include "SharedMemoryStream.h"

SharedMemoryStream::SharedMemoryStream (std::shared_ptr<const juce::MemoryBlock> shared)
    : juce::MemoryInputStream (shared->getData(), shared->getSize(), false)
    , block (std::move (shared))
{
}
