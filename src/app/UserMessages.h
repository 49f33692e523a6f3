#pragma once

#include <juce_core/juce_core.h>

// What the message boxes say: the reasons the program's own code gives (short English,
// as its log lines) told to the user in Traditional Chinese, with what to do next. The
// service's reasons come in Chinese already and are shown as they are.
class UserMessages
{
public:
    static juce::String forGeneration (const juce::String& reason);

    // A conversion's failure, naming the file dropped when there was one.
    static juce::String forConversion (const juce::String& reason, const juce::String& fileName);

private:
    UserMessages() = delete;
};
