#include "support/LegatoSong.h"
#include "support/ScoreBuilder.h"
#include "support/Utf8.h"
#include "support/VoiceMeasures.h"
#include "VocalRenderer.h"

#include <gtest/gtest.h>

#include <iostream>

// The voice as a phonetician would measure a singer: the spectrum of its voiced sound over
// a legato song, its vowels, how long its consonants' noise lasts, and what the expression
// keys change. The ranges are those of human singers measured the same way.
namespace
{
constexpr double rate = VocalRenderer::outputSampleRate;

struct Voice
{
    const char* model;
    int lowest; // the legato song's lowest pitch
    int vowelPitch; // D3 for the male voice, C4 for the female
};

juce::AudioBuffer<float> sung (const createVocalRequest& request, const RenderOptions& options = {})
{
    juce::AudioBuffer<float> vocal;
    const auto error = VocalRenderer::render (request, vocal, nullptr, options);
    EXPECT_TRUE (error.isEmpty()) << error;
    return vocal;
}

struct Spectrum
{
    double h1h2 = 0.0, harmonics = 0.0, hnr = 0.0;
    VoiceMeasures::Bands bands;
};

// Medians over the voiced frames of a song, every 20 ms.
Spectrum spectrumOf (const juce::AudioBuffer<float>& vocal)
{
    std::vector<double> h1h2, harmonics, hnr, times;

    for (const auto& frame : VoiceMeasures::voicedFrames (vocal, rate, 0.1, vocal.getNumSamples() / rate - 0.1, 0.02))
    {
        h1h2.push_back (VoiceMeasures::h1MinusH2 (vocal, rate, frame.seconds, frame.frequency));
        harmonics.push_back (VoiceMeasures::harmonicsWithin30Decibels (vocal, rate, frame.seconds, frame.frequency));
        hnr.push_back (VoiceMeasures::harmonicsToNoise (vocal, rate, frame.seconds, frame.frequency));
        times.push_back (frame.seconds);
    }

    EXPECT_GE (times.size(), 200u);

    if (times.empty())
        return {};

    return { Yin::median (h1h2), Yin::median (harmonics), Yin::median (hnr), VoiceMeasures::longTermBands (vocal, rate, times) };
}

class SungVoice : public testing::TestWithParam<Voice>
{
};
} // namespace

TEST_P (SungVoice, HasTheSpectrumOfAHumanSingerOverALegatoSong)
{
    const LegatoSong song (GetParam().lowest);
    const auto s = spectrumOf (sung (song.request (GetParam().model)));

    std::cout << GetParam().model << ": H1-H2 " << s.h1h2 << " dB, " << s.harmonics << " harmonics within 30 dB below 5 kHz, HNR " << s.hnr
              << " dB, bands 1-2 / 2-4 / 4-8 kHz against 0-1 kHz " << s.bands.oneToTwo << " / " << s.bands.twoToFour << " / " << s.bands.fourToEight
              << " dB" << std::endl;

    EXPECT_GE (s.h1h2, -5.0);
    EXPECT_LE (s.h1h2, 14.0);
    EXPECT_GE (s.harmonics, 4.0);
    EXPECT_GE (s.bands.oneToTwo, -18.0);
    EXPECT_LE (s.bands.oneToTwo, -4.0);
    EXPECT_GE (s.bands.twoToFour, -29.0);
    EXPECT_LE (s.bands.twoToFour, -14.0);
    EXPECT_GE (s.bands.fourToEight, -30.0);
    EXPECT_LE (s.bands.fourToEight, -16.0);
    // Breath, not a clean oscillator.
    EXPECT_GE (s.hnr, 8.0);
    EXPECT_LE (s.hnr, 20.0);
}

// a, i, u, ü and e, a second each, keep the Mandarin vowel space: a the most open, i the
// most front, ü between u and i, e between u and ü.
TEST_P (SungVoice, VowelsKeepTheMandarinVowelSpace)
{
    ScoreBuilder score (480, GetParam().model);
    const auto words = utf8 ("啊衣屋魚鵝");

    for (int i = 0; i < words.length(); ++i)
        score.note (480 + i * 1440, 480 + i * 1440 + 960, juce::String::charToString (words[i]), GetParam().vowelPitch);

    const auto vocal = sung (score.request);
    std::vector<std::pair<double, double>> f;

    for (int i = 0; i < words.length(); ++i)
    {
        const auto start = LegatoSong::seconds (480 + i * 1440);
        f.push_back (VoiceMeasures::formants (vocal, rate, start + 0.35, start + 0.9));
        std::cout << GetParam().model << " " << juce::String::charToString (words[i]) << ": F1 " << f.back().first << " Hz, F2 " << f.back().second << " Hz" << std::endl;
    }

    const auto &a = f[0], &i = f[1], &u = f[2], &v = f[3], &e = f[4];
    EXPECT_GE (a.first, 1.8 * i.first);
    EXPECT_GE (a.first, 1.8 * u.first);
    EXPECT_GE (i.second, 2.2 * u.second);
    EXPECT_GT (v.second, u.second);
    EXPECT_LT (v.second, i.second);
    EXPECT_GT (e.second, u.second);
    EXPECT_LT (e.second, v.second);
}

// Sung fricatives and affricates last 80 to 150 ms; their noise keeps most of that even
// where the line is legato and the previous vowel sings on under them.
TEST_P (SungVoice, FricativesAndAffricatesLastAsSung)
{
    const LegatoSong song (GetParam().lowest);
    const auto request = song.request (GetParam().model);
    const auto vocal = sung (request);
    const auto syllables = VocalRenderer::syllablesOf (request);
    const auto loudest = VoiceMeasures::loudestFrameDecibels (vocal, rate);
    std::vector<double> lengths;

    for (size_t n = 0; n < song.notes.size(); ++n)
        for (const auto* initial : { "zh", "ch", "sh", "z", "c", "s", "j", "q", "x", "f", "h" })
            if (syllables[n].startsWith (initial))
            {
                lengths.push_back (VoiceMeasures::noiseMilliseconds (vocal, rate, LegatoSong::seconds (song.notes[n].start), loudest));
                break;
            }

    ASSERT_GE (lengths.size(), 20u);
    std::cout << GetParam().model << ": fricative and affricate noise " << Yin::median (lengths) << " ms at the median of " << lengths.size() << std::endl;
    EXPECT_GE (Yin::median (lengths), 60.0);
}

INSTANTIATE_TEST_SUITE_P (Voices,
                          SungVoice,
                          testing::Values (Voice { kDefaultVoiceModel, 50, 50 }, Voice { kFemaleVoiceModel, 62, 60 }),
                          [] (const auto& p) { return juce::String (p.param.model).replace ("_", "").toStdString(); });

namespace
{
RenderOptions withExpression (double breathiness, double tension, double gender)
{
    RenderOptions options;
    options.breathiness = breathiness;
    options.tension = tension;
    options.gender = gender;
    return options;
}
} // namespace

// More breath lowers the harmonics-to-noise ratio, more tension brightens the voice, a larger
// vocal tract (gender above 0.5) lowers the resonances.
TEST (SungVoiceExpression, BreathinessTensionAndGenderChangeWhatTheyShould)
{
    const LegatoSong song (50);
    const auto request = song.request (kDefaultVoiceModel);

    const auto breathy = spectrumOf (sung (request, withExpression (0.9, 0.5, 0.5)));
    const auto clear = spectrumOf (sung (request, withExpression (0.1, 0.5, 0.5)));
    EXPECT_LE (breathy.hnr, clear.hnr - 3.0);

    const auto pressed = spectrumOf (sung (request, withExpression (0.5, 0.9, 0.5)));
    const auto lax = spectrumOf (sung (request, withExpression (0.5, 0.1, 0.5)));
    EXPECT_GE (pressed.bands.twoToFour, lax.bands.twoToFour + 3.0);

    ScoreBuilder vowel (480);
    vowel.note (480, 1440, utf8 ("啊"), 50);
    const auto larger = VoiceMeasures::formants (sung (vowel.request, withExpression (0.5, 0.5, 0.9)), rate, 0.85, 1.4);
    const auto smaller = VoiceMeasures::formants (sung (vowel.request, withExpression (0.5, 0.5, 0.1)), rate, 0.85, 1.4);
    EXPECT_LE (larger.second, 0.9 * smaller.second);
    EXPECT_LE (larger.first, 0.95 * smaller.first);
}

// A note's own key wins over the song's; absent, a key sings as 0.5; a key on one note
// changes only that note's phrase.
TEST (SungVoiceExpression, KeysOnNotesActOnTheirOwnNotes)
{
    const LegatoSong song (50);
    const auto plain = song.request (kDefaultVoiceModel);
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to) {
        return a.getNumSamples() == b.getNumSamples() && std::equal (a.getReadPointer (0, from), a.getReadPointer (0, to), b.getReadPointer (0, from));
    };

    auto halves = plain;

    for (auto& note : halves.instruments.getReference (0).notes)
        note.breathiness = note.tension = note.gender = 0.5;

    const auto reference = sung (plain);
    EXPECT_TRUE (same (sung (halves), reference, 0, reference.getNumSamples()));

    auto tense = plain;

    for (auto& note : tense.instruments.getReference (0).notes)
        note.tension = 0.8;

    EXPECT_TRUE (same (sung (tense, withExpression (0.5, 0.2, 0.5)), sung (plain, withExpression (0.5, 0.8, 0.5)), 0, reference.getNumSamples()));

    // The last phrase's first note breathier: the phrases before it are untouched (the song
    // is brought to one peak, so compared by their shape, scaled).
    auto one = plain;
    const auto lastPhrase = song.phraseEnds[song.phraseEnds.size() - 2];
    one.instruments.getReference (0).notes.getReference ((int) lastPhrase).breathiness = 1.0;
    const auto changed = sung (one);
    const auto split = (int) (LegatoSong::seconds (song.notes[lastPhrase].start - 240) * rate);
    const auto scale = changed.getMagnitude (0, 0, split) / reference.getMagnitude (0, 0, split);
    auto largest = 0.0f;

    for (int i = 0; i < split; ++i)
        largest = std::max (largest, std::abs (changed.getSample (0, i) - scale * reference.getSample (0, i)));

    EXPECT_LT (largest, 1.0e-4f);
    EXPECT_FALSE (same (changed, reference, split, reference.getNumSamples()));
}

// The breathiness, tension and gender curves move the voice as the song's own keys do, and
// only where they are drawn.
TEST (SungVoiceExpression, TheDrawnCurvesMoveTheVoiceWhereTheyAreDrawn)
{
    const LegatoSong song (50);
    const auto flat = [&] (juce::Array<curvePoint> expressionCurves::*lane, double value) {
        auto request = song.request (kDefaultVoiceModel);
        (request.curves.*lane).add ({ 0, value });
        return sung (request);
    };

    EXPECT_LE (spectrumOf (flat (&expressionCurves::breathiness, 0.9)).hnr, spectrumOf (flat (&expressionCurves::breathiness, 0.1)).hnr - 3.0);
    EXPECT_GE (spectrumOf (flat (&expressionCurves::tension, 0.9)).bands.twoToFour, spectrumOf (flat (&expressionCurves::tension, 0.1)).bands.twoToFour + 3.0);

    // Gender drawn high over the first note and low over the second, of one vowel.
    ScoreBuilder vowel (480);
    vowel.note (480, 1440, utf8 ("啊"), 50).note (1920, 2880, utf8 ("啊"), 50);
    vowel.request.curves.gender = juce::Array<curvePoint> { curvePoint { 0, 0.9 }, curvePoint { 1680, 0.9 }, curvePoint { 1681, 0.1 } };
    const auto both = sung (vowel.request);
    const auto larger = VoiceMeasures::formants (both, rate, 0.85, 1.4);
    const auto smaller = VoiceMeasures::formants (both, rate, 1.85, 2.4);
    EXPECT_LE (larger.second, 0.9 * smaller.second);
    EXPECT_LE (larger.first, 0.95 * smaller.first);

    // Breath drawn over the song's second half only.
    auto request = song.request (kDefaultVoiceModel);
    const auto middle = song.notes[song.notes.size() / 2].start;
    request.curves.breathiness = juce::Array<curvePoint> { curvePoint { middle, 0.1 }, curvePoint { middle + 1, 0.95 } };
    const auto drawn = sung (request);
    const auto half = LegatoSong::seconds (middle);
    const auto hnrBetween = [&] (double from, double to) {
        std::vector<double> hnr;

        for (const auto& frame : VoiceMeasures::voicedFrames (drawn, rate, from, to, 0.02))
            hnr.push_back (VoiceMeasures::harmonicsToNoise (drawn, rate, frame.seconds, frame.frequency));

        return Yin::median (hnr);
    };
    EXPECT_LE (hnrBetween (half + 0.1, drawn.getNumSamples() / rate - 0.1), hnrBetween (0.1, half) - 3.0);
}
