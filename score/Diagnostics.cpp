#include "Diagnostics.h"

#include <mutex>
#include <string>

juce::String Diagnostics::toSingleLine (const juce::String& text)
{
    // One pass: the framework's replace copies the whole text at every match, which took
    // tens of milliseconds on each request body of a long song.
    const auto* const utf8 = text.toRawUTF8();
    std::string line;
    line.reserve (text.getNumBytesAsUTF8() + 64);

    for (const auto* c = utf8; *c != 0; ++c)
    {
        if (*c == '\r' && c[1] == '\n')
            ++c;

        if (*c == '\r' || *c == '\n')
            line += "\\n";
        else
            line += *c;
    }

    return juce::String::fromUTF8 (line.data(), (int) line.size());
}

void Diagnostics::write (const juce::String& text)
{
    // Workers write too; the lock keeps lines from different threads whole.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard (lock);

    // The framework's debug output ends the line and flushes the standard error stream.
    juce::Logger::outputDebugString (toSingleLine (text));
}
