// voxlet-render [--voice MODEL] [--no-vibrato] [--no-glide] SCORE.json OUT.wav: sings a
// score document into a WAV file.
#include "model/VocalRequestReader.h"
#include "ScoreValidator.h"
#include "VocalRenderer.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "voxlet-render: " << message.toStdString() << std::endl;
    return 1;
}

constexpr const char* usage = "usage: voxlet-render [--voice MODEL] [--no-vibrato] [--no-glide] SCORE.json OUT.wav";
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    juce::String voice;
    RenderOptions options;
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--voice" && i + 1 < args.size())
            voice = args[++i];
        else if (args[i] == "--no-vibrato")
            options.vibrato = false;
        else if (args[i] == "--no-glide")
            options.glide = false;
        else if (! args[i].startsWith ("-"))
            files.add (args[i]);
        else
            files.add ({}); // an option it does not know: shown the usage below
    }

    if (files.size() != 2 || files.contains ({}))
    {
        std::cerr << usage << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto scoreFile = cwd.getChildFile (files[0]);
    const auto outFile = cwd.getChildFile (files[1]);

    if (! scoreFile.existsAsFile())
        return fail ("cannot read " + scoreFile.getFullPathName());

    if (scoreFile.getSize() > ScoreValidator::maxDocumentBytes)
        return fail (scoreFile.getFullPathName() + " is larger than 4 MiB");

    createVocalRequest request;
    juce::String error;
    juce::MemoryBlock bytes;

    if (! scoreFile.loadFileAsData (bytes))
        return fail ("cannot read " + scoreFile.getFullPathName());

    if (! VocalRequestReader::read (bytes.getData(), bytes.getSize(), request, error))
        return fail (error);

    if (voice.isNotEmpty())
        request.model = voice;

    if (const auto fault = VocalRenderer::renderToFile (request, outFile, nullptr, options); fault.isNotEmpty())
        return fail (fault);

    return 0;
}
