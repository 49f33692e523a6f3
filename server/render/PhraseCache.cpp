#include "PhraseCache.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr juce::uint32 magic = 0x48505856; // "VXPH"

// FNV-1a: the file name only; the whole key is kept in the file and compared on reading.
juce::uint64 hashOf (const juce::String& text)
{
    juce::uint64 hash = 14695981039346656037ull;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= (juce::uint8) *p;
        hash *= 1099511628211ull;
    }

    return hash;
}
} // namespace

PhraseCache::PhraseCache (const juce::File& cacheFolder, juce::int64 budget)
    : folder (cacheFolder)
    , maxBytes (budget)
{
    folder.createDirectory();
}

juce::File PhraseCache::fileOf (const juce::String& key) const
{
    return folder.getChildFile (juce::String::toHexString ((juce::int64) hashOf (key)).paddedLeft ('0', 16) + ".phrase");
}

std::optional<std::vector<float>> PhraseCache::find (const juce::String& key)
{
    const auto file = fileOf (key);
    juce::FileInputStream in (file);

    if (in.failedToOpen() || (juce::uint32) in.readInt() != magic)
        return std::nullopt;

    const auto keyBytes = in.readInt();
    const auto wanted = key.getNumBytesAsUTF8();

    if (keyBytes != (int) wanted)
        return std::nullopt;

    juce::MemoryBlock stored;

    if (in.readIntoMemoryBlock (stored, keyBytes) != (size_t) keyBytes || std::memcmp (stored.getData(), key.toRawUTF8(), wanted) != 0)
        return std::nullopt;

    const auto count = in.readInt();

    if (count < 0 || in.getNumBytesRemaining() != (juce::int64) count * (juce::int64) sizeof (float))
        return std::nullopt;

    std::vector<float> samples ((size_t) count);

    if (in.read (samples.data(), count * (int) sizeof (float)) != count * (int) sizeof (float))
        return std::nullopt;

    // Least recently used goes first.
    file.setLastModificationTime (juce::Time::getCurrentTime());
    return samples;
}

void PhraseCache::store (const juce::String& key, const std::vector<float>& samples)
{
    const auto file = fileOf (key);
    const auto partial = folder.getChildFile ("." + file.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    {
        juce::FileOutputStream out (partial);

        if (out.failedToOpen())
            return;

        out.writeInt ((int) magic);
        out.writeInt ((int) key.getNumBytesAsUTF8());
        out.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
        out.writeInt ((int) samples.size());
        out.write (samples.data(), samples.size() * sizeof (float));
        out.flush();

        if (out.getStatus().failed())
        {
            partial.deleteFile();
            return;
        }
    }

    if (std::rename (partial.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        partial.deleteFile();

    trim();
}

juce::int64 PhraseCache::size() const
{
    juce::int64 total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.phrase", juce::File::findFiles))
        total += entry.getFileSize();

    return total;
}

void PhraseCache::trim()
{
    const std::lock_guard<std::mutex> hold (lock);

    struct Entry
    {
        juce::File file;
        juce::int64 bytes;
        juce::Time used;
    };

    std::vector<Entry> entries;
    juce::int64 total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.phrase", juce::File::findFiles))
    {
        entries.push_back ({ entry.getFile(), entry.getFileSize(), entry.getModificationTime() });
        total += entry.getFileSize();
    }

    if (total <= maxBytes)
        return;

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.used < b.used; });

    // Down to nine tenths, so the next phrases do not trim again at once.
    for (const auto& entry : entries)
    {
        if (total <= maxBytes * 9 / 10)
            break;

        if (entry.file.deleteFile())
            total -= entry.bytes;
    }
}
