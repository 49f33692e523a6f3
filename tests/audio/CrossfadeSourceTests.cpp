#include "audio/CrossfadeSource.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
// A vocal whose blocks take as long as the test says: a read held up by a busy disk or a
// starved thread.
class HeldSource : public juce::PositionableAudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        reading.set_value();
        release.get_future().wait();
        info.clearActiveBufferRegion();
        at += info.numSamples;
    }

    void setNextReadPosition (juce::int64 position) override { at = position; }
    juce::int64 getNextReadPosition() const override { return at; }
    juce::int64 getTotalLength() const override { return 44100 * 60; }
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    std::promise<void> reading, release;
    juce::int64 at = 0;
};

// The play head asks where the vocal is 30 times a second from the message thread. Those
// questions are answered from what the last block left, without waiting for the block
// being read, so neither thread ever holds the other up.
TEST (CrossfadeSource, WhereItIsIsAnsweredWhileABlockIsBeingRead)
{
    HeldSource vocal;
    CrossfadeSource crossfade;
    crossfade.prepareToPlay (512, 44100.0);
    crossfade.swapTo (&vocal, false);
    crossfade.setNextReadPosition (1000);

    auto reading = vocal.reading.get_future();
    auto block = std::async (std::launch::async, [&crossfade] {
        juce::AudioBuffer<float> buffer (2, 512);
        crossfade.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    });
    reading.wait();

    auto asked = std::async (std::launch::async, [&crossfade] { return std::make_pair (crossfade.getNextReadPosition(), crossfade.getTotalLength()); });
    const auto answered = asked.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    vocal.release.set_value();
    block.wait();
    ASSERT_TRUE (answered) << "the question waited for the block";

    const auto [position, length] = asked.get();
    EXPECT_EQ (position, 1000);
    EXPECT_EQ (length, 44100 * 60);

    // Once the block is read, it is where the block left it.
    EXPECT_EQ (crossfade.getNextReadPosition(), 1512);
}
} // namespace
