#include "audio/PlaybackMix.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

namespace
{
// The mix as the device pulls it: 44.1 kHz in blocks of 441 (10 ms), the vocal a quiet
// WAV so what the preview and the metronome add stands alone.
struct PlaybackMixTest : public testing::Test
{
    PlaybackMixTest()
    {
        silence = std::make_unique<juce::AudioFormatReaderSource> (TestWav::reader (TestWav::sine (4.0, 44100.0, 0.0)), true);
        transport.setSource (silence.get(), 0, nullptr, 44100.0);
        mix.prepareToPlay (blockSize, rate);
    }

    ~PlaybackMixTest() override
    {
        transport.setSource (nullptr);
        mix.releaseResources();
    }

    // The next `seconds` of output, channel 0.
    std::vector<float> pull (double seconds)
    {
        std::vector<float> heard;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int done = 0; done < (int) (seconds * rate); done += blockSize)
        {
            juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
            mix.getNextAudioBlock (info);
            heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        return heard;
    }

    static float peak (const std::vector<float>& heard, double from, double to)
    {
        float most = 0.0f;
        for (auto i = (size_t) (from * rate); i < (size_t) (to * rate) && i < heard.size(); ++i)
            most = juce::jmax (most, std::abs (heard[i]));
        return most;
    }

    // A song's header at 480 ticks a beat.
    static vocalMetadata headerOf (int bars, juce::Array<tempoChange> tempos, juce::Array<timeSignatureChange> meters = { timeSignatureChange { 0, 4, 4 } })
    {
        vocalMetadata header;
        header.ticksPerBeat = 480;
        header.numberOfBars = bars;
        header.tempoChanges = tempos;
        header.timeSignatureChanges = meters;
        return header;
    }

    // The synthesiser loads in the background once the mix is prepared.
    bool synthesiserReady()
    {
        for (int waited = 0; waited < 10000 && ! mix.accompaniment.isReady(); waited += 10)
            juce::Thread::sleep (10);
        return mix.accompaniment.isReady();
    }

    // Where sound begins after silence: the first sample over `level`, then none for
    // `ringing` seconds, while that sound dies away.
    static std::vector<double> onsets (const std::vector<float>& heard, float level, double ringing)
    {
        std::vector<double> found;
        for (size_t i = 0; i < heard.size(); ++i)
            if (std::abs (heard[i]) > level)
            {
                found.push_back ((double) i / rate);
                i += (size_t) (ringing * rate);
            }
        return found;
    }

    // Zero crossings a second over a stretch: twice the frequency of a pure tone.
    static double crossingsPerSecond (const std::vector<float>& heard, double from, double to)
    {
        int crossings = 0;
        for (auto i = (size_t) (from * rate) + 1; i < (size_t) (to * rate); ++i)
            crossings += (heard[i - 1] < 0.0f) != (heard[i] < 0.0f) ? 1 : 0;
        return crossings / (to - from);
    }

    static constexpr int blockSize = 441;
    static constexpr double rate = 44100.0;
    std::unique_ptr<juce::AudioFormatReaderSource> silence;
    juce::AudioTransportSource transport;
    PlaybackMix mix { transport };
};
} // namespace

TEST_F (PlaybackMixTest, APreviewedPitchSoundsForAMomentAtItsPitchWithoutAClick)
{
    mix.preview.play (57); // A3, 220 Hz
    const auto heard = pull (0.8);

    EXPECT_GT (peak (heard, 0.0, 0.05), 0.05f);
    EXPECT_GT (peak (heard, 0.2, 0.28), 0.01f) << "gone before about 0.3 s";
    EXPECT_LT (peak (heard, 0.4, 0.8), 1e-6f) << "still sounding long after 0.3 s";

    // Its fundamental rules: about 440 crossings a second (harmonics add a few).
    EXPECT_NEAR (crossingsPerSecond (heard, 0.02, 0.2), 440.0, 60.0);

    // It starts and ends softly: no step between samples bigger than the tone's own.
    float largestStep = 0.0f;
    for (size_t i = 1; i < heard.size(); ++i)
        largestStep = juce::jmax (largestStep, std::abs (heard[i] - heard[i - 1]));
    EXPECT_LT (largestStep, 0.08f);
}

TEST_F (PlaybackMixTest, PitchesAreHeardTogetherWithTheVocalWhilePlaying)
{
    auto loud = std::make_unique<juce::AudioFormatReaderSource> (TestWav::reader (TestWav::sine (4.0, 44100.0, 1000.0)), true);
    transport.setSource (loud.get(), 0, nullptr, 44100.0);
    transport.start();
    mix.preview.play (45);
    const auto heard = pull (0.2);
    transport.stop();
    transport.setSource (nullptr);

    // The vocal alone peaks at 0.5; the preview adds on top of it.
    EXPECT_GT (peak (heard, 0.0, 0.1), 0.52f);
}

TEST_F (PlaybackMixTest, TheMetronomeClicksEachBeatInTheTempoMapOnlyWhilePlaying)
{
    // 4/4 at 120 bpm for a bar, then 3/4 at 60 bpm.
    const auto header = headerOf (3, { tempoChange { 0, 120.0 }, tempoChange { 1920, 60.0 } }, { timeSignatureChange { 0, 4, 4 }, timeSignatureChange { 1920, 3, 4 } });

    const auto clicks = Metronome::clicksOf (header);
    const std::vector<std::pair<double, bool>> expected { { 0.0, true }, { 0.5, false }, { 1.0, false }, { 1.5, false }, { 2.0, true }, { 3.0, false }, { 4.0, false }, { 5.0, true }, { 6.0, false }, { 7.0, false } };
    ASSERT_EQ (clicks.size(), expected.size());
    for (size_t i = 0; i < clicks.size(); ++i)
    {
        EXPECT_NEAR (clicks[i].seconds, expected[i].first, 1e-9) << i;
        EXPECT_EQ (clicks[i].accent, expected[i].second) << i;
    }

    mix.metronome.setClicks (clicks);
    mix.metronome.enabled = true;

    // Stopped: nothing.
    EXPECT_LT (peak (pull (0.6), 0.0, 0.6), 1e-6f);

    transport.setPosition (0.0);
    transport.start();
    const auto heard = pull (2.3);

    // A click begins within a millisecond of each beat, the bar's louder than the others.
    const auto onset = [&] (double from) {
        for (auto i = (size_t) (from * rate); i < heard.size(); ++i)
            if (std::abs (heard[i]) > 0.02f)
                return (double) i / rate;
        return -1.0;
    };
    for (const auto beat : { 0.0, 0.5, 1.0, 1.5, 2.0 })
        EXPECT_NEAR (onset (beat - 0.1 < 0 ? 0 : beat - 0.1), beat, 0.002) << beat;
    EXPECT_GT (peak (heard, 0.0, 0.05), 1.3f * peak (heard, 0.5, 0.55));
    EXPECT_LT (peak (heard, 0.1, 0.45), 1e-6f) << "a click outlasted its beat";

    // Switched off while playing: silent again.
    mix.metronome.enabled = false;
    pull (0.05);
    EXPECT_LT (peak (pull (1.0), 0.0, 1.0), 1e-6f);
}

// Each note of the accompaniment starts where the tempo map puts it, to the millisecond,
// only while the vocal plays, and not at all when muted.
TEST_F (PlaybackMixTest, TheAccompanimentPlaysEachNoteWhereTheTempoMapPutsIt)
{
    ASSERT_NE (AccompanimentPlayer::soundFont(), juce::File()) << "no General MIDI SoundFont installed";

    // Side-stick hits on beats 1, 2 and 3 at 120 bpm, then the tempo halves: 1.0, 1.5, 2.5 s.
    const auto header = headerOf (2, { tempoChange { 0, 120.0 }, tempoChange { 960, 60.0 } });
    accompanimentPart kit { 0, accompanimentPart::drumChannel, "Drums", {} };
    for (const auto tick : { 0, 480, 960, 1440, 1920 })
        kit.notes.add ({ tick, tick + 60, 37, 127 });
    mix.accompaniment.setParts ({ kit }, header);

    ASSERT_TRUE (synthesiserReady());

    EXPECT_LT (peak (pull (0.5), 0.0, 0.5), 1e-4f) << "heard while stopped";

    transport.setPosition (0.0);
    transport.start();
    const auto heard = pull (3.0);

    const auto found = onsets (heard, 0.01f, 0.3);
    const std::vector<double> expected { 0.0, 0.5, 1.0, 2.0 }; // the fifth falls past 3 s
    ASSERT_EQ (found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (found[i], expected[i], 0.002) << i;

    // Muted, the same seconds are silent.
    mix.accompaniment.muted = true;
    transport.setPosition (0.0);
    EXPECT_LT (peak (pull (1.2), 0.0, 1.2), 1e-4f);
}

// A backing track of any of the kinds taken, at another rate than the output's, plays in
// step with the vocal from the song's start: at a second in, it is heard as the file has
// it a second in, at its pitch and its level.
TEST_F (PlaybackMixTest, ABackingTrackPlaysInStepWhateverItsKindAndRate)
{
    TemporaryFolder folder;

    for (const auto* kind : { "wav", "flac", "ogg" })
    {
        SCOPED_TRACE (kind);
        const auto file = folder.get().getChildFile (juce::String ("backing.") + kind);
        // Half a second of silence, then a 1 kHz tone at half scale, at 48 kHz in stereo.
        juce::ChildProcess sox;
        ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", file.getFullPathName(), "synth", "2", "sine", "1000", "vol", "0.5", "pad", "0.5", "0" }));
        sox.waitForProcessToFinish (10000);
        ASSERT_TRUE (BackingTrack::canPlay (file));

        mix.backing.volume = 1.0f;
        mix.backing.muted = false;
        mix.backing.setFile (file.getFullPathName());
        for (int waited = 0; waited < 10000 && ! mix.backing.isReady(); waited += 10)
            juce::Thread::sleep (10);
        ASSERT_TRUE (mix.backing.isReady()) << mix.backing.problem();

        transport.setPosition (0.0);
        transport.start();
        const auto heard = pull (1.5);
        transport.stop();
        pull (0.02);

        EXPECT_LT (peak (heard, 0.0, 0.49), 0.01f) << "heard before the file's sound starts";
        EXPECT_NEAR (peak (heard, 0.6, 1.4), 0.5f, 0.05f);
        EXPECT_NEAR (crossingsPerSecond (heard, 0.6, 1.4), 2000.0, 20.0);

        // The tone starts where the file has it, half a second in.
        size_t onset = 0;
        while (onset < heard.size() && std::abs (heard[onset]) < 0.05f)
            ++onset;
        EXPECT_NEAR ((double) onset / rate, 0.5, 0.002);

        mix.backing.setFile ({});
    }

    // Muted, or none set: silence.
    EXPECT_FALSE (mix.backing.isReady());
    transport.setPosition (0.0);
    transport.start();
    EXPECT_LT (peak (pull (1.0), 0.0, 1.0), 1e-6f);
}

TEST_F (PlaybackMixTest, ABackingTrackThatCannotBeReadSaysWhy)
{
    TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("broken.wav");
    file.replaceWithText ("not audio at all");

    bool told = false;
    mix.backing.onLoaded = [&] { told = true; };
    mix.backing.setFile (file.getFullPathName());
    for (int waited = 0; waited < 5000 && ! told; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_TRUE (told);
    EXPECT_FALSE (mix.backing.isReady());
    EXPECT_TRUE (mix.backing.problem().isNotEmpty());
}

// Rendered whole for an export, the parts sound as they play: each hit at its time.
TEST_F (PlaybackMixTest, TheAccompanimentRenderedWholeHasEachNoteAtItsTime)
{
    const auto header = headerOf (1, { tempoChange { 0, 90.0 } });
    accompanimentPart kit { 0, accompanimentPart::drumChannel, "Drums", {} };
    for (const auto tick : { 240, 960, 1440 })
        kit.notes.add ({ tick, tick + 60, 37, 127 });

    const auto whole = AccompanimentPlayer::renderWhole ({ kit }, header, rate, 1.0);
    ASSERT_EQ (whole.getNumChannels(), 2);
    EXPECT_GE (whole.getNumSamples(), (int) (2.0 * rate)) << "the last hit's ring was cut";

    const auto found = onsets ({ whole.getReadPointer (0), whole.getReadPointer (0) + whole.getNumSamples() }, 0.01f, 0.25);

    // At 90 bpm a beat is 2/3 s: ticks 240, 960 and 1440 are 1/3, 4/3 and 2 s.
    ASSERT_EQ (found.size(), 3u);
    EXPECT_NEAR (found[0], 1.0 / 3.0, 0.002);
    EXPECT_NEAR (found[1], 4.0 / 3.0, 0.002);
    EXPECT_NEAR (found[2], 2.0, 0.002);
}

// The song is settled after every edit of the vocal: parts that have not changed go on
// sounding through it, and a changed part is heard from then on.
TEST_F (PlaybackMixTest, AnEditOfTheVocalLeavesHeldAccompanimentSounding)
{
    const auto header = headerOf (2, { tempoChange { 0, 120.0 } });
    accompanimentPart strings { 48, 2, "Strings", {} };
    strings.notes.add ({ 0, 3840, 60, 100 });
    mix.accompaniment.setParts ({ strings }, header);

    ASSERT_TRUE (synthesiserReady());

    transport.setPosition (0.0);
    transport.start();
    pull (0.8);

    // Settled again as it was: the held note is not cut.
    mix.accompaniment.setParts ({ strings }, header);
    const auto held = pull (1.2);
    EXPECT_GT (peak (held, 1.0, 1.2), 0.01f) << "the held chord stopped at the edit";

    // A part that changed plays as it now is: the note now ends at 2.2 s.
    strings.notes.getReference (0).end = 2112;
    mix.accompaniment.setParts ({ strings }, header);
    const auto after = pull (1.8);
    EXPECT_LT (peak (after, 1.5, 1.8), 0.1f * peak (after, 0.0, 0.2)) << "the note sounds on past its new end";
}
