#include "EnvelopeAnalyser.h"
#include "Mp3Decoder.h"
#include "PinyinTable.h"
#include "RecordedVoice.h"
#include "RecordingCleaner.h"
#include "Resampler.h"
#include "score/Pinyin.h"
#include "support/ScoreBuilder.h"
#include "support/VoiceMeasures.h"
#include "SyllableAnalyser.h"
#include "VocalRenderer.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <iostream>

// The voice sung from the recordings: every syllable there is, joined without a click, each
// vowel still the vowel it was recorded as.
namespace
{
constexpr double rate = VocalRenderer::outputSampleRate;

juce::AudioBuffer<float> sung (const createVocalRequest& request)
{
    juce::AudioBuffer<float> vocal;
    const auto error = VocalRenderer::render (request, vocal);
    EXPECT_TRUE (error.isEmpty()) << error;
    return vocal;
}

using Cepstrum = std::vector<double>;

// The recording's own envelopes over its vowel's steady part, as the analysis found them.
Cepstrum recordedVowel (const std::string& syllable)
{
    std::string error;
    const auto audio = Mp3Decoder::decode (std::string (VOXLET_SOURCE_DIR) + "/voices/chen-wang/cmn-" + syllable + "1.mp3", error);
    auto x = Resampler::convert (audio.samples, audio.sampleRate, rate);
    RecordingCleaner::clean (x, rate);
    const auto s = SyllableAnalyser::analyse (x, rate, syllable);
    Cepstrum mean (MelCepstrum::size, 0.0);
    auto count = 0;

    for (auto f = s.mainVowelStart / s.hop; f < std::min (s.decayStart, s.codaStart) / s.hop; ++f, ++count)
        for (int m = 0; m < MelCepstrum::size; ++m)
            mean[(size_t) m] += s.cepstra[(size_t) (f * MelCepstrum::size + m)];

    for (auto& c : mean)
        c /= std::max (1, count);

    return mean;
}

// The same of a sung stretch, analysed at its sung pitch.
Cepstrum sungVowel (const juce::AudioBuffer<float>& audio, double from, double to, double f0)
{
    const std::vector<float> x (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    Cepstrum mean (MelCepstrum::size, 0.0);
    std::vector<float> envelope (EnvelopeAnalyser::bins), cepstrum (MelCepstrum::size);
    auto count = 0;

    for (auto t = from; t < to; t += 0.01, ++count)
    {
        EnvelopeAnalyser::logEnvelope (x, (int) (t * rate), f0, rate, envelope.data());
        MelCepstrum::fromLogAmplitude (envelope.data(), EnvelopeAnalyser::bins, cepstrum.data());

        for (int m = 0; m < MelCepstrum::size; ++m)
            mean[(size_t) m] += cepstrum[(size_t) m];
    }

    for (auto& c : mean)
        c /= std::max (1, count);

    return mean;
}

// The song above 17 kHz, where the voice has nothing (the recordings end at 16 kHz) and a
// click, a step in the wave, spreads: its loudest sample in dB against the song's RMS, and
// when.
std::pair<double, double> loudestAbove17kHz (const juce::AudioBuffer<float>& vocal)
{
    auto size = 2;

    while (size < vocal.getNumSamples())
        size *= 2;

    std::vector<double> x ((size_t) size, 0.0);
    std::vector<std::complex<double>> spectrum ((size_t) size / 2 + 1);

    for (int i = 0; i < vocal.getNumSamples(); ++i)
        x[(size_t) i] = vocal.getSample (0, i);

    auto* forward = fftw_plan_dft_r2c_1d (size, x.data(), reinterpret_cast<fftw_complex*> (spectrum.data()), FFTW_ESTIMATE);
    fftw_execute (forward);
    fftw_destroy_plan (forward);

    for (size_t k = 0; k < spectrum.size() && (double) k * rate / size < 17000.0; ++k)
        spectrum[k] = 0.0;

    auto* inverse = fftw_plan_dft_c2r_1d (size, reinterpret_cast<fftw_complex*> (spectrum.data()), x.data(), FFTW_ESTIMATE);
    fftw_execute (inverse);
    fftw_destroy_plan (inverse);

    auto loudest = 0.0, at = 0.0;

    for (int i = 0; i < vocal.getNumSamples(); ++i)
        if (std::abs (x[(size_t) i]) / size > loudest)
        {
            loudest = std::abs (x[(size_t) i]) / size;
            at = i / rate;
        }

    return { juce::Decibels::gainToDecibels (loudest / vocal.getRMSLevel (0, 0, vocal.getNumSamples()), -200.0), at };
}

// Mel-cepstral distortion (dB), the level (c0) left out.
double distortion (const Cepstrum& a, const Cepstrum& b)
{
    double sum = 0.0;

    for (int m = 1; m < MelCepstrum::size; ++m)
        sum += (a[(size_t) m] - b[(size_t) m]) * (a[(size_t) m] - b[(size_t) m]);

    return 10.0 / std::log (10.0) * std::sqrt (2.0 * sum);
}
} // namespace

// Each vowel sung for a second keeps the colour of its recording: nearer the recorded
// vowel it was sung from than any other, at the speaker's own pitch and an octave around.
TEST (RecordedVoice, ASungVowelKeepsItsRecordingsIdentity)
{
    const std::vector<std::pair<const char*, const char*>> vowels { { "a", "啊" }, { "yi", "衣" }, { "wu", "屋" }, { "yu", "魚" }, { "e", "鵝" }, { "o", "喔" } };
    std::vector<Cepstrum> recorded;

    for (const auto& vowel : vowels)
        recorded.push_back (recordedVowel (vowel.first));

    for (const auto pitch : { 55, 62, 69 })
    {
        ScoreBuilder score (480, kFemaleVoiceModel);

        for (size_t i = 0; i < vowels.size(); ++i)
            score.note (480 + (int) i * 1440, 480 + (int) i * 1440 + 960, juce::String::fromUTF8 (vowels[i].second), pitch);

        const auto vocal = sung (score.request);
        const auto f0 = 440.0 * std::pow (2.0, (pitch - 69) / 12.0);

        for (size_t i = 0; i < vowels.size(); ++i)
        {
            const auto start = (480 + (int) i * 1440) / 960.0;
            const auto heard = sungVowel (vocal, start + 0.3, start + 0.8, f0);
            std::vector<double> distances;

            for (const auto& other : recorded)
                distances.push_back (distortion (heard, other));

            std::cout << "pitch " << pitch << ", " << vowels[i].first << ": " << distances[i] << " dB from its recording" << std::endl;
            const auto nearest = (size_t) std::distance (distances.begin(), std::min_element (distances.begin(), distances.end()));
            EXPECT_EQ (vowels[nearest].first, std::string (vowels[i].first)) << "pitch " << pitch;
        }
    }
}

// Every syllable of Mandarin, and every one a reading can give, is sung: the recorded
// ones as they are, the others built from a recorded initial and final, each as loud as
// the rest and at its pitch.
TEST (RecordedVoice, EverySyllableIsSung)
{
    // Each syllable chosen as a note's reading, and those only a character's reading gives
    // (interjections, rare readings) sung on such a character.
    const auto names = Pinyin::syllables();
    std::map<juce::String, juce::juce_wchar> readOnly;

    for (auto c = PinyinTable::firstCharacter; c <= PinyinTable::lastCharacter; ++c)
        if (const auto* reading = PinyinTable::syllableOf (c); reading != nullptr && *reading != 0)
            if (const auto name = juce::String (reading).trimCharactersAtEnd ("012345"); ! names.contains (name) && readOnly.count (name) == 0)
                readOnly[name] = c;

    for (const auto* model : { kFemaleVoiceModel, kDefaultVoiceModel })
    {
        ScoreBuilder score (480, model);
        const auto pitch = juce::String (model) == kFemaleVoiceModel ? 64 : 52;
        juce::StringArray heard;

        for (const auto& name : names)
        {
            score.note (heard.size() * 480, heard.size() * 480 + 360, juce::String::fromUTF8 ("啊"), pitch);
            score.request.instruments.getReference (0).notes.getReference (heard.size()).reading = name + "1";
            heard.add (name);
        }

        for (const auto& [name, character] : readOnly)
        {
            score.note (heard.size() * 480, heard.size() * 480 + 360, juce::String::charToString (character), pitch);
            heard.add (name);
        }

        ASSERT_EQ (VocalRenderer::syllablesOf (score.request).back().trimCharactersAtEnd ("012345"), heard[heard.size() - 1]);
        std::cout << model << ": " << heard.size() << " syllables sung" << std::endl;

        const auto vocal = sung (score.request);
        std::vector<double> levels;

        for (int i = 0; i < heard.size(); ++i)
            levels.push_back (VoiceMeasures::decibels (vocal.getRMSLevel (0, (int) ((i * 0.5 + 0.1) * rate), (int) (0.25 * rate)) * vocal.getRMSLevel (0, (int) ((i * 0.5 + 0.1) * rate), (int) (0.25 * rate))));

        const auto typical = Yin::median (levels);

        for (int i = 0; i < heard.size(); ++i)
        {
            EXPECT_GT (levels[(size_t) i], typical - 10.0) << model << " " << heard[i];
            EXPECT_LT (levels[(size_t) i], typical + 6.0) << model << " " << heard[i];

            // At its pitch, within 25 cents as every short note (held notes are measured to 10
            // cents elsewhere): the fundamental's peak in the spectrum of the note's middle (a
            // short note's vowel moves into its ending, and a breathy one, as a singer's can,
            // hides its period from a tracker in places; the spectrum finds it all the same).
            const auto f0 = 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
            constexpr int size = 1 << 16;
            const auto power = VoiceMeasures::powerSpectrum (vocal, (int) ((i * 0.5 + 0.08) * rate), (int) (0.22 * rate), size);
            auto peak = (size_t) (0.85 * f0 * size / rate);

            for (auto k = peak; k <= (size_t) (1.15 * f0 * size / rate); ++k)
                if (power[k] > power[peak])
                    peak = k;

            const auto a = std::log (power[peak - 1]), b = std::log (power[peak]), c = std::log (power[peak + 1]);
            const auto heardHz = ((double) peak + 0.5 * (a - c) / (a - 2.0 * b + c)) * rate / size;
            EXPECT_NEAR (Yin::cents (heardHz, pitch), 0.0, 25.0) << model << " " << heard[i];
        }
    }
}

// The syllables the recordings lack, and where each takes its initial and its final from.
TEST (RecordedVoice, SyllablesNotRecordedAreBuiltFromTheNearestInitialAndFinal)
{
    const auto& voice = RecordedVoice::shared();
    ASSERT_TRUE (voice.error().isEmpty()) << voice.error();
    juce::StringArray missing;

    for (const auto& name : Pinyin::syllables())
        if (! voice.isRecorded (name))
            missing.add (name);

    for (const auto* name : { "fong", "sei", "yo" })
        if (! voice.isRecorded (name))
            missing.addIfNotAlreadyThere (name);

    struct Built
    {
        const char* name;
        const char* initialFrom;
        const char* finalFrom;
    };

    const Built expected[] = {
        { "fong", "fou", "hong" }, // f before a rounded vowel; ong after another fricative
        { "sei", "sen", "cei" }, // s before e; ei after an initial of the same place
        { "yo", "", "you" }, // no initial: the nearest final alone
    };

    ASSERT_EQ (missing.size(), (int) std::size (expected)) << missing.joinIntoString (" ");

    for (const auto& built : expected)
    {
        SCOPED_TRACE (built.name);
        ASSERT_TRUE (missing.contains (built.name));
        const auto parts = voice.partsOf (built.name);
        EXPECT_EQ (parts.initialFrom, built.initialFrom);
        EXPECT_EQ (parts.finalFrom, built.finalFrom);

        // Its initial's sound and its final's vowel, joined where the vowel begins.
        const auto syllable = voice.sung (juce::String (built.name) + "1");
        const auto final = voice.sung (juce::String (built.finalFrom) + "1");
        EXPECT_EQ (syllable->length - syllable->vowelStart, final->length - final->vowelStart);

        if (*built.initialFrom != 0)
        {
            const auto initial = voice.sung (juce::String (built.initialFrom) + "1");
            EXPECT_EQ (syllable->vowelStart, initial->vowelStart);
            EXPECT_EQ (syllable->initial, initial->initial);
        }
    }

    // What is no syllable at all is sung on the neutral vowel.
    EXPECT_EQ (voice.sung ("q1")->name, "a");
    EXPECT_EQ (voice.sung ("xyz3")->name, "a");
}

// A legato line through many syllables, with every kind of initial: no join clicks. A
// click, a step in the wave, spreads over every frequency; the voice has nothing above the
// recordings' 16 kHz.
TEST (RecordedVoice, JoinsHaveNoDiscontinuity)
{
    const auto words = juce::String::fromUTF8 ("天上的星星不說話地上的娃娃想媽媽春風吹綠了柳樹曾經滄海難為水除卻巫山不是雲");

    for (const auto* model : { kFemaleVoiceModel, kDefaultVoiceModel })
    {
        ScoreBuilder score (480, model);
        const int pitches[] = { 60, 62, 64, 67, 69, 67, 64, 62 };

        for (int i = 0; i < words.length(); ++i)
            score.note (i * 240, i * 240 + 240, juce::String::charToString (words[i]), pitches[i % 8] + (juce::String (model) == kFemaleVoiceModel ? 5 : -7));

        auto vocal = sung (score.request);
        const auto worst = loudestAbove17kHz (vocal);
        std::cout << model << ": the loudest sample above 17 kHz is " << worst.first << " dB against the song, at " << worst.second << " s" << std::endl;
        EXPECT_LT (worst.first, -40.0) << model << " at " << worst.second << " s";

        // The measure hears a click: a step of 3 % of full scale in the same song.
        for (int i = vocal.getNumSamples() / 2; i < vocal.getNumSamples(); ++i)
            vocal.setSample (0, i, vocal.getSample (0, i) + 0.03f);

        const auto clicked = loudestAbove17kHz (vocal).first;
        std::cout << model << ": with a step of 3 % of full scale, " << clicked << " dB" << std::endl;
        EXPECT_GT (clicked, -40.0) << model;
    }
}
