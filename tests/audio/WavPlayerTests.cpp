/*
 * Tests for WavPlayer, driven the way the audio device would drive it. The fixture prepares the
 * player's transport at 44.1 kHz, gives it a 5 s test sine and enables its buttons. Tests then
 * press buttons by calling their handlers and pull 441-sample (10 ms) blocks. Playback only
 * advances by what is pulled, so each position is known to within a block. That is why most checks
 * allow 0.011 s. They cover pause and resume, replay from the start position, stop, the rewind at
 * the end of the audio, and swapping in new readers while playing or paused.
 */
#include "audio/WavPlayer.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

namespace
{
// Drives the transport as the audio device would: prepared at 44.1 kHz, pulled in blocks.
struct WavPlayerTest : public testing::Test
{
    WavPlayerTest()
    {
        player.setSize (150, 30);
        player.transportSource.prepareToPlay (blockSize, 44100.0);
        player.setReader (TestWav::reader (TestWav::sine (5.0)));
        player.setButtonsEnabled (true);
    }

    ~WavPlayerTest() override { player.transportSource.releaseResources(); }

    void playFor (double seconds)
    {
        // The loop rounds up to whole blocks: 3.2 s is 141120 samples, exactly 320 blocks, and 1.5
        // s is 66150, exactly 150 blocks.
        for (int pulled = 0; pulled < (int) (seconds * 44100.0); pulled += blockSize)
            pull();
    }

    void pull()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
        player.transportSource.getNextAudioBlock (info);
    }

    // Runs the handler at once, with no mouse event or message loop needed.
    void click (juce::Button& button) { button.onClick(); }

    // The play button's toggle state is what shows its pause face.
    bool showsPause() const { return player.playOrPause.getToggleState(); }

    static constexpr int blockSize = 441;
    WavPlayer player;
};
} // namespace

TEST_F (WavPlayerTest, ButtonsSitSideBySide)
{
    player.setSize (150, 30);
    EXPECT_EQ (player.playOrPause.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (player.stop.getBounds(), juce::Rectangle<int> (45, 0, 30, 30));
    EXPECT_EQ (player.redo.getBounds(), juce::Rectangle<int> (90, 0, 30, 30));

    // Never given a reader or enabled, a new player keeps all three buttons disabled.
    WavPlayer fresh;
    EXPECT_FALSE (fresh.playOrPause.isEnabled());
    EXPECT_FALSE (fresh.stop.isEnabled());
    EXPECT_FALSE (fresh.redo.isEnabled());
}

TEST_F (WavPlayerTest, PauseAndResumeWhereItStopped)
{
    click (player.playOrPause);
    EXPECT_TRUE (player.transportSource.isPlaying());
    EXPECT_TRUE (showsPause());

    playFor (3.2);
    click (player.playOrPause);
    EXPECT_FALSE (player.transportSource.isPlaying());
    EXPECT_NEAR (player.pausedPosition, 3.2, 0.011);
    EXPECT_FALSE (showsPause());

    click (player.playOrPause);
    EXPECT_TRUE (player.transportSource.isPlaying());
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 3.2, 0.011);
    EXPECT_EQ (player.pausedPosition, 0.0);
}

TEST_F (WavPlayerTest, PlayAgainStartsFromTheStartPosition)
{
    player.moveTo (1.0);
    click (player.playOrPause);
    playFor (1.5);
    // Moved to 1.0 s, then 1.5 s pulled, so it pauses at 2.5 s.
    click (player.playOrPause); // paused at 2.5

    click (player.redo);
    EXPECT_TRUE (player.transportSource.isPlaying());
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 1.0, 0.011);
    EXPECT_TRUE (showsPause());
    // Replaying starts from startPosition and does not touch the paused position.
    EXPECT_NEAR (player.pausedPosition, 2.5, 0.011); // left alone

    // A later pause and resume still work.
    playFor (0.5);
    click (player.playOrPause);
    // Redo started at 1.0 s and 0.5 s was pulled since, so the pause lands at 1.5 s.
    EXPECT_NEAR (player.pausedPosition, 1.5, 0.011);
    click (player.playOrPause);
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 1.5, 0.011);
}

TEST_F (WavPlayerTest, StopWhilePausedResetsAndTellsTheOwner)
{
    int stops = 0;
    player.onStop = [&] { ++stops; };
    player.moveTo (1.0);
    click (player.playOrPause);
    playFor (1.0);
    click (player.playOrPause);

    click (player.stop);

    EXPECT_EQ (stops, 1);
    EXPECT_EQ (player.startPosition, 0.0);
    EXPECT_EQ (player.transportSource.getCurrentPosition(), 0.0);
    EXPECT_FALSE (showsPause());
    EXPECT_GT (player.pausedPosition, 0.0); // cleared by the owner's moveTo (0)

    player.moveTo (0.0);
    click (player.playOrPause);
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 0.0, 1e-9);
}

TEST_F (WavPlayerTest, TheEndOfTheAudioRewindsToTheStartPosition)
{
    player.moveTo (2.5);
    click (player.playOrPause);
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 2.5, 1e-9);

    // 2.6 s from 2.5 s runs past the 5 s end. The timer callback is called directly so the player
    // notices the end now rather than on a timer tick.
    playFor (2.6);
    player.timerCallback();

    EXPECT_FALSE (player.transportSource.isPlaying());
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 2.5, 0.011);
    EXPECT_FALSE (showsPause());
}

TEST_F (WavPlayerTest, ANewReaderWhilePlaying)
{
    click (player.playOrPause);
    playFor (1.0);
    const auto* previous = player.readerSource.get();

    // A 2 s reader at 22050 Hz: its length in seconds does not depend on its rate.
    player.setReader (TestWav::reader (TestWav::sine (2.0, 22050.0)));
    pull();

    EXPECT_NE (player.readerSource.get(), previous);
    EXPECT_NEAR (player.transportSource.getLengthInSeconds(), 2.0, 0.001);
}

TEST_F (WavPlayerTest, ANewerRenderSwappedInWhilePlayingGoesOnFromTheSameSampleWithoutAClick)
{
    click (player.playOrPause);
    playFor (1.0);
    const auto before = player.readerSource->getNextReadPosition();

    // The newer render differs from the old one at every sample: a cut would jump.
    player.swapReader (TestWav::reader (TestWav::sine (5.0, 44100.0, 660.0)));
    // The swap keeps the read position in samples: the new render goes on from the old one's
    // sample.
    EXPECT_EQ (player.readerSource->getNextReadPosition(), before);

    juce::AudioBuffer<float> heard (2, 10 * blockSize);
    for (int b = 0; b < 10; ++b)
    {
        juce::AudioSourceChannelInfo info (&heard, b * blockSize, blockSize);
        player.transportSource.getNextAudioBlock (info);
    }

    EXPECT_TRUE (player.transportSource.isPlaying());

    // Never a step bigger than the higher sine's own steepest one, 2π·660/44100 of 0.5.
    float largestStep = 0.0f;
    for (int i = 1; i < heard.getNumSamples(); ++i)
        largestStep = juce::jmax (largestStep, std::abs (heard.getSample (0, i) - heard.getSample (0, i - 1)));
    EXPECT_LT (largestStep, 0.05f);

    // Once the fade is over, it is the new render from the sample the old one reached,
    // less the few the transport holds back: well within 10 ms.
    const auto fadeSamples = (int) (CrossfadeSource::fadeSeconds * 44100.0);
    const auto matchesWithLag = [&] (int lag) {
        for (int i = fadeSamples + 10; i < heard.getNumSamples(); i += 37)
        {
            // The new render is a 660 Hz sine at 0.5, so sample i of what was heard should be that
            // sine at before + i - lag.
            const auto expected = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * (double) (before + i - lag) / 44100.0);

            if (std::abs (heard.getSample (0, i) - expected) > 0.002)
                return false;
        }
        return true;
    };

    int lag = 0;
    // Tries each lag from none up to a whole block until every checked sample is within 0.002. If
    // none fits, lag ends at 442 and the expectation fails.
    while (lag <= 441 && ! matchesWithLag (lag))
        ++lag;
    EXPECT_LE (lag, 16) << "the new render is not heard from where the old one was";
}

TEST_F (WavPlayerTest, ARenderSwappedInWhilePausedOrStoppedWaitsWhereThePlayerWas)
{
    click (player.playOrPause);
    playFor (1.5);
    click (player.playOrPause);
    const auto paused = player.pausedPosition;

    player.swapReader (TestWav::reader (TestWav::sine (4.0)));
    EXPECT_FALSE (player.transportSource.isPlaying());
    EXPECT_NEAR (player.transportSource.getLengthInSeconds(), 4.0, 0.001);

    click (player.playOrPause);
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), paused, 0.011);

    // A render at another rate starts at the same time in it.
    player.swapReader (TestWav::reader (TestWav::sine (4.0, 22050.0)));
    EXPECT_TRUE (player.transportSource.isPlaying());
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), paused, 0.011);
}
