#include "EnvelopeAnalyser.h"
#include "MelCepstrum.h"
#include "Mp3Decoder.h"
#include "PitchTrack.h"
#include "RecordingCleaner.h"
#include "Resampler.h"
#include "SyllableAnalyser.h"
#include "VoiceFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

// The recorded voice taken apart at build time: the recordings decoded and cleaned, their
// pitch, their parts and their envelopes.
namespace
{
constexpr double rate = 44100.0;
constexpr double pi = 3.141592653589793;

std::vector<float> recording (const std::string& syllable)
{
    std::string error;
    const auto audio = Mp3Decoder::decode (std::string (VOXLET_SOURCE_DIR) + "/voices/chen-wang/cmn-" + syllable + ".mp3", error);
    EXPECT_FALSE (audio.samples.empty()) << error;
    auto samples = Resampler::convert (audio.samples, audio.sampleRate, rate);
    RecordingCleaner::clean (samples, rate);
    return samples;
}

double rmsDecibels (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    return 10.0 * std::log10 (sum / std::max (1, to - from) + 1.0e-20);
}

// The level of a sine's frequency in a stretch, by correlation with it.
double toneDecibels (const std::vector<float>& x, int from, int to, double hz)
{
    double re = 0.0, im = 0.0;

    for (int i = from; i < to; ++i)
    {
        re += x[(size_t) i] * std::cos (2.0 * pi * hz * i / rate);
        im += x[(size_t) i] * std::sin (2.0 * pi * hz * i / rate);
    }

    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / (to - from) + 1.0e-20);
}
} // namespace

// A second of silence holding a rumble, a faint 750 Hz tone and a noise floor, then a
// vowel: the blemishes go from the silence and from under the vowel, the vowel stays.
TEST (RecordingCleaner, TakesTheToneRumbleAndNoiseFloorAwayAndKeepsTheVoice)
{
    juce::Random random (7);
    std::vector<float> x ((size_t) (2.0 * rate));
    const auto voiceFrom = (int) rate;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = (double) i / rate;
        auto sample = 0.003 * std::sin (2.0 * pi * 747.0 * t) + 0.006 * std::sin (2.0 * pi * 35.0 * t) + 0.001 * (random.nextFloat() * 2.0 - 1.0);

        if ((int) i >= voiceFrom)
            for (int h = 1; h <= 20; ++h)
                sample += 0.2 / h * std::sin (2.0 * pi * 220.0 * h * t);

        x[i] = (float) sample;
    }

    EXPECT_NEAR (RecordingCleaner::steadyTone (x, rate), 747.0, 3.0);
    const auto before = x;
    RecordingCleaner::clean (x, rate);

    const auto silenceFrom = (int) (0.2 * rate), silenceTo = (int) (0.8 * rate);
    EXPECT_LT (rmsDecibels (x, silenceFrom, silenceTo), rmsDecibels (before, silenceFrom, silenceTo) - 20.0);
    EXPECT_LT (toneDecibels (x, voiceFrom + 4410, (int) x.size() - 4410, 747.0), toneDecibels (before, silenceFrom, silenceTo, 747.0) - 20.0);

    // The vowel's level and its harmonics (one of them near the tone) within a decibel.
    EXPECT_NEAR (rmsDecibels (x, voiceFrom + 4410, (int) x.size() - 4410), rmsDecibels (before, voiceFrom + 4410, (int) x.size() - 4410), 1.0);

    for (const auto hz : { 220.0, 660.0, 880.0, 3080.0 })
        EXPECT_NEAR (toneDecibels (x, voiceFrom + 4410, (int) x.size() - 4410, hz), toneDecibels (before, voiceFrom + 4410, (int) x.size() - 4410, hz), 1.0) << hz << " Hz";
}

TEST (PitchTrack, FindsTheFundamentalOfVoicesAndNothingInNoise)
{
    juce::Random random (3);

    for (const auto hz : { 82.0, 147.0, 220.0, 311.0, 523.0 })
    {
        std::vector<float> x ((size_t) (0.3 * rate));

        for (size_t i = 0; i < x.size(); ++i)
            for (int h = 1; h <= 8; ++h)
                x[i] += (float) (0.3 / h * std::sin (2.0 * pi * hz * h * (double) i / rate + h));

        const auto frames = PitchTrack::of (x, rate, 220);

        for (size_t f = 10; f + 10 < frames.size(); ++f)
            ASSERT_NEAR (frames[f].frequency, hz, 0.005 * hz) << hz << " Hz, frame " << f;
    }

    std::vector<float> noise ((size_t) (0.3 * rate));

    for (auto& sample : noise)
        sample = random.nextFloat() * 2.0f - 1.0f;

    auto voiced = 0;

    for (const auto& frame : PitchTrack::of (noise, rate, 220))
        voiced += frame.frequency > 0.0 ? 1 : 0;

    EXPECT_LE (voiced, 2);
}

// An envelope through the mel-cepstrum and back: within 3 dB of the smooth envelope
// wherever the voice has energy, to 16 kHz.
TEST (MelCepstrum, GivesTheEnvelopeBack)
{
    const auto x = recording ("a1");
    const auto s = SyllableAnalyser::analyse (x, rate, "a");
    std::vector<float> envelope (EnvelopeAnalyser::bins), cepstrum (MelCepstrum::size), back (EnvelopeAnalyser::bins);
    const auto centre = (s.mainVowelStart + s.decayStart) / 2;
    EnvelopeAnalyser::logEnvelope (x, s.offset + centre, 300.0, rate, envelope.data());
    MelCepstrum::fromLogAmplitude (envelope.data(), EnvelopeAnalyser::bins, cepstrum.data());
    MelCepstrum::Decoder (EnvelopeAnalyser::bins).decode (cepstrum.data(), back.data());

    double sum = 0.0;
    int count = 0;
    const auto top = *std::max_element (envelope.begin(), envelope.end());

    for (int k = 1; k * rate / EnvelopeAnalyser::fftSize < 16000.0; ++k)
    {
        if (envelope[(size_t) k] < top - std::log (1000.0)) // 60 dB under the peak
            continue;

        const auto difference = 20.0 / std::log (10.0) * (back[(size_t) k] - envelope[(size_t) k]);
        sum += difference * difference;
        ++count;
    }

    ASSERT_GT (count, 100);
    EXPECT_LT (std::sqrt (sum / count), 3.0);
}

// The parts of recorded syllables, as a phonetician would mark them, within bounds.
TEST (SyllableAnalyser, FindsTheInitialTheVowelAndTheEnding)
{
    struct Case
    {
        const char* file;
        const char* name;
        double consonantFrom, consonantTo; // ms of the initial kept as samples (0 for none)
        double vowelFrom, vowelTo; // where the vowel begins, ms
        bool coda;
    };

    const Case cases[] = {
        { "sa1", "sa", 80, 250, 80, 250, false }, // a fricative's noise
        { "shi1", "shi", 80, 250, 80, 250, false },
        { "xiang1", "xiang", 80, 300, 80, 300, true },
        { "ta1", "ta", 20, 200, 20, 200, false }, // an aspirated stop
        { "ma1", "ma", 0, 0, 30, 150, false }, // a nasal, sung on the voice
        { "la1", "la", 0, 0, 30, 150, false },
        { "a1", "a", 0, 0, 0, 0, false },
        { "an1", "an", 0, 0, 0, 0, true },
        { "zhong1", "zhong", 30, 200, 30, 200, true },
    };

    for (const auto& c : cases)
    {
        const auto s = SyllableAnalyser::analyse (recording (c.file), rate, c.name);
        const auto ms = [] (int samples) { return 1000.0 * samples / rate; };
        SCOPED_TRACE (c.name);

        EXPECT_GE (ms ((int) s.consonant.size()), c.consonantFrom);
        EXPECT_LE (ms ((int) s.consonant.size()), c.consonantTo);
        EXPECT_GE (ms (s.vowelStart), c.vowelFrom);
        EXPECT_LE (ms (s.vowelStart), c.vowelTo);
        EXPECT_EQ (s.codaStart < s.length, c.coda);
        EXPECT_LE (s.vowelStart, s.mainVowelStart);
        EXPECT_LE (s.mainVowelStart, s.codaStart);
        EXPECT_LE (s.decayStart, s.length);
        EXPECT_GT (s.decayStart, s.mainVowelStart);
        // The whole syllable, not its silences: the recordings hold 0.8 to 1.5 s.
        EXPECT_GT (ms (s.length), 200.0);
        EXPECT_LT (ms (s.length), 800.0);

        // The vowel is voiced at the speaker's pitch and periodic below 2 kHz; the
        // consonant's frames are noise.
        const auto frame = (s.mainVowelStart + s.decayStart) / 2 / s.hop;
        EXPECT_GT (s.frequencies[(size_t) frame], 150.0);
        EXPECT_LT (s.frequencies[(size_t) frame], 400.0);
        EXPECT_LT (s.aperiodicity[(size_t) frame * RecordedSyllable::bands], 0.2f);

        if (! s.consonant.empty())
        {
            EXPECT_GT (s.aperiodicity[(size_t) (s.vowelStart / 2 / s.hop) * RecordedSyllable::bands + 4], 0.9f);
        }
    }
}

TEST (SyllableAnalyser, ReadsFinalsWhateverTheirSpelling)
{
    const std::pair<const char*, const char*> cases[] = { { "yan", "ian" }, { "wei", "uei" }, { "ju", "v" }, { "xue", "ve" }, { "zhong", "ong" }, { "liu", "iou" }, { "dui", "uei" }, { "lun", "uen" }, { "yu", "v" }, { "wu", "u" }, { "er", "er" } };

    for (const auto& [name, final] : cases)
        EXPECT_EQ (SyllableAnalyser::finalOf (name), final) << name;

    EXPECT_TRUE (SyllableAnalyser::hasMedial ("xiang"));
    EXPECT_TRUE (SyllableAnalyser::hasMedial ("wo"));
    EXPECT_FALSE (SyllableAnalyser::hasMedial ("xin"));
    EXPECT_FALSE (SyllableAnalyser::hasMedial ("ma"));
    EXPECT_TRUE (SyllableAnalyser::hasNasalCoda ("zhong"));
    EXPECT_TRUE (SyllableAnalyser::hasNasalCoda ("yin"));
    EXPECT_FALSE (SyllableAnalyser::hasNasalCoda ("ng"));
    EXPECT_FALSE (SyllableAnalyser::hasNasalCoda ("ma"));
}

TEST (VoiceFile, KeepsEverySyllableAndRefusesWhatIsNotOne)
{
    std::vector<RecordedSyllable> syllables;
    syllables.push_back (SyllableAnalyser::analyse (recording ("ma1"), rate, "ma"));
    syllables.push_back (SyllableAnalyser::analyse (recording ("shi1"), rate, "shi"));
    const auto bytes = VoiceFile::write (syllables, rate);
    ASSERT_FALSE (bytes.empty());

    double readRate = 0.0;
    std::string error;
    const auto back = VoiceFile::read (bytes.data(), bytes.size(), readRate, error);
    ASSERT_EQ (back.size(), 2u) << error;
    EXPECT_EQ (readRate, rate);

    for (size_t i = 0; i < back.size(); ++i)
    {
        EXPECT_EQ (back[i].name, syllables[i].name);
        EXPECT_EQ (back[i].vowelStart, syllables[i].vowelStart);
        EXPECT_EQ (back[i].codaStart, syllables[i].codaStart);
        EXPECT_EQ (back[i].consonant, syllables[i].consonant);
        EXPECT_EQ (back[i].cepstra, syllables[i].cepstra);
        EXPECT_EQ (back[i].aperiodicity, syllables[i].aperiodicity);
    }

    // Cut short anywhere, or not a voice file at all: refused, with a reason.
    for (const auto size : { (size_t) 0, (size_t) 10, bytes.size() / 2, bytes.size() - 1 })
    {
        error.clear();
        EXPECT_TRUE (VoiceFile::read (bytes.data(), size, readRate, error).empty()) << size;
        EXPECT_FALSE (error.empty());
    }

    const std::string text = "not a voice file at all, just some words";
    EXPECT_TRUE (VoiceFile::read (text.data(), text.size(), readRate, error).empty());
}
