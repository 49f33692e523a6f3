/*
 * Runs the voxlet-render program as a child process and checks what it does from outside: the exit
 * code, what it prints, and the files it writes or leaves alone. runTool starts the program with
 * the given arguments, collects its output and waits for it to end. Each test writes into its own
 * TemporaryFolder. The exit codes the tests expect are 0 for success, 1 for a score or output the
 * program refuses, and 2 for arguments it cannot make sense of, with a usage line.
 */
#include "support/TemporaryFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// What one run of the tool left behind. exitCode stays -1 when the process could not be started,
// so such a run never passes a check for 0.
struct Run
{
    int exitCode = -1;
    juce::String output;
};

// Puts the tool's path before the arguments and returns its output and exit code. The output is
// read until the program closes it, and only then does the code wait up to 60 s for it to exit.
// Reading first means a chatty child cannot stall on a full pipe while the caller waits for it.
Run runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { VOXLET_RENDER_PATH };
    command.addArray (arguments);
    juce::ChildProcess process;
    Run run;

    // If the process cannot be started, the Run is returned as it was made, with exitCode -1 and
    // no output.
    if (process.start (command))
    {
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode();
    }

    return run;
}

// The example score comes from the build, so every test reads the same document.
const juce::File exampleScore { VOXLET_EXAMPLE_SCORE };

TEST (RenderTool, SingsTheExampleScoreInEitherVoice)
{
    TemporaryFolder folder;

    // Each voice gets its own output file, so one voice's WAV can never be taken for the other's.
    for (const auto* voice : { "zh_tw_male_2", "zh_tw_female_2" })
    {
        const auto out = folder.get().getChildFile (juce::String (voice) + ".wav");
        const auto run = runTool ({ "--voice", voice, exampleScore.getFullPathName(), out.getFullPathName() });

        EXPECT_EQ (run.exitCode, 0) << run.output;
        // A successful render prints nothing at all.
        EXPECT_EQ (run.output, "");

        juce::WavAudioFormat wav;
        // The stream is handed over with release(), because the reader takes ownership of it once
        // it opens.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        // This is an ASSERT, not an EXPECT, because the next line dereferences the reader.
        ASSERT_NE (reader, nullptr) << voice;
        // The example's last note ends at 7640 ticks, 9.947 s at 96 bpm.
        EXPECT_NEAR ((double) reader->lengthInSamples / 44100.0, 9.947 + 0.5, 0.01);
    }
}

TEST (RenderTool, ExpressionCanBeSwitchedOffAndUnknownOptionsAreRefused)
{
    TemporaryFolder folder;
    const auto out = folder.get().getChildFile ("plain.wav");

    // Switching off both vibrato and glides must still produce a file.
    const auto plain = runTool ({ "--no-vibrato", "--no-glide", exampleScore.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (plain.exitCode, 0) << plain.output;
    EXPECT_TRUE (out.existsAsFile());

    // An unknown option gives exit code 2 and the usage text, and x.wav is never created.
    const auto unknown = runTool ({ "--no-such-thing", exampleScore.getFullPathName(), folder.get().getChildFile ("x.wav").getFullPathName() });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.startsWith ("usage: voxlet-render")) << unknown.output;
    EXPECT_FALSE (folder.get().getChildFile ("x.wav").exists());

    // The song's breathiness, tension and gender: a number from 0 to 1 changes the voice, 0.5
    // leaves it as it is, anything else is refused naming the option.
    const auto sung = [&] (juce::StringArray options, const juce::String& name) {
        // Renders with the given options plus the score and output paths, and returns the file's
        // bytes. The renders are compared byte for byte, so equal options must give identical
        // files.
        const auto file = folder.get().getChildFile (name);
        options.addArray ({ exampleScore.getFullPathName(), file.getFullPathName() });
        const auto result = runTool (options);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };

    const auto asIs = sung ({}, "as-is.wav");
    // Setting all three options to 0.5 must give exactly the bytes of a render with no options.
    EXPECT_EQ (sung ({ "--breathiness", "0.5", "--tension", "0.5", "--gender", "0.5" }, "halves.wav"), asIs);
    EXPECT_NE (sung ({ "--breathiness", "0.9" }, "breathy.wav"), asIs);
    EXPECT_NE (sung ({ "--tension", "0.2" }, "lax.wav"), asIs);
    EXPECT_NE (sung ({ "--gender", "1" }, "deep.wav"), asIs);

    // The three cases are a value above 1, a value below 0, and one that is not a number. Each
    // exits with 1, names its option, and leaves y.wav absent, which is checked again on every
    // pass.
    for (const auto& [option, value] : { std::pair { "--breathiness", "2" }, { "--tension", "-0.1" }, { "--gender", "half" } })
    {
        const auto refused = runTool ({ option, value, exampleScore.getFullPathName(), folder.get().getChildFile ("y.wav").getFullPathName() });
        EXPECT_EQ (refused.exitCode, 1);
        EXPECT_TRUE (refused.output.contains (juce::String (option) + " must be a number from 0 to 1")) << refused.output;
        EXPECT_FALSE (folder.get().getChildFile ("y.wav").exists());
    }
}

// What the tool writes to never loses its kind: a pipe gets the WAV through it, a link stays
// a link (the file it names gets the WAV), "-" is standard output, and the score itself is
// refused as the output.
TEST (RenderTool, OutputsThatAreNotPlainFilesAreWrittenToAsTheyAre)
{
    TemporaryFolder folder;
    // The score is copied into the folder, so the case that uses the score as its own output can
    // never touch the shared example. original keeps its text for the final comparison.
    const auto score = folder.get().getChildFile ("score.json");
    ASSERT_TRUE (exampleScore.copyFileTo (score));
    const auto original = score.loadFileAsString();

    // Decodes the bytes in memory and accepts them only as a WAV longer than 10 s at 44100 Hz. The
    // example's render is about 10.45 s long.
    const auto isWav = [] (const juce::MemoryBlock& bytes) {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        return reader != nullptr && reader->lengthInSamples > 44100 * 10;
    };

    // Standard output.
    {
        juce::ChildProcess process;
        // Only standard output is requested, so nothing from standard error is mixed into the WAV
        // bytes.
        ASSERT_TRUE (process.start (juce::StringArray { VOXLET_RENDER_PATH, score.getFullPathName(), "-" }, juce::ChildProcess::wantStdOut));
        juce::MemoryOutputStream out;
        char buffer[65536];

        // Reads in 64 KiB chunks until a read returns 0, which is the end of the output.
        for (int got = process.readProcessOutput (buffer, sizeof (buffer)); got > 0; got = process.readProcessOutput (buffer, sizeof (buffer)))
            out.write (buffer, (size_t) got);

        process.waitForProcessToFinish (60000);
        // The expected value is 0u because getExitCode returns an unsigned value.
        EXPECT_EQ (process.getExitCode(), 0u);
        EXPECT_TRUE (isWav (out.getMemoryBlock()));
    }

    // A pipe, read by another process.
    const auto fifo = folder.get().getChildFile ("pipe.wav");
    // Makes a named pipe that only the owner can read and write.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock piped;
    // Opening a FIFO for writing blocks until someone opens it for reading. The reader thread must
    // therefore be running before the tool starts, or runTool would never return.
    std::thread reader ([&] { juce::File (fifo).loadFileAsData (piped); });
    EXPECT_EQ (runTool ({ score.getFullPathName(), fifo.getFullPathName() }).exitCode, 0);
    reader.join();
    EXPECT_TRUE (isWav (piped));
    struct stat entry
    {
    };
    // lstat looks at the path itself rather than what it points to. The path must still be a FIFO,
    // not a regular file put in its place.
    ASSERT_EQ (lstat (fifo.getFullPathName().toRawUTF8(), &entry), 0);
    EXPECT_TRUE (S_ISFIFO (entry.st_mode));

    // A link to a file elsewhere.
    const auto target = folder.get().getChildFile ("real.wav");
    const auto link = folder.get().getChildFile ("link.wav");
    // The link is made before its target exists, so the tool has to create real.wav through the
    // link.
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (runTool ({ score.getFullPathName(), link.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (link.isSymbolicLink());
    juce::MemoryBlock linked;
    target.loadFileAsData (linked);
    EXPECT_TRUE (isWav (linked));

    // The score as its own output.
    const auto itself = runTool ({ score.getFullPathName(), score.getFullPathName() });
    // Naming the score as the output gives exit code 1 and the message, and the score's text stays
    // exactly as it was.
    EXPECT_EQ (itself.exitCode, 1);
    EXPECT_TRUE (itself.output.contains ("is the score itself")) << itself.output;
    EXPECT_EQ (score.loadFileAsString(), original);
}

TEST (RenderTool, HelpListsTheVoicesAndExitsCleanly)
{
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("zh_tw_male_2") && help.output.contains ("zh_tw_female_2")) << help.output;
}

TEST (RenderTool, BadInputGivesOneLineNamingTheFaultAndNoFile)
{
    TemporaryFolder folder;
    const auto out = folder.get().getChildFile ("out.wav");
    // Each case edits the example's text with replaceFirstOccurrenceOf. If a searched-for snippet
    // were absent, the text would be unchanged and the render would succeed, failing the exit-code
    // check.
    auto document = exampleScore.loadFileAsString();

    // line is the exact expected output. When it is null, only the start of the message is
    // checked.
    struct Case
    {
        const char* name;
        juce::String text;
        const char* line;
    };

    const Case cases[] = {
        { "bad pitch", document.replaceFirstOccurrenceOf ("\"pitch\": 60", "\"pitch\": 300"), "voxlet-render: instruments[0].notes[0].pitch must be 0 to 127, not 300\n" },
        { "wrong type", document.replaceFirstOccurrenceOf ("\"ticksPerBeat\": 480", "\"ticksPerBeat\": \"480\""), "voxlet-render: metadata.ticksPerBeat is not an integer\n" },
        { "curve out of range", document.replaceFirstOccurrenceOf ("\"instruments\"", "\"curves\": {\"loudness\": [{\"tick\": 0, \"value\": 20}]}, \"instruments\""), "voxlet-render: curves.loudness[0].value must be -24 to 12, not 20\n" },
        { "not json", "{ broken", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto score = folder.get().getChildFile ("score.json");
        // Each case overwrites the same score.json.
        ASSERT_TRUE (score.replaceWithText (c.text));
        const auto run = runTool ({ score.getFullPathName(), out.getFullPathName() });

        EXPECT_EQ (run.exitCode, 1);
        // out.wav must not exist after any bad input. Since no earlier case creates it either, a
        // file here can only come from this case.
        EXPECT_FALSE (out.exists());
        // The first newline must be the last character, so the message is exactly one line.
        EXPECT_EQ (run.output.indexOfChar ('\n'), run.output.length() - 1) << run.output;

        if (c.line != nullptr)
            EXPECT_EQ (run.output, c.line);
        else
            EXPECT_TRUE (run.output.startsWith ("voxlet-render: the document is not a JSON object")) << run.output;
    }

    // A missing score file is exit code 1. A single path with no output path is a usage error,
    // exit code 2.
    EXPECT_EQ (runTool ({ folder.get().getChildFile ("missing.json").getFullPathName(), out.getFullPathName() }).exitCode, 1);
    EXPECT_EQ (runTool ({ exampleScore.getFullPathName() }).exitCode, 2);
}
} // namespace

TEST (RenderTool, ReadingsArePrintedLineForLine)
{
    juce::ChildProcess process;
    TemporaryFolder folder;
    const auto input = folder.get().getChildFile ("lyrics.txt");
    // The input has lines of Chinese, an empty line, a line of punctuation only, a line mixing
    // Latin words with Chinese, and a line ending in CRLF.
    input.replaceWithText (juce::String (juce::CharPointer_UTF8 ("我們都是好朋友\n\n，。！\nhello 銀行 world\n一天，一個人\r\n")));

    // Through a shell, so standard input is the file.
    ASSERT_TRUE (process.start (juce::StringArray { "sh", "-c", "\"$0\" --readings < \"$1\"", VOXLET_RENDER_PATH, input.getFullPathName() }));
    // In the shell, $0 is the tool's path and $1 is the file. Both are quoted, so paths with
    // spaces still work.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);

    EXPECT_EQ (process.getExitCode(), 0u);
    // One output line per input line. Latin words and punctuation are dropped, and lines with
    // nothing to read come out empty. Readings carry tone numbers and depend on context: 一 is read
    // yi4 before tian1 but yi2 before ge5.
    EXPECT_EQ (output, "wo3 men2 dou1 shi4 hao3 peng2 you3\n\n\nyin2 hang2\nyi4 tian1 yi2 ge5 ren2\n");

    // Only on its own.
    const auto run = runTool ({ "--readings", "extra" });
    // --readings with any other argument is a usage error, and the message names the option.
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.output.contains ("--readings"));
}
