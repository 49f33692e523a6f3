/*
 * Tests of ResultFile::claim, which hands out a new, empty file in the Settings result folder,
 * named after the MIDI file plus a running number. The cases cover naming and numbering per
 * extension, making the folder on demand, many threads claiming at once, and giving up when every
 * number is taken or the folder cannot be made.
 */
#include "service/ResultFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
// Gives Settings whose result folder is a "results" child of the temporary folder. That folder
// does not exist yet, so the first claim must create it.
Settings settingsIn (const TemporaryFolder& folder, const juce::String& midiFile)
{
    Settings settings;
    settings.resultFolder = folder.get().getChildFile ("results").getFullPathName() + "/";
    settings.midiFile = midiFile;
    return settings;
}
} // namespace

TEST (ResultFileTest, ResultFilesAreNumberedAfterTheMidiFileInAFolderMadeOnDemand)
{
    TemporaryFolder folder;
    auto settings = settingsIn (folder, {});
    const auto results = folder.get().getChildFile ("results");

    // An empty midiFile falls back to the "untitled" stem, and the results folder did not exist
    // before this call.
    EXPECT_EQ (ResultFile::claim (settings, ".wav"), results.getChildFile ("untitled_0.wav"));

    settings.midiFile = "/somewhere/song.mid";
    results.getChildFile ("song_0.wav").create();
    results.getChildFile ("song_1.wav").create();
    // song_0 and song_1 already exist, so the first free number is 2. The claimed file is created
    // with size 0, which reserves the name.
    const auto claimed = ResultFile::claim (settings, ".wav");
    EXPECT_EQ (claimed, results.getChildFile ("song_2.wav"));
    EXPECT_TRUE (claimed.existsAsFile());
    EXPECT_EQ (claimed.getSize(), 0);
    // Numbers count per extension, so .mid starts again at 0 even though .wav files exist.
    EXPECT_EQ (ResultFile::claim (settings, ".mid"), results.getChildFile ("song_0.mid"));
}

TEST (ResultFileTest, EditorsClaimingAtOnceNeverShareAName)
{
    TemporaryFolder folder;
    const auto settings = settingsIn (folder, "/songs/take.mid");
    constexpr int editors = 8, each = 25;

    std::vector<std::vector<juce::File>> claims (editors);
    std::vector<std::thread> threads;

    for (int e = 0; e < editors; ++e)
        threads.emplace_back ([&, e] {
            for (int i = 0; i < each; ++i)
                claims[(size_t) e].push_back (ResultFile::claim (settings, ".wav"));
        });

    for (auto& t : threads)
        t.join();

    std::set<juce::String> names;

    for (const auto& files : claims)
        for (const auto& file : files)
            names.insert (file.getFileName());

    // 8 threads times 25 claims must give 200 distinct names, and both end names, take_0 and
    // take_199, must appear.
    EXPECT_EQ (names.size(), (size_t) (editors * each));
    EXPECT_EQ (names.count ("take_0.wav"), 1u);
    EXPECT_EQ (names.count ("take_199.wav"), 1u);
}

TEST (ResultFileTest, NoFileWhenEveryNumberIsTakenOrTheFolderCannotBeMade)
{
    TemporaryFolder folder;
    auto settings = settingsIn (folder, "/songs/full.mid");
    const auto results = folder.get().getChildFile ("results");
    results.createDirectory();

    // This takes numbers 0 to 1000, 1001 files in all, so the claim has no free number left.
    for (int n = 0; n <= 1000; ++n)
        results.getChildFile ("full_" + juce::String (n) + ".wav").create();

    EXPECT_FALSE (ResultFile::claim (settings, ".wav").existsAsFile());
    // The count is still 1001, so the failed claim left no extra file behind.
    EXPECT_EQ (results.getNumberOfChildFiles (juce::File::findFiles), 1001);

    // A plain file named "plain" sits where a folder is needed, so plain/results cannot be
    // created.
    folder.get().getChildFile ("plain").replaceWithText ("a file, not a folder");
    settings.resultFolder = folder.get().getChildFile ("plain/results").getFullPathName() + "/";
    EXPECT_FALSE (ResultFile::claim (settings, ".wav").existsAsFile());
}
