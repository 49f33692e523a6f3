#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Sung phrases kept on disk by everything that shapes them (the key), so a score sung
// again after an edit renders only the phrases that changed. One file a phrase, written
// whole or not at all and read by mapping it into memory; the least recently used go
// first when the folder passes its budget. Processes sharing the folder share the phrases.
class PhraseCache
{
public:
    PhraseCache (const juce::File& folder, juce::int64 maxBytes);

    // A kept phrase: its samples, mapped from its file, and their peak magnitude.
    class Kept
    {
    public:
        const float* data() const { return samples; }
        size_t size() const { return count; }
        float peak() const { return magnitude; }

    private:
        friend class PhraseCache;
        std::unique_ptr<juce::MemoryMappedFile> file;
        const float* samples = nullptr;
        size_t count = 0;
        float magnitude = 0.0f;
    };

    // The phrase when it was kept, or nothing.
    std::optional<Kept> find (const juce::String& key);

    void store (const juce::String& key, const std::vector<float>& samples, float peak);

    // What the folder holds now, in bytes.
    juce::int64 size() const;

private:
    juce::File fileOf (const juce::String& key) const;
    void trim (const juce::File& keep);

    const juce::File folder;
    const juce::int64 maxBytes;
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (PhraseCache)
};
