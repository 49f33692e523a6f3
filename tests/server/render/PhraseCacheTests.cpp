#include "PhraseCache.h"
#include "support/ScoreBuilder.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"
#include "VocalRenderer.h"

#include <gtest/gtest.h>

namespace
{
// Three phrases of four notes with a breath between them.
createVocalRequest threePhrases (int changedPitch = 64)
{
    ScoreBuilder score (480);
    const auto words = utf8 ("山上小河水流長天邊星光閃亮");
    int tick = 0, i = 0;

    for (int phrase = 0; phrase < 3; ++phrase, tick += 480)
        for (int note = 0; note < 4; ++note, ++i, tick += 480)
            score.note (tick, tick + 480, juce::String::charToString (words[i]), phrase == 1 && note == 2 ? changedPitch : 57 + (i * 3) % 8);

    return score.request;
}

int phraseFiles (const juce::File& folder) { return folder.getNumberOfChildFiles (juce::File::findFiles, "*.phrase"); }

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;

    return std::equal (a.getReadPointer (0), a.getReadPointer (0) + a.getNumSamples(), b.getReadPointer (0));
}
} // namespace

TEST (PhraseCache, AnEditRendersOnlyThePhraseItChanged)
{
    TemporaryFolder folder;
    PhraseCache cache (folder.get(), 64 * 1024 * 1024);
    RenderOptions cached;
    cached.cache = &cache;

    juce::AudioBuffer<float> first, again, edited;
    ASSERT_TRUE (VocalRenderer::render (threePhrases(), first, nullptr, cached).isEmpty());
    EXPECT_EQ (phraseFiles (folder.get()), 3);

    // The same score again: every phrase from the cache, the same vocal.
    ASSERT_TRUE (VocalRenderer::render (threePhrases(), again, nullptr, cached).isEmpty());
    EXPECT_EQ (phraseFiles (folder.get()), 3);
    EXPECT_TRUE (sameSamples (first, again));

    // One note of the middle phrase changed: that phrase alone is sung again; the others
    // come back sample for sample.
    ASSERT_TRUE (VocalRenderer::render (threePhrases (66), edited, nullptr, cached).isEmpty());
    EXPECT_EQ (phraseFiles (folder.get()), 4);
    ASSERT_EQ (edited.getNumSamples(), first.getNumSamples());

    // The song is brought to one peak level, so an edited phrase that peaks higher scales
    // every phrase by one gain; the kept phrases are otherwise the same sample for sample.
    const auto samplesAt = [] (double seconds) { return (int) (seconds * VocalRenderer::outputSampleRate); };
    const auto scale = edited.getMagnitude (0, samplesAt (0.0), samplesAt (2.2)) / first.getMagnitude (0, samplesAt (0.0), samplesAt (2.2));
    const auto same = [&] (double from, double to) {
        for (auto i = samplesAt (from); i < samplesAt (to); ++i)
            if (std::abs (edited.getSample (0, i) - scale * first.getSample (0, i)) > 1.0e-5f)
                return false;

        return true;
    };

    // Phrases at 0 to 2 s, 2.5 to 4.5 s and 5 to 7 s (and their consonants a little before).
    EXPECT_TRUE (same (0.0, 2.2));
    EXPECT_TRUE (same (4.75, 7.5));
    EXPECT_FALSE (same (2.3, 4.6));
}

// Phrases at 0 to 2 s, 2.5 to 4.5 s and 5 to 7 s: a curve point moved within the middle
// one sings that phrase again and no other.
TEST (PhraseCache, AnEditOfACurveRendersOnlyThePhraseItCovers)
{
    TemporaryFolder folder;
    PhraseCache cache (folder.get(), 64 * 1024 * 1024);
    RenderOptions cached;
    cached.cache = &cache;

    const auto withCurves = [] (double middleLoudness) {
        auto request = threePhrases();
        request.curves.pitch = juce::Array<curvePoint> { curvePoint { 480, 0.0 }, curvePoint { 960, 50.0 }, curvePoint { 1440, 0.0 } };
        request.curves.loudness = juce::Array<curvePoint> { curvePoint { 2880, 0.0 }, curvePoint { 3360, middleLoudness }, curvePoint { 4320, 0.0 } };
        request.curves.breathiness.add ({ 6000, 0.7 });
        return request;
    };

    juce::AudioBuffer<float> first, edited;
    ASSERT_TRUE (VocalRenderer::render (withCurves (3.0), first, nullptr, cached).isEmpty());
    EXPECT_EQ (phraseFiles (folder.get()), 3);

    ASSERT_TRUE (VocalRenderer::render (withCurves (-3.0), edited, nullptr, cached).isEmpty());
    EXPECT_EQ (phraseFiles (folder.get()), 4);
    EXPECT_FALSE (sameSamples (first, edited));

    // Without curves the song is sung as before curves existed: the same keys.
    ASSERT_TRUE (VocalRenderer::render (threePhrases(), first, nullptr, cached).isEmpty());
    const auto before = phraseFiles (folder.get());
    auto none = threePhrases();
    none.curves = {};
    ASSERT_TRUE (VocalRenderer::render (none, edited, nullptr, cached).isEmpty());
    EXPECT_EQ (phraseFiles (folder.get()), before);
    EXPECT_TRUE (sameSamples (first, edited));
}

TEST (PhraseCache, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed)
{
    TemporaryFolder folder;
    PhraseCache cache (folder.get(), 100 * 1000);
    const std::vector<float> phrase (10000, 0.25f); // 40 kB a phrase

    cache.store ("first", phrase, 0.25f);
    cache.store ("second", phrase, 0.25f);
    juce::Thread::sleep (20);
    ASSERT_TRUE (cache.find ("first").has_value()); // now the more recently used
    cache.store ("third", phrase, 0.25f);

    EXPECT_LE (cache.size(), 100 * 1000);
    EXPECT_TRUE (cache.find ("first").has_value());
    EXPECT_FALSE (cache.find ("second").has_value());
    const auto third = cache.find ("third");
    ASSERT_TRUE (third.has_value());
    EXPECT_EQ (std::vector<float> (third->data(), third->data() + third->size()), phrase);
    EXPECT_EQ (third->peak(), 0.25f);

    // A key whose file name is taken by another key's phrase finds nothing of it.
    EXPECT_FALSE (cache.find ("fourth").has_value());
}

// Samples are read from the mapped file where they lie, so they must lie at a float's
// alignment whatever the key's length.
TEST (PhraseCache, SamplesAreMappedAtTheirAlignmentForKeysOfEveryLength)
{
    TemporaryFolder folder;
    PhraseCache cache (folder.get(), 10 * 1000 * 1000);
    const std::vector<float> phrase { 0.5f, -0.25f, 0.125f };

    for (const auto* key : { "k", "ke", "key", "key4", "key 5" })
    {
        SCOPED_TRACE (key);
        cache.store (key, phrase, 0.5f);
        const auto kept = cache.find (key);
        ASSERT_TRUE (kept.has_value());
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (kept->data()) % alignof (float), 0u);
        EXPECT_EQ (std::vector<float> (kept->data(), kept->data() + kept->size()), phrase);
    }
}

// A phrase file a crashed process left half-written is removed when its time is long past;
// one being written now is left to its writer.
TEST (PhraseCache, HalfWrittenPhrasesOfDeadWritersAreRemoved)
{
    TemporaryFolder folder;
    PhraseCache cache (folder.get(), 10 * 1000 * 1000);
    const auto left = folder.get().getChildFile (".0123456789abcdef.phrase.1f2e3d");
    const auto writing = folder.get().getChildFile (".fedcba9876543210.phrase.4c5b6a");
    ASSERT_TRUE (left.replaceWithText ("half a phrase") && writing.replaceWithText ("half a phrase"));
    ASSERT_TRUE (left.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    cache.store ("next", std::vector<float> (100, 0.1f), 0.1f);

    EXPECT_FALSE (left.exists());
    EXPECT_TRUE (writing.exists());
}
