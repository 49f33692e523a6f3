#include "PhraseCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
constexpr juce::uint32 magic = 0x32505856; // "VXP2"

// The key is padded to a whole number of floats, so the samples that follow it are read
// from the mapped file at their own alignment.
size_t paddingAfter (size_t keyBytes) { return (sizeof (float) - (8 + keyBytes) % sizeof (float)) % sizeof (float); }

// A phrase file still being written has this much time; one older was left by a process
// that died writing it.
constexpr auto partialLifetime = std::chrono::minutes (10);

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

std::optional<PhraseCache::Kept> PhraseCache::find (const juce::String& key)
{
    const auto file = fileOf (key);
    Kept kept;
    kept.file = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly);
    const auto* bytes = static_cast<const char*> (kept.file->getData());
    const auto total = kept.file->getSize();
    const auto keyBytes = key.getNumBytesAsUTF8();
    const auto padded = keyBytes + paddingAfter (keyBytes);
    // magic, key length, key and its padding, sample count, peak, then the samples.
    const auto header = 16 + padded;

    const auto readInt = [bytes] (size_t at) { return juce::ByteOrder::littleEndianInt (bytes + at); };

    if (bytes == nullptr || total < header || readInt (0) != magic || readInt (4) != (juce::uint32) keyBytes
        || std::memcmp (bytes + 8, key.toRawUTF8(), keyBytes) != 0)
        return std::nullopt;

    kept.count = readInt (8 + padded);
    auto peak = readInt (12 + padded);
    std::memcpy (&kept.magnitude, &peak, sizeof (float));

    if (total != header + kept.count * sizeof (float))
        return std::nullopt;

    kept.samples = reinterpret_cast<const float*> (bytes + header);

    // Least recently used goes first (to the nanosecond: phrases are used many a second).
    std::error_code ignored;
    std::filesystem::last_write_time (file.getFullPathName().toStdString(), std::filesystem::file_time_type::clock::now(), ignored);
    return kept;
}

void PhraseCache::store (const juce::String& key, const std::vector<float>& samples, float peak)
{
    const auto file = fileOf (key);
    const auto partial = folder.getChildFile ("." + file.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    {
        // Not synced to the disk, as the framework's streams are on every flush: a phrase lost
        // or cut short by a crash fails find()'s checks and is sung again.
        juce::MemoryOutputStream header;
        header.writeInt ((int) magic);
        header.writeInt ((int) key.getNumBytesAsUTF8());
        header.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
        header.writeRepeatedByte (0, paddingAfter (key.getNumBytesAsUTF8()));
        header.writeInt ((int) samples.size());
        header.writeFloat (peak);

        std::unique_ptr<std::FILE, decltype (&std::fclose)> out (std::fopen (partial.getFullPathName().toRawUTF8(), "wb"), &std::fclose);
        const auto sampleBytes = samples.size() * sizeof (float);

        if (out == nullptr)
            return;

        if (std::fwrite (header.getData(), 1, header.getDataSize(), out.get()) != header.getDataSize()
            || std::fwrite (samples.data(), 1, sampleBytes, out.get()) != sampleBytes || std::fclose (out.release()) != 0)
        {
            partial.deleteFile();
            return;
        }
    }

    if (std::rename (partial.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        partial.deleteFile();

    trim (file);
}

juce::int64 PhraseCache::size() const
{
    juce::int64 total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.phrase", juce::File::findFiles))
        total += entry.getFileSize();

    return total;
}

void PhraseCache::trim (const juce::File& keep)
{
    namespace fs = std::filesystem;
    const std::lock_guard<std::mutex> hold (lock);

    struct Entry
    {
        fs::path path;
        juce::int64 bytes;
        fs::file_time_type used;
    };

    std::vector<Entry> entries;
    juce::int64 total = 0;
    std::error_code error;

    for (const auto& entry : fs::directory_iterator (folder.getFullPathName().toStdString(), error))
    {
        std::error_code missing;
        const auto name = entry.path().filename().string();

        // ".<hash>.phrase.<hex>": a phrase being written, or left half-written by a crash.
        if (name.rfind (".", 0) == 0 && name.find (".phrase.") != std::string::npos)
        {
            if (fs::file_time_type::clock::now() - entry.last_write_time (missing) > partialLifetime && ! missing)
                fs::remove (entry.path(), missing);

            continue;
        }

        const auto bytes = entry.is_regular_file (missing) && entry.path().extension() == ".phrase" ? (juce::int64) entry.file_size (missing) : -1;

        if (bytes < 0 || missing)
            continue;

        entries.push_back ({ entry.path(), bytes, entry.last_write_time (missing) });
        total += bytes;
    }

    if (total <= maxBytes)
        return;

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.used < b.used; });

    // Down to nine tenths, so the next phrases do not trim again at once; never the phrase
    // just kept.
    for (const auto& entry : entries)
    {
        if (total <= maxBytes * 9 / 10)
            break;

        std::error_code gone;

        if (entry.path.string() != keep.getFullPathName().toStdString() && fs::remove (entry.path, gone))
            total -= entry.bytes;
    }
}
