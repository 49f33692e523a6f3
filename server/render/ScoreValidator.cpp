/*
 * Checks a parsed score request against the limits in ScoreValidator.h and returns its first fault
 * as an English message naming the field, or an empty string. For some faults it also sets a
 * message in the user's words. check works in a fixed order: voice, encoding, sample rate,
 * readings, note expression and curves, ticks per beat, tempo and time-signature changes, the note
 * count and each note's fields, then the song's length. Each step returns at its first fault, so
 * later steps can rely on earlier ones; lengthInSeconds is reached only once ticksPerBeat, every
 * tempo change and every note are in range.
 */
#include "ScoreValidator.h"

#include "score/Pinyin.h"
#include "score/TempoMap.h"
#include "score/VoiceRange.h"
#include "VocalRenderer.h"
#include "Voices.h"

#include <utility>

namespace
{
bool isDenominator (int value)
{
    // Accepts only the powers of two from 1 to 64.
    for (const auto allowed : { 1, 2, 4, 8, 16, 32, 64 })
        if (value == allowed)
            return true;

    return false;
}

juce::String noteLimitMessage (int count)
{
    return "the score has " + juce::String (count) + " notes, more than " + juce::String (ScoreValidator::maxNotes);
}
} // namespace

juce::String ScoreValidator::check (const createVocalRequest& request)
{
    juce::String userMessage;
    // For callers that need only the English fault; the user message is dropped.
    return check (request, userMessage);
}

juce::String ScoreValidator::check (const createVocalRequest& request, juce::String& userMessage)
{
    // Cleared first, so a message left from an earlier call does not survive a passing score or a
    // fault that sets none.
    userMessage.clear();

    if (! Voices::of (request.model).has_value())
        return "voice.model \"" + request.model + "\" is not a known voice";

    if (request.encoding != kDefaultEncoding)
        return "audioConfig.encoding \"" + request.encoding + "\" is not supported (only \"WAV\")";

    if (request.sampleRate != kDefaultSampleRate)
        return "audioConfig.sampleRate \"" + request.sampleRate + "\" is not supported (only \"44.1K\")";

    // Readings and expression are checked before the metadata, so a bad reading is reported even
    // when ticksPerBeat is also wrong.
    if (auto fault = badReading (request, userMessage); fault.isNotEmpty())
        return fault;

    if (auto fault = badExpression (request, userMessage); fault.isNotEmpty())
        return fault;

    const auto& metadata = request.metadata;

    if (metadata.ticksPerBeat < 1 || metadata.ticksPerBeat > maxTicksPerBeat)
        return "metadata.ticksPerBeat must be 1 to " + juce::String (maxTicksPerBeat) + ", not " + juce::String (metadata.ticksPerBeat);

    for (int i = 0; i < metadata.tempoChanges.size(); ++i)
    {
        const auto& change = metadata.tempoChanges.getReference (i);
        const auto where = "metadata.tempoChanges[" + juce::String (i) + "]";

        // Written as a negated range so that a NaN tempo fails as well, since every comparison
        // with NaN is false.
        if (! (change.tempo > 0.0 && change.tempo <= maxTempo))
            return where + ".tempo must be above 0 and at most 1000, not " + juce::String (change.tempo);

        // Change times must not decrease; two changes at the same tick are allowed.
        if (change.time < 0 || (i > 0 && change.time < metadata.tempoChanges.getReference (i - 1).time))
            return where + ".time must not be negative or before the previous change";
    }

    for (int i = 0; i < metadata.timeSignatureChanges.size(); ++i)
    {
        const auto& change = metadata.timeSignatureChanges.getReference (i);
        const auto where = "metadata.timeSignatureChanges[" + juce::String (i) + "]";

        if (change.numerator < 1 || change.numerator > maxNumerator)
            return where + ".numerator must be 1 to 255, not " + juce::String (change.numerator);

        if (! isDenominator (change.denominator))
            return where + ".denominator must be 1, 2, 4, 8, 16, 32 or 64, not " + juce::String (change.denominator);

        // Time signatures follow the same rule: non-negative times that never decrease, with equal
        // times allowed.
        if (change.time < 0 || (i > 0 && change.time < metadata.timeSignatureChanges.getReference (i - 1).time))
            return where + ".time must not be negative or before the previous change";
    }

    int count = 0;

    for (int k = 0; k < request.instruments.size(); ++k)
    {
        const auto& notes = request.instruments.getReference (k).notes;

        // The count runs across instruments and is tested before any note of the current
        // instrument is checked. With two instruments of 6000 notes each, the check fails at the
        // second and reports 12000, the running total at that point.
        if ((count += notes.size()) > maxNotes)
        {
            userMessage = juce::String (juce::CharPointer_UTF8 ("樂譜的音符太多了（最多 10000 個），請分段生成"));
            return noteLimitMessage (count);
        }

        for (int i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes.getReference (i);
            const auto where = "instruments[" + juce::String (k) + "].notes[" + juce::String (i) + "]";

            // start == end is refused, so every note has a positive length.
            if (note.start < 0 || note.start >= note.end)
                return where + " must start at 0 or later and before its end (start " + juce::String (note.start) + ", end "
                       + juce::String (note.end) + ")";

            if (note.pitch < 0 || note.pitch > 127)
                return where + ".pitch must be 0 to 127, not " + juce::String (note.pitch);

            // Each of these values is optional; a value that is present must lie within 0 to 1,
            // and NaN fails through the negated test.
            for (const auto& [name, value] : { std::pair { "breathiness", note.breathiness }, { "tension", note.tension }, { "gender", note.gender } })
                if (value.has_value() && ! (*value >= 0.0 && *value <= 1.0))
                    return where + "." + name + " must be 0 to 1, not " + juce::String (*value);

            // Beyond these a voice would not be heard at the note's pitch: better refused
            // than sung wrong.
            if (const auto range = singableRange (request.model); ! range.contains (note.pitch))
            {
                // The range's end is exclusive, so the messages show end - 1: a range from 36 up
                // to 97 reads "36 to 96". The note number shown to the user is 1-based within its
                // instrument, with no instrument named.
                userMessage = juce::String (juce::CharPointer_UTF8 ("第 ")) + juce::String (i + 1) + juce::String (juce::CharPointer_UTF8 (" 個音符的音高超出這個聲音能唱的範圍（"))
                              + juce::String (range.getStart()) + juce::String (juce::CharPointer_UTF8 (" 到 ")) + juce::String (range.getEnd() - 1)
                              + juce::String (juce::CharPointer_UTF8 ("）"));
                return where + ".pitch " + juce::String (note.pitch) + " is outside what " + request.model + " sings (" + juce::String (range.getStart()) + " to "
                       + juce::String (range.getEnd() - 1) + ")";
            }
        }
    }

    // Reached only after every note is valid, so the last note's end is a sound tick.
    if (const auto seconds = lengthInSeconds (request); seconds > maxSeconds)
    {
        userMessage = juce::String (juce::CharPointer_UTF8 ("歌曲太長了（最長 15 分鐘），請分段生成"));
        // The length is shown with one decimal place.
        return "the vocal would last " + juce::String (seconds, 1) + " s, more than 15 minutes";
    }

    return {};
}

juce::String ScoreValidator::badReading (const createVocalRequest& request, juce::String& userMessage)
{
    for (int k = 0; k < request.instruments.size(); ++k)
    {
        const auto& notes = request.instruments.getReference (k).notes;

        for (int i = 0; i < notes.size(); ++i)
        {
            const auto& reading = notes.getReference (i).reading;

            // A note with no reading passes. A reading that Pinyin::toNumbered turns into an empty
            // string is the fault.
            if (reading.isEmpty() || Pinyin::toNumbered (reading).isNotEmpty())
                continue;

            // At most 16 characters of the reading are quoted, so a long reading cannot swell the
            // message.
            const auto shown = reading.substring (0, 16);
            userMessage = juce::String (juce::CharPointer_UTF8 ("第 ")) + juce::String (i + 1) + juce::String (juce::CharPointer_UTF8 (" 個音符的讀音「")) + shown
                          + juce::String (juce::CharPointer_UTF8 ("」不是國語的音節"));
            return "instruments[" + juce::String (k) + "].notes[" + juce::String (i) + "].reading \"" + shown + "\" is not a Mandarin syllable";
        }
    }

    return {};
}

juce::String ScoreValidator::badExpression (const createVocalRequest& request, juce::String& userMessage)
{
    // One field to check: its path for the English message, its label for the user, an inclusive
    // range and the note's value.
    struct Limit
    {
        const char* key;
        const char* said; // the key in the user's words
        double low, high, value;
    };

    for (int k = 0; k < request.instruments.size(); ++k)
    {
        const auto& notes = request.instruments.getReference (k).notes;

        for (int i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes.getReference (i);
            // Filled for each note only from the vibrato and portamento the note actually has.
            std::vector<Limit> limits;

            if (const auto& v = note.vibrato)
                limits.insert (limits.end(), { { "vibrato.depth", "抖音深度（音分）", 0.0, noteVibrato::maxDepth, v->depth }, { "vibrato.rate", "抖音速度（Hz）", noteVibrato::minRate, noteVibrato::maxRate, v->rate }, { "vibrato.start", "抖音開始的位置（音符長度的比例）", 0.0, 1.0, v->start } });

            if (const auto& p = note.portamento)
                limits.insert (limits.end(), { { "portamento.in", "滑音進入的長度（毫秒）", 0.0, notePortamento::maxMs, p->in }, { "portamento.out", "滑音離開的長度（毫秒）", 0.0, notePortamento::maxMs, p->out } });

            for (const auto& limit : limits)
            {
                // The range is inclusive. A NaN value fails both comparisons and is reported.
                if (limit.value >= limit.low && limit.value <= limit.high)
                    continue;

                const auto range = juce::String (limit.low) + " to " + juce::String (limit.high);
                userMessage = juce::String (juce::CharPointer_UTF8 ("第 ")) + juce::String (i + 1) + juce::String (juce::CharPointer_UTF8 (" 個音符的")) + juce::String (juce::CharPointer_UTF8 (limit.said))
                              + juce::String (juce::CharPointer_UTF8 ("須在 ")) + juce::String (limit.low) + juce::String (juce::CharPointer_UTF8 (" 到 ")) + juce::String (limit.high)
                              + juce::String (juce::CharPointer_UTF8 (" 之間，不能是 ")) + juce::String (limit.value);
                return "instruments[" + juce::String (k) + "].notes[" + juce::String (i) + "]." + limit.key + " must be " + range + ", not " + juce::String (limit.value);
            }
        }
    }

    // Curves are checked only after every note, so a note's fault is reported first.
    return badCurve (request.curves, userMessage);
}

juce::String ScoreValidator::badCurve (const expressionCurves& curves, juce::String& userMessage)
{
    for (const auto& lane : expressionCurves::lanes())
    {
        // Each lane gives a pointer to a member of expressionCurves along with its key, label and
        // range; `.*` picks that lane's points out of `curves`.
        const auto& points = curves.*lane.points;

        for (int i = 0; i < points.size(); ++i)
        {
            const auto& point = points.getReference (i);
            const auto where = "curves." + juce::String (lane.key) + "[" + juce::String (i) + "]";
            const auto which = juce::String (juce::CharPointer_UTF8 (lane.name)) + juce::String (juce::CharPointer_UTF8 ("曲線的第 ")) + juce::String (i + 1)
                               + juce::String (juce::CharPointer_UTF8 (" 個點"));

            if (point.tick < 0)
            {
                userMessage = which + juce::String (juce::CharPointer_UTF8 ("不能在歌曲開始之前"));
                return where + ".tick must not be negative, not " + juce::String (point.tick);
            }

            // Negated so that a NaN value is refused as well.
            if (! (point.value >= lane.low && point.value <= lane.high))
            {
                userMessage = which + juce::String (juce::CharPointer_UTF8 ("須在 ")) + juce::String (lane.low) + juce::String (juce::CharPointer_UTF8 (" 到 "))
                              + juce::String (lane.high) + juce::String (juce::CharPointer_UTF8 (" 之間，不能是 ")) + juce::String (point.value);
                return where + ".value must be " + juce::String (lane.low) + " to " + juce::String (lane.high) + ", not " + juce::String (point.value);
            }
        }
    }

    return {};
}

juce::Range<int> ScoreValidator::singableRange (const juce::String& model) { return VoiceRange::of (model); }

double ScoreValidator::lengthInSeconds (const createVocalRequest& request)
{
    const auto map = TempoMap::build (request.metadata.ticksPerBeat, request.metadata.tempoChanges);
    // The latest note end across all instruments, in ticks. With no notes it stays 0 and the
    // length is just the tail.
    int lastEnd = 0;

    for (const auto& instrument : request.instruments)
        for (const auto& note : instrument.notes)
            lastEnd = juce::jmax (lastEnd, note.end);

    // The tail is added so the limit applies to the whole file that would be rendered, not only
    // the last note.
    return TempoMap::secondsAtTick (map, lastEnd, request.metadata.ticksPerBeat) + VocalRenderer::tailSeconds;
}
