#pragma once

#include <string>
#include <vector>

// An MPEG audio file decoded with libmpg123, its channels mixed to one.
class Mp3Decoder
{
public:
    struct Audio
    {
        std::vector<float> samples;
        double sampleRate = 0.0;
    };

    // The file's sound; empty samples and `error` set when it cannot be decoded.
    static Audio decode (const std::string& path, std::string& error);

private:
    Mp3Decoder() = delete;
};
