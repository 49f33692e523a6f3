#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>
#include <vector>

// Sung phrases kept on disk by everything that shapes them (the key), so a score sung
// again after an edit renders only the phrases that changed. One file a phrase, written
// whole or not at all; the least recently used go first when the folder passes its
// budget. Processes sharing the folder share the phrases.
class PhraseCache
{
public:
    PhraseCache (const juce::File& folder, juce::int64 maxBytes);

    // The phrase's samples when it was kept, or nothing.
    std::optional<std::vector<float>> find (const juce::String& key);

    void store (const juce::String& key, const std::vector<float>& samples);

    // What the folder holds now, in bytes.
    juce::int64 size() const;

private:
    juce::File fileOf (const juce::String& key) const;
    void trim();

    const juce::File folder;
    const juce::int64 maxBytes;
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (PhraseCache)
};
