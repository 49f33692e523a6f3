#pragma once

#include "TemporaryFolder.h"

#include <juce_core/juce_core.h>
#include <vector>

// A sound server of the test's own with one output that goes nowhere, and a recorder on
// what is played into it: the program's default ALSA output is pointed at it through the
// home folder, so what a user would hear can be recorded and measured.
class NullSink
{
public:
    static constexpr double rate = 44100.0;

    // Writes `home`/.asoundrc and starts the server; until it is gone, this process's
    // PulseAudio clients (the ALSA plug-in among them) talk to it.
    explicit NullSink (const juce::File& home);
    ~NullSink();

    // Empty when the server runs, otherwise why not.
    juce::String problem() const { return failure; }

    // Starts recording what is played from now on.
    bool startRecording();

    // Stops the recording and returns it: mono samples at `rate`.
    std::vector<float> stopRecording();

private:
    TemporaryFolder runtime;
    std::unique_ptr<juce::ChildProcess> server, recorder;
    juce::File recording;
    juce::String failure, previousServer;
};
