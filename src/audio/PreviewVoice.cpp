#include "PreviewVoice.h"

bool PreviewVoice::canPlaySound (juce::SynthesiserSound*) { return true; }

void PreviewVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    const auto rate = getSampleRate();
    const auto frequency = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber);
    phase = 0.0;
    step = juce::MathConstants<double>::twoPi * frequency / rate;
    level = 0.25 * velocity;
    played = 0;
    length = (juce::int64) (heldSeconds * rate);
    releaseLength = juce::jmax ((juce::int64) 1, (juce::int64) (releaseSeconds * rate));

    for (int h = 0; h < harmonics; ++h)
    {
        // Harmonics above the ear's comfort (and the Nyquist limit) are left out.
        const auto n = h + 1;
        amplitude[h] = frequency * n < juce::jmin (8000.0, rate * 0.45) ? 1.0 / std::pow ((double) n, 1.6) : 0.0;
        // The fundamental halves in about 0.25 s, each harmonic above it sooner.
        decay[h] = std::exp (-std::log (2.0) * (double) n / (0.25 * rate));
    }
}

void PreviewVoice::stopNote (float, bool allowTailOff)
{
    // The tone ends by itself; only a hard stop (all notes off) cuts it.
    if (! allowTailOff)
    {
        clearCurrentNote();
        played = length + releaseLength;
    }
}

void PreviewVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    const auto attack = 0.004 * getSampleRate();

    for (int i = 0; i < numSamples; ++i)
    {
        if (played >= length + releaseLength)
        {
            clearCurrentNote();
            return;
        }

        double sample = 0.0;

        for (int h = 0; h < harmonics; ++h)
        {
            sample += amplitude[h] * std::sin (phase * (h + 1));
            amplitude[h] *= decay[h];
        }

        // A few milliseconds of attack keep the strike from clicking; the release likewise.
        auto gain = juce::jmin (1.0, (double) played / attack);

        if (played > length)
            gain *= 1.0 - (double) (played - length) / (double) releaseLength;

        const auto value = (float) (sample * level * gain);

        for (int c = 0; c < output.getNumChannels(); ++c)
            output.addSample (c, startSample + i, value);

        phase += step;

        if (phase > juce::MathConstants<double>::twoPi * 64.0)
            phase -= juce::MathConstants<double>::twoPi * 64.0;

        ++played;
    }
}
