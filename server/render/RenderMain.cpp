// voxlet-render [--voice MODEL] [--no-vibrato] [--no-glide] [--breathiness X] [--tension X]
// [--gender X] SCORE.json OUT.wav: sings a
// score document into a WAV file ("-" for standard output). voxlet-render --readings: the
// readings the renderer sings, for lyrics lines on standard input.
#include "Readings.h"
#include "score/ScoreConstants.h"
#include "score/VocalRequestReader.h"
#include "ScoreValidator.h"
#include "VocalRenderer.h"
#include "WavFile.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Prints the message to standard error and returns 1, so callers write `return fail (...)` to exit
// with status 1. Usage errors exit with 2 instead.
int fail (const juce::String& message)
{
    std::cerr << "voxlet-render: " << message.toStdString() << std::endl;
    return 1;
}

// Printed by --help, and on its own to standard error when the arguments are wrong.
constexpr const char* usage = "usage: voxlet-render [--voice MODEL] [--no-vibrato] [--no-glide] [--breathiness X] [--tension X]\n"
                              "                    [--gender X] SCORE.json OUT.wav\n"
                              "       voxlet-render --readings < LYRICS.txt";

void printHelp()
{
    std::cout << usage << "\n\n"
              << "Sings a score document (the JSON the program sends its service) into a 44.1 kHz\n"
              << "mono 16-bit WAV file. OUT.wav \"-\" writes the WAV to standard output; a pipe or a\n"
              << "device is written to as it is, and a regular file is replaced only once the\n"
              << "whole vocal is written.\n\n"
              << "  --voice MODEL   sing in this voice instead of the score's:\n"
              << "                    " << kDefaultVoiceModel << "    male\n"
              << "                    " << kFemaleVoiceModel << "  female\n"
              << "  --no-vibrato    no vibrato or drift on held notes\n"
              << "  --no-glide      no glides between notes\n"
              << "  --breathiness X breath in the voice, 0 to 1 (0.5 the voice as it is), for\n"
              << "                  the notes that do not set their own \"breathiness\"\n"
              << "  --tension X     0 lax and dark to 1 pressed and bright (0.5 as it is)\n"
              << "  --gender X      the vocal tract's size: above 0.5 larger (deeper, more\n"
              << "                  masculine), below smaller (brighter, more feminine)\n"
              << "  --readings      read lyrics lines (UTF-8) from standard input and print, for\n"
              << "                  each, the readings its sung characters are sung on, as\n"
              << "                  numbered pinyin (\"wo3 men5\"), one line for each line\n"
              << "  --help          this text\n";
}

// A number from 0 to 1, or nothing.
std::optional<double> unitValue (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Only digits and dots are accepted, so "-0.1", "+1" and "1e-1" are refused. The parsed value
    // must then lie within 0 to 1 inclusive, so "1.5" gives nothing.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
        return std::nullopt;

    const auto value = trimmed.getDoubleValue();
    return value >= 0.0 && value <= 1.0 ? std::optional<double> (value) : std::nullopt;
}

// The same file: one device and inode (a link or another spelling of the path is still
// the score).
bool sameFile (const juce::File& a, const juce::File& b);

// One output line for each input line: the readings of its sung characters.
int printReadings()
{
    std::string line;

    while (std::getline (std::cin, line))
    {
        // A trailing carriage return is dropped so that CRLF input gives the same readings as LF
        // input.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        // The line's bytes are taken as UTF-8.
        const auto readings = Readings::ofLine (juce::String (juce::CharPointer_UTF8 (line.c_str())));
        juce::StringArray words;

        for (const auto& reading : readings)
            words.add (reading.isNotEmpty() ? reading : "?");

        std::cout << words.joinIntoString (" ").toStdString() << '\n';
    }

    std::cout.flush();
    // Returns 0 only when every line reached standard output.
    return std::cout.good() ? 0 : fail ("cannot write the standard output");
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second {};
    // Returns false when either path cannot be stat'ed, so an output file that does not exist yet
    // never counts as the score.
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    juce::String voice;
    RenderOptions options;
    juce::StringArray files;
    auto unknown = false;

    for (int i = 0; i < args.size(); ++i)
    {
        // Options are tested as each argument is reached, so a bad --breathiness value placed
        // before --help fails before the help is printed.
        if (args[i] == "--help" || args[i] == "-h")
        {
            printHelp();
            return 0;
        }

        // --readings is honoured only as the sole argument. With others it falls through to the
        // unknown-option branch and the usage error.
        if (args[i] == "--readings" && args.size() == 1)
            return printReadings();

        // A value-taking option given as the last argument also falls to the unknown branch,
        // because it starts with "-". Otherwise the next argument is taken as the value even when
        // it starts with "-", so "--voice --no-glide" sets the voice to "--no-glide".
        if (args[i] == "--voice" && i + 1 < args.size())
            voice = args[++i];
        else if (args[i] == "--no-vibrato")
            options.vibrato = false;
        else if (args[i] == "--no-glide")
            options.glide = false;
        else if ((args[i] == "--breathiness" || args[i] == "--tension" || args[i] == "--gender") && i + 1 < args.size())
        {
            const auto& name = args[i];
            // ++i consumes the value here as well, so after a failure args[i] is the rejected text
            // quoted in the message.
            const auto value = unitValue (args[++i]);

            if (! value.has_value())
                return fail (name + " must be a number from 0 to 1, not \"" + args[i] + "\"");

            (name == "--breathiness" ? options.breathiness : name == "--tension" ? options.tension
                                                                                 : options.gender) = *value;
        }
        else if (args[i] == "-" || ! args[i].startsWith ("-"))
            files.add (args[i]);
        else
            unknown = true;
    }

    // Exactly two positional arguments are required, the score and the output, and "-" counts as
    // one of them.
    if (files.size() != 2 || unknown)
    {
        std::cerr << usage << std::endl;
        // Status 2 marks a usage error, as against 1 for a failure.
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative paths are resolved against the current directory; absolute paths are kept as they
    // are.
    const auto scoreFile = cwd.getChildFile (files[0]);
    const auto toStandardOutput = files[1] == "-";
    // "/dev/stdout" only stands for the output here; the checks below skip it when writing to
    // standard output.
    const auto outFile = toStandardOutput ? juce::File ("/dev/stdout") : cwd.getChildFile (files[1]);

    if (! scoreFile.existsAsFile())
        return fail ("cannot read " + scoreFile.getFullPathName());

    // Compared by device and inode, so a hard link or another spelling of the score's path is
    // refused too.
    if (! toStandardOutput && sameFile (scoreFile, outFile))
        return fail (outFile.getFullPathName() + " is the score itself");

    // The size is checked before loading, so an oversized file is never read into memory. The
    // limit is the same one the service uses.
    if (scoreFile.getSize() > ScoreValidator::maxDocumentBytes)
        return fail (scoreFile.getFullPathName() + " is larger than 4 MiB");

    createVocalRequest request;
    juce::String error;
    juce::MemoryBlock bytes;

    if (! scoreFile.loadFileAsData (bytes))
        return fail ("cannot read " + scoreFile.getFullPathName());

    if (! VocalRequestReader::read (bytes.getData(), bytes.getSize(), request, error))
        return fail (error);

    // --voice replaces the model only after the score has been read, so it wins over the score's
    // own voice.
    if (voice.isNotEmpty())
        request.model = voice;

    // For standard output the whole vocal is rendered into memory, encoded, and written with one
    // fwrite.
    if (toStandardOutput)
    {
        juce::AudioBuffer<float> vocal;

        if (const auto fault = VocalRenderer::render (request, vocal, nullptr, options); fault.isNotEmpty())
            return fail (fault);

        const auto wav = WavFile::encode (vocal, VocalRenderer::outputSampleRate);

        // An empty encoding also counts as a failure. The fflush result is checked as well, so a
        // write error when the buffer is flushed is reported too.
        if (wav.isEmpty() || std::fwrite (wav.getData(), 1, wav.getSize(), stdout) != wav.getSize() || std::fflush (stdout) != 0)
            return fail ("cannot write the standard output");

        return 0;
    }

    // Any other output goes through renderToFile with the same options.
    if (const auto fault = VocalRenderer::renderToFile (request, outFile, nullptr, options); fault.isNotEmpty())
        return fail (fault);

    return 0;
}
