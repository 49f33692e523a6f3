/*
 * Renders scores through VocalRenderer and checks the result against independent measures: Yin
 * pitch tracking for tuning and onsets, a tempo-map calculation in secondsAt for where each note
 * should fall, WAV reading for the file's format, length and peak, and validation errors for
 * refused scores. Most tests build a request with ScoreBuilder, render it to a buffer or file,
 * then measure windows placed at the notes' computed times. Parameterised suites run the same
 * checks on the default and female voice models.
 */
#include "ScoreValidator.h"
#include "support/ScoreBuilder.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"
#include "support/Yin.h"
#include "VocalRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Durations and frame times in every test are converted with this rate; the WAV test checks the
// file's own rate against the fixed value 44100.
constexpr double rate = VocalRenderer::outputSampleRate;

// A render error is recorded as a non-fatal failure and the possibly empty buffer is still
// returned, so the caller's measurements then fail as well.
juce::AudioBuffer<float> rendered (const createVocalRequest& request)
{
    juce::AudioBuffer<float> vocal;
    const auto error = VocalRenderer::render (request, vocal);
    EXPECT_TRUE (error.isEmpty()) << error;
    return vocal;
}

// Seconds at a tick of a piecewise-constant tempo list, worked out here independently.
double secondsAt (const createVocalRequest& request, int tick)
{
    // Changes are assumed to be in time order; a change at or after the tick stops the walk,
    // because it cannot affect time up to that tick.
    const auto& changes = request.metadata.tempoChanges;
    const double perBeat = request.metadata.ticksPerBeat;
    // Before the first change the tempo is taken as 120 bpm. Worked through withChanges480 at tick
    // 4080: 0 to 3840 at 100 bpm is 8 beats × 0.6 s = 4.8 s, then 240 ticks at 140 bpm is 0.5 ×
    // 0.4286 ≈ 0.214 s, about 5.014 s.
    double seconds = 0.0, tempo = 120.0;
    int from = 0;

    for (const auto& change : changes)
    {
        if (change.time >= tick)
            break;

        seconds += (change.time - from) / perBeat * 60.0 / tempo;
        from = change.time;
        tempo = change.tempo;
    }

    return seconds + (tick - from) / perBeat * 60.0 / tempo;
}

// A voice model with the lowest and highest MIDI pitches this suite sings on it.
struct VoiceRange
{
    const char* model;
    int lowest, highest;
};

class RendererPitch : public testing::TestWithParam<VoiceRange>
{
};

// Each pitch of the voice's range, on a mix of syllables, held 400 ms with a rest after.
TEST_P (RendererPitch, EveryNoteIsWithin25CentsOfItsPitch)
{
    const auto range = GetParam();
    const auto words = utf8 ("我愛你好的啊是天上大家唱歌綠山水月光一閃亮晶星");
    ScoreBuilder score (480, range.model);

    // Pitch and index step together, so each note sits one beat after the last; words repeat once
    // the index passes the string's length.
    for (int pitch = range.lowest, i = 0; pitch <= range.highest; ++pitch, ++i)
        score.note (i * 480, i * 480 + 384, juce::String::charToString (words[i % words.length()]), pitch);

    const auto vocal = rendered (score.request);
    // 30% below the lowest note's frequency, with MIDI 69 at 440 Hz and 12 steps per octave; pitch
    // 43 gives about 98 Hz × 0.7 ≈ 69 Hz.
    const auto lowest = 440.0 * std::pow (2.0, (range.lowest - 69) / 12.0) * 0.7;

    for (const auto& note : score.request.instruments[0].notes)
    {
        const auto start = secondsAt (score.request, note.start), end = secondsAt (score.request, note.end);
        std::vector<double> voiced;

        // Trimming 12 ms from each end keeps the onset and release glides out of the median.
        for (const auto& frame : Yin::track (vocal, rate, start + 0.012, end - 0.012, 0.005, lowest))
            if (frame.frequency > 0.0)
                voiced.push_back (frame.frequency);

        // Too few voiced frames would make the median meaningless, so this stops the test rather
        // than reporting a cents error.
        ASSERT_GE (voiced.size(), 10u) << "pitch " << note.pitch << " word " << note.word;
        EXPECT_NEAR (Yin::cents (Yin::median (voiced), note.pitch), 0.0, 25.0) << "pitch " << note.pitch << " word " << note.word;
    }
}

INSTANTIATE_TEST_SUITE_P (Voices,
                          RendererPitch,
                          testing::Values (VoiceRange { kDefaultVoiceModel, 43, 72 }, VoiceRange { kFemaleVoiceModel, 55, 84 }),
                          [] (const auto& p) { return juce::String (p.param.model).replace ("_", "").toStdString(); });

// Notes are shaped in batches across threads: a score of several batches keeps every note,
// each at its own place and pitch.
TEST (RendererPitch, AScoreOfManyNotesIsSungWholeAndInTune)
{
    const auto words = utf8 ("我愛你好的啊是天上大家唱歌");
    ScoreBuilder score (480);

    // 150 notes a half beat apart; (i × 5) % 19 makes neighbouring notes leap within 48 to 66, so
    // i = 4 gives 20 % 19 = 1 and pitch 49.
    for (int i = 0; i < 150; ++i)
        score.note (i * 240, i * 240 + 180, juce::String::charToString (words[i % words.length()]), 48 + (i * 5) % 19);

    const auto vocal = rendered (score.request);

    for (const auto& note : score.request.instruments[0].notes)
    {
        const auto start = secondsAt (score.request, note.start), end = secondsAt (score.request, note.end);
        std::vector<double> voiced;

        // One fixed floor of 90 Hz serves every note, since the lowest pitch, 48, is about 131 Hz.
        for (const auto& frame : Yin::track (vocal, rate, start + 0.012, end - 0.012, 0.005, 90.0))
            if (frame.frequency > 0.0)
                voiced.push_back (frame.frequency);

        ASSERT_GE (voiced.size(), 5u) << "note at " << note.start;
        EXPECT_NEAR (Yin::cents (Yin::median (voiced), note.pitch), 0.0, 25.0) << "note at " << note.start << " pitch " << note.pitch;
    }
}

// The first time after `from` where the voice has been periodic for 10 ms.
double voicedOnset (const juce::AudioBuffer<float>& vocal, double from, double to)
{
    // Frames every 1 ms, so ten consecutive voiced frames make the 10 ms of steady voicing.
    const auto frames = Yin::track (vocal, rate, from, to, 0.001, 80.0);

    for (size_t i = 0; i + 10 < frames.size(); ++i)
        if (std::all_of (frames.begin() + (long) i, frames.begin() + (long) i + 10, [] (const Yin::Frame& f) { return f.frequency > 0.0; }))
            return frames[i].seconds;

    // With no such run, -1 is returned; that is far from any expected time, so the caller's
    // EXPECT_NEAR fails.
    return -1.0;
}

// One named score for the timing tests, held by value so each case builds its own.
struct TimingCase
{
    const char* name;
    ScoreBuilder score;
};

TimingCase withChanges480()
{
    // 100 bpm, then 140 from bar 3, with 4/4 turning 3/4 at bar 2.
    ScoreBuilder score (480);
    score.tempos ({ { 0, 100.0 }, { 3840, 140.0 } }).meters ({ { 0, 4, 4 }, { 1920, 3, 4 } });
    const auto words = utf8 ("大他是八阿卡哈發殺擦");

    // Notes every 720 ticks, a beat and a half, starting at 240, so they land off the beat on both
    // sides of the tempo change at 3840.
    for (int i = 0; i < words.length(); ++i)
        score.note (240 + i * 720, 240 + i * 720 + 400, juce::String::charToString (words[i]), 55 + (i % 5) * 2);

    return { "480 ticks, tempo and meter changes", score };
}

TimingCase withChanges96()
{
    ScoreBuilder score (96);
    // At 96 ticks per beat, tempo changes every 6 beats; notes two beats apart from tick 48 run
    // past the third tempo, with the last one at 1392.
    score.tempos ({ { 0, 75.0 }, { 576, 150.0 }, { 1152, 90.0 } }).meters ({ { 0, 6, 8 }, { 576, 2, 4 } });
    const auto words = utf8 ("他是八阿大哈發殺");

    for (int i = 0; i < words.length(); ++i)
        score.note (48 + i * 192, 48 + i * 192 + 96, juce::String::charToString (words[i]), 57 + (i % 3) * 3);

    return { "96 ticks, three tempos", score };
}

TEST (RendererTiming, EveryVowelStartsOnItsNote)
{
    for (const auto& c : { withChanges480(), withChanges96() })
    {
        SCOPED_TRACE (c.name);
        const auto vocal = rendered (c.score.request);

        for (const auto& note : c.score.request.instruments[0].notes)
        {
            const auto expected = secondsAt (c.score.request, note.start);
            // The onset is searched 100 ms either side of the note's computed start, and it must
            // fall within 20 ms of it.
            const auto onset = voicedOnset (vocal, expected - 0.1, expected + 0.1);
            EXPECT_NEAR (onset, expected, 0.020) << "note at tick " << note.start << " word " << note.word;
        }
    }
}

TEST (RendererTiming, TheFileLastsTheLastNoteAndHalfASecondAtMinusOneDecibel)
{
    TemporaryFolder folder;

    for (const auto& c : { withChanges480(), withChanges96() })
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.get().getChildFile ("vocal.wav");
        const auto error = VocalRenderer::renderToFile (c.score.request, file);
        ASSERT_TRUE (error.isEmpty()) << error;

        juce::WavAudioFormat wav;
        // release() hands the stream to the reader; the true argument has it deleted if opening
        // fails, so nothing leaks either way.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);

        const auto lastEnd = c.score.request.instruments[0].notes.getLast().end;
        // The file must run exactly to the last note's end plus 0.5 s of tail, within 10 ms.
        EXPECT_NEAR ((double) reader->lengthInSamples / rate, secondsAt (c.score.request, lastEnd) + 0.5, 0.010);

        juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, false);
        // The peak over the whole file must be -1 dBFS within 0.1 dB, so the render is normalised
        // to that peak.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (samples.getMagnitude (0, 0, samples.getNumSamples())), -1.0, 0.1);
    }
}

TEST (RendererSilence, RestsAreSilentAndWordlessNotesAreSung)
{
    // An empty word and a word without a reading (a Latin letter) are sung on "a".
    ScoreBuilder score (480);
    // The first note has no word and the second a word with no reading; both lie between rests.
    score.note (960, 1440, {}, 60).note (1920, 2400, "x", 62);
    const auto vocal = rendered (score.request);

    // Exact zero, not merely quiet: any noise floor, pre-roll or tail reaching into the rest
    // fails.
    EXPECT_EQ (vocal.getMagnitude (0, 0, (int) (0.9 * rate)), 0.0f);
    EXPECT_EQ (vocal.getMagnitude (0, (int) (1.55 * rate), (int) (0.3 * rate)), 0.0f);

    for (const auto& note : score.request.instruments[0].notes)
    {
        std::vector<double> voiced;

        // The default step and frequency floor are used here; 20 ms trimmed from each end keeps
        // transitions out.
        for (const auto& frame : Yin::track (vocal, rate, secondsAt (score.request, note.start) + 0.02, secondsAt (score.request, note.end) - 0.02))
            if (frame.frequency > 0.0)
                voiced.push_back (frame.frequency);

        EXPECT_GE (voiced.size(), 20u);
        EXPECT_NEAR (Yin::cents (Yin::median (voiced), note.pitch), 0.0, 25.0);
    }
}

TEST (RendererLimits, ExtremeNotesRenderWholeAndLongNotesStayInTune)
{
    // The lowest and highest pitches sung, notes of one tick, and a two-minute note
    // (hundreds of times its spoken vowel) followed by more notes.
    ScoreBuilder score (480);
    // The extremes 28 and 108, then two notes of one tick each, the first on the bare word "a".
    score.note (0, 480, utf8 ("我"), 28).note (480, 960, utf8 ("你"), 108).note (960, 961, "a", 60).note (961, 962, utf8 ("你"), 60);
    // 480 × 2 × 120 ticks is 240 beats, two minutes at 120 bpm; a rest of one beat follows, then a
    // one-beat note.
    score.note (1000, 1000 + 480 * 2 * 120, utf8 ("好"), 57).note (1000 + 480 * 2 * 120 + 480, 1000 + 480 * 2 * 121, utf8 ("的"), 60);
    const auto vocal = rendered (score.request);

    const auto lastEnd = score.request.instruments[0].notes.getLast().end;
    EXPECT_NEAR (vocal.getNumSamples() / rate, secondsAt (score.request, lastEnd) + 0.5, 0.010);

    // One-second windows near the long note's start, middle and end must all hold pitch 57, so its
    // pitch does not drift over its length.
    for (const auto& [from, to] : { std::pair { 2.0, 3.0 }, std::pair { 60.0, 61.0 }, std::pair { 119.0, 120.0 } })
    {
        std::vector<double> voiced;

        for (const auto& frame : Yin::track (vocal, rate, from, to, 0.02))
            if (frame.frequency > 0.0)
                voiced.push_back (frame.frequency);

        EXPECT_GE (voiced.size(), 40u) << from;
        EXPECT_NEAR (Yin::cents (Yin::median (voiced), 57), 0.0, 25.0) << from;
    }
}

// Each case mutates a valid three-note score; message need only appear somewhere in the returned
// error.
struct BadInput
{
    const char* name;
    std::function<void (createVocalRequest&)> spoil;
    const char* message;
};

TEST (RendererInput, EveryBadScoreIsRefusedWithItsReasonAndNoFile)
{
    // Index-bearing messages check that the error names the offending element. In "tempo out of
    // order" the change at 480 is entry 2, after the one at 960, so entry 2's time is the one
    // named.
    const BadInput cases[] = {
        { "unknown voice", [] (auto& r) { r.model = "robot"; }, "voice.model \"robot\" is not a known voice" },
        { "encoding", [] (auto& r) { r.encoding = "MP3"; }, "audioConfig.encoding" },
        { "sample rate", [] (auto& r) { r.sampleRate = "48K"; }, "audioConfig.sampleRate" },
        { "ticks per beat 0", [] (auto& r) { r.metadata.ticksPerBeat = 0; }, "metadata.ticksPerBeat must be 1 to 32767, not 0" },
        { "ticks per beat too many", [] (auto& r) { r.metadata.ticksPerBeat = 32768; }, "metadata.ticksPerBeat" },
        { "tempo 0", [] (auto& r) { r.metadata.tempoChanges.getReference (0).tempo = 0.0; }, "metadata.tempoChanges[0].tempo" },
        { "tempo too fast", [] (auto& r) { r.metadata.tempoChanges.add ({ 10, 1000.5 }); }, "metadata.tempoChanges[1].tempo" },
        { "tempo NaN", [] (auto& r) { r.metadata.tempoChanges.getReference (0).tempo = std::nan (""); }, "metadata.tempoChanges[0].tempo" },
        { "tempo out of order", [] (auto& r) { r.metadata.tempoChanges.add ({ 960, 90.0 }); r.metadata.tempoChanges.add ({ 480, 90.0 }); }, "metadata.tempoChanges[2].time" },
        { "numerator 0", [] (auto& r) { r.metadata.timeSignatureChanges.getReference (0).numerator = 0; }, "metadata.timeSignatureChanges[0].numerator" },
        { "numerator 256", [] (auto& r) { r.metadata.timeSignatureChanges.getReference (0).numerator = 256; }, "numerator must be 1 to 255" },
        { "denominator 3", [] (auto& r) { r.metadata.timeSignatureChanges.getReference (0).denominator = 3; }, "metadata.timeSignatureChanges[0].denominator" },
        { "denominator 128", [] (auto& r) { r.metadata.timeSignatureChanges.add ({ 0, 4, 128 }); }, "metadata.timeSignatureChanges[1].denominator" },
        { "note backwards", [] (auto& r) { r.instruments.getReference (0).notes.getReference (1).end = 100; }, "instruments[0].notes[1] must start" },
        { "note empty", [] (auto& r) { auto& n = r.instruments.getReference (0).notes.getReference (2); n.end = n.start; }, "instruments[0].notes[2]" },
        { "note negative", [] (auto& r) { r.instruments.getReference (0).notes.getReference (0).start = -10; }, "instruments[0].notes[0]" },
        { "pitch 128", [] (auto& r) { r.instruments.getReference (0).notes.getReference (1).pitch = 128; }, "instruments[0].notes[1].pitch must be 0 to 127, not 128" },
        { "pitch negative", [] (auto& r) { r.instruments.getReference (0).notes.getReference (2).pitch = -1; }, "instruments[0].notes[2].pitch" },
        { "breathiness above 1", [] (auto& r) { r.instruments.getReference (0).notes.getReference (1).breathiness = 1.5; }, "instruments[0].notes[1].breathiness must be 0 to 1, not 1.5" },
        { "tension negative", [] (auto& r) { r.instruments.getReference (0).notes.getReference (0).tension = -0.25; }, "instruments[0].notes[0].tension must be 0 to 1, not -0.25" },
        { "gender NaN", [] (auto& r) { r.instruments.getReference (0).notes.getReference (2).gender = std::nan (""); }, "instruments[0].notes[2].gender must be 0 to 1" },
        { "too many notes",
          [] (auto& r) {
              // Adding maxNotes to the three notes already present puts the score past the limit.
              for (int i = 0; i < ScoreValidator::maxNotes; ++i)
                  r.instruments.getReference (0).notes.add ({ i * 10, i * 10 + 5, {}, 60 });
          },
          "more than 10000" },
        { "too long", [] (auto& r) { r.instruments.getReference (0).notes.add ({ 480 * 2 * 60 * 15, 480 * 2 * 60 * 15 + 10, {}, 60 }); }, "more than 15 minutes" },
        { "too long by tempo", [] (auto& r) { r.metadata.tempoChanges.getReference (0).tempo = 0.001; }, "more than 15 minutes" },
    };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScoreBuilder score (480);
        score.note (0, 480, utf8 ("我"), 60).note (480, 960, utf8 ("愛"), 62).note (960, 1440, utf8 ("你"), 64);
        c.spoil (score.request);

        const auto file = folder.get().getChildFile ("out.wav");
        const auto error = VocalRenderer::renderToFile (score.request, file);
        // No file may appear, so validation must fail before anything is written.
        EXPECT_TRUE (error.contains (c.message)) << error;
        EXPECT_FALSE (file.exists());
    }
}

TEST (RendererInput, AFailedRenderLeavesTheEarlierFileAlone)
{
    TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("out.wav");
    file.replaceWithText ("earlier");

    ScoreBuilder score (480);
    // Pitch 200 is out of the 0 to 127 range, so the render must fail.
    score.note (0, 480, utf8 ("我"), 200);
    EXPECT_TRUE (VocalRenderer::renderToFile (score.request, file).isNotEmpty());
    EXPECT_EQ (file.loadFileAsString(), "earlier");
    // Exactly one file means the failed render left no partial or temporary file beside the
    // earlier one.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}
} // namespace

// Every pitch a voice sings comes out at that pitch: within 10 cents over its useful range,
// within 25 beyond; the pitches beyond what it can sing are refused, naming the note and
// the range, never sung wrong.
TEST (RendererPitch, EveryPitchIsSungAtItsPitchOrRefused)
{
    const auto words = utf8 ("我愛你好的啊是天上大家唱歌綠山水月光一閃亮晶星");
    const struct
    {
        const char* model;
        int usefulFrom, usefulTo;
    } voices[] = { { kDefaultVoiceModel, 36, 84 }, { kFemaleVoiceModel, 48, 96 } };

    for (const auto& voice : voices)
    {
        // Whether a pitch must render or be refused comes from the validator's own range, so this
        // test follows that range if it changes.
        const auto range = ScoreValidator::singableRange (voice.model);

        for (int pitch = 0; pitch <= 127; ++pitch)
        {
            ScoreBuilder score (480, voice.model);
            score.note (480, 960, juce::String::charToString (words[pitch % words.length()]), pitch);
            juce::AudioBuffer<float> vocal;
            const auto error = VocalRenderer::render (score.request, vocal);

            if (! range.contains (pitch))
            {
                // A refusal must name both the note's pitch field and the voice model.
                EXPECT_TRUE (error.contains ("notes[0].pitch") && error.contains (voice.model)) << error;
                continue;
            }

            ASSERT_TRUE (error.isEmpty()) << error;
            const auto frequency = 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
            std::vector<double> voiced;

            // The window 0.55 to 0.95 s lies inside the note. The floor is 0.7 of the note's
            // frequency but never under 20 Hz: pitch 24 at about 32.7 Hz gives 22.9 Hz, while
            // pitch 12 would give 11.4 Hz and is raised to 20.
            for (const auto& frame : Yin::track (vocal, rate, 0.55, 0.95, 0.005, std::max (20.0, 0.7 * frequency)))
                if (frame.frequency > 0.0)
                    voiced.push_back (frame.frequency);

            // Pitches within the voice's useful range must be within 10 cents. Others that still
            // render are allowed 25.
            const auto tolerance = pitch >= voice.usefulFrom && pitch <= voice.usefulTo ? 10.0 : 25.0;
            ASSERT_GE (voiced.size(), 10u) << voice.model << " " << pitch;
            EXPECT_NEAR (Yin::cents (Yin::median (voiced), pitch), 0.0, tolerance) << voice.model << " " << pitch;
        }
    }
}
