/*
 * Turns the song header's meters and tempo changes into a list of click times, hands it to the
 * audio side under a spin lock, and mixes short decaying sine tones for the clicks into each audio
 * block. The audio thread only tries the lock, going without clicks for a block rather than
 * waiting. A click that runs past the end of its block goes on in the next one through `sounded`,
 * unless that block does not start where the last one ended.
 */
#include "Metronome.h"

#include "score/TempoMap.h"

std::vector<Metronome::Click> Metronome::clicksOf (const vocalMetadata& header)
{
    std::vector<Click> clicks;

    if (header.ticksPerBeat <= 0)
        return clicks;

    const auto map = TempoMap::build (header.ticksPerBeat, header.tempoChanges);
    const auto end = endOfBars (header.ticksPerBeat, header.timeSignatureChanges, juce::jmax (1, header.numberOfBars));
    juce::int64 barStart = 0;

    // Bars are walked from tick 0 in the meter in force at each bar's start, up to the end of the
    // header's bars (at least one bar).
    while (barStart < end)
    {
        const auto meter = TempoMap::meterAt (header.timeSignatureChanges, (int) barStart);
        const auto beat = ticksPerMeterBeat (header.ticksPerBeat, meter.denominator);

        // A meter with no beats, or a beat of no ticks, would never move barStart forward, so the
        // walk stops there.
        if (beat <= 0 || meter.numerator <= 0)
            break;

        // A bar with numerator 3 and beat b clicks at barStart, barStart + b and barStart + 2b,
        // the first accented; beats at or past `end` are left out.
        for (int i = 0; i < meter.numerator && barStart + i * beat < end; ++i)
            clicks.push_back ({ TempoMap::secondsAtTick (map, (int) (barStart + i * beat), header.ticksPerBeat), i == 0 });

        barStart += beat * meter.numerator;
    }

    return clicks;
}

void Metronome::setClicks (std::vector<Click> clicks)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    beats.swap (clicks);
    // The old list is freed here, on the message thread, after the lock is let go.
}

void Metronome::prepare (double sampleRate) { rate = sampleRate; }

void Metronome::addTo (const juce::AudioSourceChannelInfo& info, double startSeconds)
{
    // At 44100 Hz a click lasts (int) (0.03 * 44100) = 1323 samples.
    const auto length = (int) (clickSeconds * rate);
    const auto endSeconds = startSeconds + info.numSamples / rate;

    // A jump (a seek, a new start) ends the click that was sounding.
    if (std::abs (startSeconds - lastEnd) > 0.005)
        sounded = -1;

    // Kept to test whether the next block follows straight on from this one.
    lastEnd = endSeconds;

    const auto write = [&] (int from, bool accent, int offset) {
        // A short decaying tone: 1.6 kHz on the bar, 1.1 kHz on the other beats.
        const auto frequency = accent ? 1600.0 : 1100.0;
        const auto gain = accent ? 0.5f : 0.3f;

        for (int i = offset; i < info.numSamples && from + (i - offset) < length; ++i)
        {
            const auto n = from + (i - offset);
            // The envelope falls to e^-6 over the click and rises linearly over its first
            // millisecond, 44 samples at 44100 Hz.
            const auto envelope = std::exp (-6.0 * n / (double) length) * juce::jmin (1.0, n / (0.001 * rate));
            const auto value = gain * (float) (envelope * std::sin (juce::MathConstants<double>::twoPi * frequency * n / rate));

            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->addSample (c, info.startSample + i, value);
        }
    };

    if (sounded >= 0)
    {
        write (sounded, soundedAccent, 0);
        // The carried click moves on by a whole block and is dropped once that reaches its length.
        sounded = sounded + info.numSamples < length ? sounded + info.numSamples : -1;
    }

    if (! enabled.load())
        return;

    const juce::SpinLock::ScopedTryLockType hold (lock);

    // The list is being replaced: this block goes without clicks rather than wait.
    if (! hold.isLocked())
        return;

    // lower_bound finds the first click at or after the block's start.
    const auto first = std::lower_bound (beats.begin(), beats.end(), startSeconds, [] (const Click& c, double s) { return c.seconds < s; });

    for (auto click = first; click != beats.end() && click->seconds < endSeconds; ++click)
    {
        const auto offset = juce::jlimit (0, info.numSamples - 1, (int) std::floor ((click->seconds - startSeconds) * rate));
        write (0, click->accent, offset);
        const auto heard = info.numSamples - offset;
        // Only the last click in the block is carried on: at 44100 Hz, a click at offset 500 of a
        // 512-sample block leaves `sounded` at 12, and the next block plays it from sample 12.
        sounded = heard < length ? heard : -1;
        soundedAccent = click->accent;
    }
}
