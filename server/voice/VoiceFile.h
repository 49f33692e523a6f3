#pragma once

#include "RecordedSyllable.h"

#include <string>
#include <vector>

// The analysed recordings of one speaker in one compact file, made at build time: a header
// (the rate, the hop, the sizes of a frame) and every syllable in turn.
class VoiceFile
{
public:
    static constexpr int version = 1;

    // The file's bytes; empty when the syllables do not share one hop.
    static std::vector<char> write (const std::vector<RecordedSyllable>& syllables, double sampleRate);

    // The syllables back, and the rate into `sampleRate`; empty and `error` set when the
    // bytes are not such a file.
    static std::vector<RecordedSyllable> read (const char* bytes, size_t size, double& sampleRate, std::string& error);

private:
    VoiceFile() = delete;
};
