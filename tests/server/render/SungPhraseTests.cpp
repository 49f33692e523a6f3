/*
 * Renders sung phrases with VocalRenderer and judges the audio by measurement, not by comparison
 * with stored files. The SungPhrase fixture renders a LegatoSong for each voice model once per
 * test in SetUp. Its tests convert note ticks to seconds at 120 bpm, then check tuning, sibilant
 * onsets, vibrato, glides across leaps, unbroken joins and even loudness. To do this they use YIN
 * pitch frames in cents, RMS frames and band energies. The SungPhraseExpression and
 * SungPhraseMelisma tests build small scores with ScoreBuilder. They check switched-off
 * expression, volume controllers, "-" notes, per-note vibrato and portamento, and drawn curves.
 */
#include "score/PitchCurve.h"
#include "support/FrameMeasures.h"
#include "support/LegatoSong.h"
#include "support/ScoreBuilder.h"
#include "support/Utf8.h"
#include "support/Yin.h"
#include "VocalRenderer.h"

#include <gtest/gtest.h>

namespace
{
// Measurements use the renderer's own output rate, so sample positions match the rendered buffer.
constexpr double rate = VocalRenderer::outputSampleRate;
// Half a second per beat divided by 480 ticks per beat. For example, tick 1440 is 1.5 s and a
// 960-tick note lasts 1 s.
constexpr double secondsPerTick = 0.5 / 480.0; // 120 bpm

double seconds (int tick) { return tick * secondsPerTick; }

// Pitch frames (in cents from `pitch`) between two times; unvoiced frames left out.
std::vector<double> centsBetween (const juce::AudioBuffer<float>& vocal, double from, double to, int pitch, double hop = 0.005)
{
    // Unvoiced frames are dropped, so the result can hold fewer than (to - from) / hop frames.
    // Callers check the count before trusting a median.
    std::vector<double> cents;

    for (const auto& frame : Yin::track (vocal, rate, from, to, hop, 70.0))
        if (frame.frequency > 0.0)
            cents.push_back (Yin::cents (frame.frequency, pitch));

    return cents;
}

bool startsWithSibilant (const juce::String& word)
{
    // The test is made on the syllable's reading, not on the written character.
    const auto reading = VocalRenderer::syllableFor (word);

    // Any matching prefix returns true, so the order of the list does not change the result.
    for (const auto* initial : { "zh", "ch", "sh", "s", "x", "c", "q", "z", "j" })
        if (reading.startsWith (initial))
            return true;

    return false;
}

bool startsWithStop (const juce::String& word) { return juce::String ("bpdtgk").containsChar (VocalRenderer::syllableFor (word)[0]); }

// A voice model and the lowest pitch its LegatoSong is built from.
struct Voice
{
    const char* model;
    int lowest;
};

class SungPhrase : public testing::TestWithParam<Voice>
{
protected:
    // A fatal failure here stops the test body from running, so no test measures a failed render.
    void SetUp() override
    {
        juce::String error = VocalRenderer::render (song.request (GetParam().model), vocal);
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    // Built from the parameter before SetUp runs, so the render and the test body see the same
    // notes.
    LegatoSong song { GetParam().lowest };
    juce::AudioBuffer<float> vocal;
};
} // namespace

TEST_P (SungPhrase, EveryNoteIsInTuneOverItsMiddle)
{
    for (const auto& note : song.notes)
    {
        const auto start = seconds (note.start), end = seconds (note.end), length = end - start;
        // Only the middle half of each note is measured, which leaves out the glides and
        // consonants at its ends. For example, a 1 s note from 2.0 s is measured from 2.25 s to
        // 2.75 s.
        const auto cents = centsBetween (vocal, start + 0.25 * length, end - 0.25 * length, note.pitch);

        // At least 10 voiced frames are required, so the median rests on more than a stray frame
        // or two.
        ASSERT_GE (cents.size(), 10u) << note.word;
        EXPECT_NEAR (Yin::median (cents), 0.0, 10.0) << "note at " << note.start << " " << note.word;
    }
}

TEST_P (SungPhrase, SibilantInitialsAreHeardThroughTheLine)
{
    int sibilants = 0, heard = 0;

    for (const auto& note : song.notes)
    {
        if (! startsWithSibilant (note.word))
            continue;

        const auto start = seconds (note.start), end = seconds (note.end);
        std::vector<double> vowel;

        // The vowel's level in the 4 to 11 kHz band, taken over the middle 40% of the note.
        for (auto t = start + 0.3 * (end - start); t < end - 0.3 * (end - start); t += FrameMeasures::frameSeconds)
            vowel.push_back (FrameMeasures::bandEnergy (vocal, rate, t, 4000.0, 11000.0));

        double loudest = 0.0;

        // Searches from 120 ms before the onset to 60 ms after it for the loudest high-band frame.
        for (auto t = start - 0.12; t <= start + 0.06; t += 0.005)
            loudest = std::max (loudest, FrameMeasures::bandEnergy (vocal, rate, t, 4000.0, 11000.0));

        ++sibilants;
        // The onset counts as heard when its peak is at least 8 times the vowel's median in the
        // same band.
        heard += loudest >= 8.0 * Yin::median (vowel) ? 1 : 0;
    }

    ASSERT_GE (sibilants, 20);
    // At least 90% must be heard, rounded up. For example, 25 sibilants need ceil(22.5) = 23.
    EXPECT_GE (heard, (int) std::ceil (0.9 * sibilants)) << heard << " of " << sibilants;
}

namespace
{
// A pitch line's vibrato: how many frames it had, its rate in Hz and its depth in cents.
struct Vibrato
{
    size_t frames = 0;
    double rateHz = 0.0, depthCents = 0.0;
};

// How often a pitch line crosses its median and how far it swings (the amplitude of a
// sine with the same spread).
Vibrato vibratoOf (const std::vector<double>& cents, double seconds)
{
    // An empty line returns zero frames and zero rate and depth, which fails every bound the tests
    // set.
    Vibrato v;
    v.frames = cents.size();

    if (cents.empty())
        return v;

    const auto centre = Yin::median (cents);
    double squares = 0.0;
    int crossings = 0;

    for (size_t i = 0; i < cents.size(); ++i)
    {
        squares += (cents[i] - centre) * (cents[i] - centre);

        // A crossing is a sign change of the distance from the median. A frame exactly on the
        // median gives a product of 0, so it is not counted.
        if (i > 0 && (cents[i - 1] - centre) * (cents[i] - centre) < 0.0)
            ++crossings;
    }

    // Each cycle crosses twice. For example, 10 crossings over 1 s give 5 Hz. seconds is the
    // measured span given by the caller, not frames times hop.
    v.rateHz = crossings / 2.0 / seconds;
    // A sine of amplitude A has an RMS of A/√2, so the RMS deviation times √2 gives the amplitude.
    // A ±50 cent swing gives an RMS of 35.36 and a depth of 50.
    v.depthCents = std::sqrt (2.0 * squares / (double) cents.size());
    return v;
}
} // namespace

TEST_P (SungPhrase, LongNotesHaveVibrato)
{
    int longNotes = 0;

    for (const auto& note : song.notes)
    {
        const auto start = seconds (note.start), end = seconds (note.end), length = end - start;

        // Only notes of 0.9 s or more count as long enough to show vibrato.
        if (length < 0.9)
            continue;

        ++longNotes;
        // The last 60%, less the glide and the consonant into the next note.
        const auto from = start + 0.4 * length, to = end - 0.15;
        // A 2 ms hop gives enough frames to see several cycles. For example, 0.6 s gives up to 300
        // frames.
        const auto v = vibratoOf (centsBetween (vocal, from, to, note.pitch, 0.002), to - from);
        EXPECT_GE (v.frames, 100u) << note.word;
        EXPECT_GE (v.rateHz, 4.0) << note.word;
        EXPECT_LE (v.rateHz, 8.0) << note.word;
        EXPECT_GE (v.depthCents, 15.0) << note.word;
        EXPECT_LE (v.depthCents, 90.0) << note.word;
    }

    EXPECT_GE (longNotes, 5);
}

TEST_P (SungPhrase, LeapsGlideThroughThePitchesBetween)
{
    const auto leaps = (int) song.leaps().size();
    int glided = 0;

    // Pitches are measured in cents from the first note, so the second note sits at step. For
    // example, 5 semitones up gives a step of 500.
    for (const auto i : song.leaps())
    {
        const auto& a = song.notes[i];
        const auto& b = song.notes[i + 1];
        const auto join = seconds (b.start);
        const auto step = 100.0 * (b.pitch - a.pitch);
        const auto cents = centsBetween (vocal, join - 0.05, join + 0.05, a.pitch, 0.002);
        // A frame is between the two pitches when it has the step's sign, stays below its size,
        // and is more than 20% of the step from both ends. For a step of 500, that means 100 < c <
        // 400.
        const auto between = std::any_of (cents.begin(), cents.end(), [step] (double c) { return std::abs (c) > 0.2 * std::abs (step) && std::abs (c - step) > 0.2 * std::abs (step) && c * step > 0.0 && std::abs (c) < std::abs (step); });
        glided += between ? 1 : 0;
    }

    ASSERT_GE (leaps, 15);
    EXPECT_GE (glided, (int) std::ceil (0.9 * leaps)) << glided << " of " << leaps;
}

TEST_P (SungPhrase, NoJoinInsideAPhraseFallsSilent)
{
    for (size_t i = 0; i + 1 < song.notes.size(); ++i)
    {
        const auto& a = song.notes[i];
        const auto& b = song.notes[i + 1];

        // Stop consonants close the voice by nature, so joins into them are not checked, and
        // neither are notes that do not join.
        if (! song.joined (i) || startsWithStop (b.word))
            continue;

        // A note's median RMS, leaving 100 ms off each end.
        const auto levelOf = [this] (const LegatoSong::Note& n) {
            std::vector<double> levels;

            for (auto t = seconds (n.start) + 0.1; t < seconds (n.end) - 0.1; t += FrameMeasures::frameSeconds)
                levels.push_back (FrameMeasures::rms (vocal, rate, t));

            return Yin::median (levels);
        };

        // The dip is judged against the quieter of the two notes, so a loud neighbour cannot make
        // an ordinary join look like a gap.
        const auto around = std::min (levelOf (a), levelOf (b));
        const auto join = seconds (b.start);
        // Starting at 1.0 takes full scale as the highest RMS a frame can have.
        auto quietest = 1.0;

        for (auto t = join - 0.15; t <= join + 0.03; t += 0.005)
            quietest = std::min (quietest, FrameMeasures::rms (vocal, rate, t));

        // Over the window from 150 ms before the join to 30 ms after it, no frame may fall more
        // than 20 dB below the notes around it.
        EXPECT_GE (juce::Decibels::gainToDecibels (quietest / around), -20.0) << "join into " << b.word << " at " << b.start;
    }
}

TEST_P (SungPhrase, NotesAreWithinThreeDecibelsOfEachOther)
{
    std::vector<double> levels;

    for (const auto& note : song.notes)
    {
        std::vector<double> frames;

        for (auto t = seconds (note.start) + 0.1; t < seconds (note.end) - 0.1; t += FrameMeasures::frameSeconds)
            frames.push_back (FrameMeasures::rms (vocal, rate, t));

        // Each note's level is the median of its RMS frames, leaving 100 ms off each end, in
        // decibels.
        levels.push_back (juce::Decibels::gainToDecibels (Yin::median (frames)));
    }

    // Each note is compared with the median of all notes, so one loud or quiet note cannot shift
    // the reference much.
    const auto centre = Yin::median (levels);

    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR (levels[i], centre, 3.0) << song.notes[i].word << " at " << song.notes[i].start;
}

// Both voice models are run, each from a lowest pitch of its own. The name lambda strips the
// underscores, which Google Test does not allow in parameter names.
INSTANTIATE_TEST_SUITE_P (Voices,
                          SungPhrase,
                          testing::Values (Voice { kDefaultVoiceModel, 50 }, Voice { kFemaleVoiceModel, 62 }),
                          [] (const auto& p) { return juce::String (p.param.model).replace ("_", "").toStdString(); });

// For a plain line: no vibrato, no drift and no glides.
TEST (SungPhraseExpression, VibratoAndGlidesCanBeSwitchedOff)
{
    const LegatoSong song (50);
    juce::AudioBuffer<float> vocal;
    RenderOptions plain;
    plain.vibrato = false;
    plain.glide = false;
    // The same song is rendered with vibrato and glides both switched off.
    ASSERT_TRUE (VocalRenderer::render (song.request (kDefaultVoiceModel), vocal, nullptr, plain).isEmpty());

    for (const auto& note : song.notes)
    {
        const auto start = seconds (note.start), end = seconds (note.end), length = end - start;

        if (length < 0.9)
            continue;

        const auto from = start + 0.4 * length, to = end - 0.15;
        // With vibrato off, a long note's swing must stay under 8 cents.
        EXPECT_LT (vibratoOf (centsBetween (vocal, from, to, note.pitch, 0.002), to - from).depthCents, 8.0) << note.word;
    }

    const auto leaps = (int) song.leaps().size();
    int glided = 0;

    for (const auto i : song.leaps())
    {
        const auto& a = song.notes[i];
        const auto& b = song.notes[i + 1];
        const auto step = 100.0 * (b.pitch - a.pitch);
        // The window starts 12 ms after the join and ends at 50 ms. A frame counts as a glide when
        // it is more than 20% of the step from both pitches.
        const auto cents = centsBetween (vocal, seconds (b.start) + 0.012, seconds (b.start) + 0.05, a.pitch, 0.002);
        glided += std::any_of (cents.begin(), cents.end(), [step] (double c) { return std::abs (c - step) > 0.2 * std::abs (step) && std::abs (c) > 0.2 * std::abs (step); }) ? 1 : 0;
    }

    // At most a tenth of the leaps may glide, with integer division. For example, 17 leaps allow
    // 1.
    EXPECT_LE (glided, leaps / 10) << glided << " of " << leaps;
}

// A part's volume and expression controllers scale the notes they reach.
TEST (SungPhraseExpression, VolumeAndExpressionControllersScaleTheLevel)
{
    ScoreBuilder score (480);
    // Three equal notes of 960 ticks (1 s each). The first is untouched by controllers, the second
    // has controller 7 from its start, and the third adds controller 11 from its start.
    score.note (480, 1440, utf8 ("啊"), 57).note (1440, 2400, utf8 ("啊"), 57).note (2400, 3360, utf8 ("啊"), 57);
    auto& part = score.request.instruments.getReference (0);
    part.controlChanges.add ({ 1440, 7, 90 }); // (90/127)^2: -6 dB
    part.controlChanges.add ({ 2400, 11, 64 }); // and (64/127)^2 more: -12 dB in all

    juce::AudioBuffer<float> vocal;
    ASSERT_TRUE (VocalRenderer::render (score.request, vocal).isEmpty());

    // The median level of the 960-tick note starting at start, trimming 200 ms at each end.
    const auto levelOf = [&] (int start) {
        std::vector<double> frames;

        for (auto t = seconds (start) + 0.2; t < seconds (start + 960) - 0.2; t += FrameMeasures::frameSeconds)
            frames.push_back (FrameMeasures::rms (vocal, rate, t));

        return juce::Decibels::gainToDecibels (Yin::median (frames));
    };

    // Each controller's fraction acts as a squared gain, so its decibels are 40·log10 of the
    // fraction: 40·log10(90/127) ≈ -6.0 dB.
    EXPECT_NEAR (levelOf (1440) - levelOf (480), 40.0 * std::log10 (90.0 / 127.0), 1.0);
    // Controller 7 still holds at tick 2400, so both fractions multiply: 40·log10(90/127 · 64/127)
    // ≈ -17.9 dB.
    EXPECT_NEAR (levelOf (2400) - levelOf (480), 40.0 * std::log10 (90.0 / 127.0 * 64.0 / 127.0), 1.0);
}

// A note with "-" holds the syllable before it: the voice moves to its pitch without a new
// consonant, and the line does not break.
TEST (SungPhraseMelisma, AHeldSyllableTurnsToTheNewPitchWithoutAConsonant)
{
    for (const auto* model : { kDefaultVoiceModel, kFemaleVoiceModel })
    {
        SCOPED_TRACE (model);
        // Each voice is sung from a low pitch of its own, and the middle note is 5 semitones above
        // it.
        const auto low = juce::String (model) == kFemaleVoiceModel ? 64 : 52;

        const auto sing = [&] (const juce::String& second, const juce::String& first = utf8 ("他")) {
            ScoreBuilder score (480, model);
            score.tempos ({ { 0, 120.0 } }).meters ({ { 0, 4, 4 } });
            // Three 1 s notes. Only the middle note's syllable changes between renders; the first
            // defaults to 他.
            score.note (480, 1440, first, low).note (1440, 2400, second, low + 5).note (2400, 3360, utf8 ("們"), low);
            juce::AudioBuffer<float> vocal;
            EXPECT_TRUE (VocalRenderer::render (score.request, vocal).isEmpty());
            return vocal;
        };

        const auto held = sing ("-");
        const auto again = sing (utf8 ("他"));
        const auto join = seconds (1440);

        // The held note is sung, in tune.
        const auto cents = centsBetween (held, join + 0.15, join + 0.4, low + 5);
        // From 150 ms to 400 ms after the join, at least 10 voiced frames must lie within 15 cents
        // of the new pitch.
        ASSERT_GE (cents.size(), 10u);
        EXPECT_NEAR (Yin::median (cents), 0.0, 15.0);

        // Sung again, the syllable's /t/ closes the voice off before the join; held, the
        // voice goes on.
        const auto dip = [&] (const juce::AudioBuffer<float>& vocal) {
            auto quietest = 1.0;
            for (auto t = join - 0.15; t <= join + 0.05; t += 0.005)
                quietest = std::min (quietest, FrameMeasures::rms (vocal, rate, t));
            return juce::Decibels::gainToDecibels (quietest / FrameMeasures::rms (vocal, rate, join + 0.25));
        };
        // Held, the dip is no deeper than 6 dB. Sung again, it falls more than 12 dB.
        EXPECT_GE (dip (held), -6.0);
        EXPECT_LT (dip (again), -12.0);

        // Held on "i", the note keeps the vowel before it: little between 600 and 1200 Hz,
        // where an "a" has its first resonance.
        const auto middle = seconds (1440) + 0.3;
        // The share of 100 to 4000 Hz energy that lies in 600 to 1200 Hz, measured 300 ms into the
        // second note.
        const auto openness = [&] (const juce::AudioBuffer<float>& vocal, double at) {
            return FrameMeasures::bandEnergy (vocal, rate, at, 600.0, 1200.0) / FrameMeasures::bandEnergy (vocal, rate, at, 100.0, 4000.0);
        };
        const auto onI = sing ("-", utf8 ("一"));
        const auto onA = sing (utf8 ("啊"), utf8 ("一"));
        // Held after 一, the share stays under 0.1. Sung as 啊, it rises above 0.3.
        EXPECT_LT (openness (onI, middle), 0.1);
        EXPECT_GT (openness (onA, middle), 0.3);
    }
}

// A note's own vibrato is sung at the depth and rate set, from where it is set to start;
// depth 0 leaves the line flat; its own portamento sets how long the glide into it takes.
TEST (SungPhraseExpression, ANotesOwnVibratoAndPortamentoAreSungAsSet)
{
    for (const auto* model : { kDefaultVoiceModel, kFemaleVoiceModel })
    {
        SCOPED_TRACE (model);
        const auto low = juce::String (model) == kFemaleVoiceModel ? 64 : 52;

        // A short note, then a long one (2 s) with the settings under test.
        const auto sing = [&] (std::optional<noteVibrato> vibrato, std::optional<notePortamento> portamento) {
            ScoreBuilder score (480, model);
            score.tempos ({ { 0, 120.0 } }).meters ({ { 0, 4, 4 } });
            // A 0.5 s note at low, then a 2 s note 5 semitones higher, from 1.0 s to 3.0 s.
            score.note (480, 960, utf8 ("啊"), low).note (960, 2880, utf8 ("啊"), low + 5);
            auto& second = score.request.instruments.getReference (0).notes.getReference (1);
            second.vibrato = vibrato;
            second.portamento = portamento;
            juce::AudioBuffer<float> vocal;
            EXPECT_TRUE (VocalRenderer::render (score.request, vocal).isEmpty());
            return vocal;
        };

        const auto start = seconds (960), end = seconds (2880);

        // Each entry is a depth in cents, a rate in Hz and a start as a fraction of the note.
        const struct
        {
            double depth, rate, start;
        } settings[] = { { 60.0, 4.5, 0.2 }, { 25.0, 7.0, 0.3 } };

        for (const auto& set : settings)
        {
            const auto vocal = sing (noteVibrato { set.depth, set.rate, set.start }, std::nullopt);
            // From where it has grown to its depth to where the note begins to end.
            const auto from = start + set.start * (end - start) + PitchCurve::vibratoFade + 0.05, to = end - 0.15;
            const auto v = vibratoOf (centsBetween (vocal, from, to, low + 5, 0.002), to - from);
            // Both values may be off by 15%. For example, 60 cents allows ±9 and 4.5 Hz allows
            // ±0.675.
            EXPECT_NEAR (v.rateHz, set.rate, 0.15 * set.rate) << set.depth;
            EXPECT_NEAR (v.depthCents, set.depth, 0.15 * set.depth) << set.depth;
        }

        // None: flat within 5 cents once the glide is over.
        {
            const auto vocal = sing (noteVibrato { 0.0, 5.0, 0.0 }, std::nullopt);
            const auto cents = centsBetween (vocal, start + 0.2, end - 0.15, low + 5, 0.002);
            ASSERT_GE (cents.size(), 100u);
            const auto centre = Yin::median (cents);
            auto spread = cents;
            for (auto& c : spread)
                c = std::abs (c - centre);
            std::sort (spread.begin(), spread.end());
            // From 200 ms after the join on, 95% of frames must lie within 5 cents of the median.
            EXPECT_LT (spread[spread.size() * 95 / 100], 5.0);
        }

        // A slow glide in is still on its way 120 ms after the join; a quick one has arrived.
        const auto heardAt = [&] (const juce::AudioBuffer<float>& vocal, double t) { return Yin::median (centsBetween (vocal, t - 0.01, t + 0.01, low, 0.002)); };
        // Each glide is measured in cents from low at 120 ms after the join. The slow one must
        // still be between 100 and 400 cents, while the quick one must be within 30 cents of the
        // full 500.
        const auto slow = sing (std::nullopt, notePortamento { 250.0, 65.0 });
        const auto quick = sing (std::nullopt, notePortamento { 20.0, 20.0 });
        EXPECT_LT (heardAt (slow, start + 0.12), 400.0);
        EXPECT_GT (heardAt (slow, start + 0.12), 100.0);
        EXPECT_NEAR (heardAt (quick, start + 0.12), 500.0, 30.0);
    }
}

// The song's drawn curves: a bend over a note's second half is sung at its height, and a
// loudness curve raises the note it covers by its decibels against the notes around it.
TEST (SungPhraseExpression, ThePitchAndLoudnessCurvesAreSungAsDrawn)
{
    for (const auto* model : { kDefaultVoiceModel, kFemaleVoiceModel })
    {
        SCOPED_TRACE (model);
        const auto low = juce::String (model) == kFemaleVoiceModel ? 64 : 52;

        const auto sing = [&] (const expressionCurves& curves) {
            ScoreBuilder score (480, model);
            score.tempos ({ { 0, 120.0 } }).meters ({ { 0, 4, 4 } });
            // Three notes at 120 bpm: 1 s at low, 2 s at low + 5 from 1.5 s to 3.5 s, then 1 s at
            // low.
            score.note (480, 1440, utf8 ("啊"), low).note (1440, 3360, utf8 ("啊"), low + 5).note (3360, 4320, utf8 ("啊"), low);
            score.request.curves = curves;
            juce::AudioBuffer<float> vocal;
            EXPECT_TRUE (VocalRenderer::render (score.request, vocal).isEmpty());
            return vocal;
        };

        // +100 cents from the long note's middle (2 s) on, reached over 50 ms.
        expressionCurves bent;
        // 48 ticks is 50 ms at 120 bpm. The bend holds at 100 cents until the long note ends, then
        // drops back a tick later.
        bent.pitch = juce::Array<curvePoint> { curvePoint { 2400, 0.0 }, curvePoint { 2448, 100.0 }, curvePoint { 3360, 100.0 }, curvePoint { 3361, 0.0 } };
        const auto bend = sing (bent);
        const auto second = seconds (2400);
        // After the bend has arrived, the median must be 100 ±10 cents. Before tick 2400, the same
        // note must be sung at its own pitch.
        EXPECT_NEAR (Yin::median (centsBetween (bend, second + 0.15, seconds (3360) - 0.15, low + 5)), 100.0, 10.0);
        EXPECT_NEAR (Yin::median (centsBetween (bend, seconds (1440) + 0.2, second - 0.05, low + 5)), 0.0, 10.0);

        // +6 dB over the long note alone.
        const auto levelOf = [&] (const juce::AudioBuffer<float>& vocal, int start, int end) {
            std::vector<double> frames;

            for (auto t = seconds (start) + 0.2; t < seconds (end) - 0.2; t += FrameMeasures::frameSeconds)
                frames.push_back (FrameMeasures::rms (vocal, rate, t));

            return juce::Decibels::gainToDecibels (Yin::median (frames));
        };
        // How far the long note stands above the mean of the notes on either side, in decibels.
        const auto raisedBy = [&] (const juce::AudioBuffer<float>& vocal) { return levelOf (vocal, 1440, 3360) - 0.5 * (levelOf (vocal, 480, 1440) + levelOf (vocal, 3360, 4320)); };

        expressionCurves louder;
        // The curve ramps up over the 40 ticks before the long note, holds 6 dB across it, and
        // falls back by its end.
        louder.loudness = juce::Array<curvePoint> { curvePoint { 1400, 0.0 }, curvePoint { 1440, 6.0 }, curvePoint { 3340, 6.0 }, curvePoint { 3360, 0.0 } };
        // Subtracting the same measure from a render with no curves takes out whatever level the
        // long note has anyway. What is left must be 6 ±1 dB.
        EXPECT_NEAR (raisedBy (sing (louder)) - raisedBy (sing ({})), 6.0, 1.0);
    }
}
