/*
 * Checks a score document member by member and copies it into a createVocalRequest, stopping at
 * the first member that is missing or of the wrong kind. The byte and text overloads first narrow
 * their input to UTF-8 text without zero bytes, then to a parsed JSON object, and both end in the
 * var overload. That overload sets the defaults, then reads voice, metadata, audioConfig, curves
 * and instruments. Every check goes through one Reader, which holds the caller's error string and,
 * on failure, writes the member's path and the problem, such as "instruments[0].notes[3].pitch is
 * not an integer". The request may be partly filled when false is returned.
 */
#include "VocalRequestReader.h"

#include "ScoreJson.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Throws nothing: every step returns false with the member's path in `error`.
class Reader
{
public:
    explicit Reader (juce::String& errorToUse)
        : error (errorToUse)
    {
    }

    bool object (const juce::var& parent, const juce::String& path, const char* name, juce::var& result, bool required = true)
    {
        // A missing member reads as void through the {} default, which is how an absent optional
        // member is told apart from one of the wrong kind.
        result = parent.getProperty (name, {});

        if (result.isVoid() && ! required)
            return true;

        // A member that is required or present must be an object. The message says whether it was
        // missing or of another kind.
        return check (result.getDynamicObject() != nullptr, join (path, name), result.isVoid() ? "is missing" : "is not an object");
    }

    bool array (const juce::var& parent, const juce::String& path, const char* name, const juce::Array<juce::var>*& result, bool required)
    {
        // One shared empty array is handed out for every missing optional array, so callers loop
        // without a null check.
        static const juce::Array<juce::var> none;
        const auto value = parent.getProperty (name, {});
        result = value.getArray();

        if (result == nullptr && value.isVoid() && ! required)
        {
            result = &none;
            return true;
        }

        return check (result != nullptr, join (path, name), value.isVoid() ? "is missing" : "is not an array");
    }

    bool integer (const juce::var& parent, const juce::String& path, const char* name, int& result)
    {
        const auto value = parent.getProperty (name, {});
        const auto where = join (path, name);

        // Ints pass as they are. Int64 and double values must be whole and fit an int: 3.0 gives
        // 3, 3.5 is not an integer and 3e10 is out of range. Strings and booleans are refused even
        // when they hold digits.
        if (value.isInt())
        {
            result = (int) value;
            return true;
        }

        if (! (value.isInt64() || value.isDouble()))
            return check (false, where, value.isVoid() ? "is missing" : "is not an integer");

        const auto number = value.isInt64() ? (double) (juce::int64) value : (double) value;

        // Non-finite values and fractions are refused before the range test.
        if (! std::isfinite (number) || number != std::floor (number))
            return check (false, where, "is not an integer");

        if (number < (double) std::numeric_limits<int>::min() || number > (double) std::numeric_limits<int>::max())
            return check (false, where, "is out of range");

        result = (int) number;
        return true;
    }

    bool number (const juce::var& parent, const juce::String& path, const char* name, double& result)
    {
        const auto value = parent.getProperty (name, {});
        // Converts before checking, so on failure `result` holds whatever the var converts to.
        // Only int, int64 and finite double values succeed.
        result = (double) value;
        return check ((value.isInt() || value.isInt64() || value.isDouble()) && std::isfinite (result),
                      join (path, name),
                      value.isVoid() ? "is missing" : "is not a number");
    }

    bool optionalNumber (const juce::var& parent, const juce::String& path, const char* name, std::optional<double>& result)
    {
        // A missing member leaves `result` as it was, so an unset optional stays empty.
        if (parent.getProperty (name, {}).isVoid())
            return true;

        double value = 0.0;

        if (! number (parent, path, name, value))
            return false;

        result = value;
        return true;
    }

    bool string (const juce::var& parent, const juce::String& path, const char* name, juce::String& result, bool required)
    {
        const auto value = parent.getProperty (name, {});

        // A missing optional string keeps the target's current value. Otherwise the target gets
        // the var's text even when the check then fails.
        if (value.isVoid() && ! required)
            return true;

        result = value.toString();
        return check (value.isString(), join (path, name), value.isVoid() ? "is missing" : "is not a string");
    }

    bool element (const juce::var& value, const juce::String& path)
    {
        // Used for the root and for every array item, each of which must be an object.
        return check (value.getDynamicObject() != nullptr, path, "is not an object");
    }

    static juce::String join (const juce::String& path, const char* name)
    {
        // Example: "metadata" and "ticksPerBeat" give "metadata.ticksPerBeat"; an empty path gives
        // the name alone.
        return path.isEmpty() ? juce::String (name) : path + "." + name;
    }

    static juce::String at (const juce::String& path, const char* name, int index)
    {
        // Example: at ("instruments[0]", "notes", 3) gives "instruments[0].notes[3]".
        return join (path, name) + "[" + juce::String (index) + "]";
    }

private:
    bool check (bool ok, const juce::String& where, const char* what)
    {
        if (! ok)
            error = where + " " + what;

        return ok;
    }

    // The caller's string. It is written only on failure, so a successful read leaves what it
    // already held.
    juce::String& error;
};

bool readMetadata (Reader& r, const juce::var& root, vocalMetadata& metadata)
{
    juce::var header;
    const juce::Array<juce::var>* tempos = nullptr;
    const juce::Array<juce::var>* meters = nullptr;

    // The header's two integers and both change lists are required, though the lists may be empty.
    if (! r.object (root, {}, "metadata", header) || ! r.integer (header, "metadata", "ticksPerBeat", metadata.ticksPerBeat)
        || ! r.integer (header, "metadata", "numberOfBars", metadata.numberOfBars)
        || ! r.array (header, "metadata", "tempoChanges", tempos, true)
        || ! r.array (header, "metadata", "timeSignatureChanges", meters, true))
        return false;

    // Cleared only after the header passes, so a header failure leaves the previous lists. The
    // changes are then kept in document order, unsorted, which is the order TempoMap reads them
    // in.
    metadata.tempoChanges.clearQuick();
    metadata.timeSignatureChanges.clearQuick();

    for (int i = 0; i < tempos->size(); ++i)
    {
        const auto path = Reader::at ("metadata", "tempoChanges", i);
        tempoChange change;

        // Each tempo change needs an integer time and a finite tempo, so a tempo of 90.5 is
        // accepted.
        if (! r.element ((*tempos)[i], path) || ! r.integer ((*tempos)[i], path, "time", change.time)
            || ! r.number ((*tempos)[i], path, "tempo", change.tempo))
            return false;

        metadata.tempoChanges.add (change);
    }

    for (int i = 0; i < meters->size(); ++i)
    {
        const auto path = Reader::at ("metadata", "timeSignatureChanges", i);
        const auto& item = (*meters)[i];
        timeSignatureChange change;

        // A meter needs three integers. A denominator of 0 passes here; TempoMap gives such a
        // meter no length.
        if (! r.element (item, path) || ! r.integer (item, path, "time", change.time)
            || ! r.integer (item, path, "numerator", change.numerator)
            || ! r.integer (item, path, "denominator", change.denominator))
            return false;

        metadata.timeSignatureChanges.add (change);
    }

    return true;
}

// A note's own vibrato and portamento: objects of numbers, each number optional.
bool readExpression (Reader& r, const juce::var& value, const juce::String& notePath, vocalNote& note)
{
    juce::var vibrato, portamento;

    // Both objects are optional, but one that is present must be an object.
    if (! r.object (value, notePath, "vibrato", vibrato, false) || ! r.object (value, notePath, "portamento", portamento, false))
        return false;

    const auto read = [&r] (const juce::var& object, const juce::String& path, const char* name, double& target) {
        std::optional<double> number;

        if (! r.optionalNumber (object, path, name, number))
            return false;

        // A missing member keeps the default of a freshly made noteVibrato or notePortamento, so
        // {"vibrato": {"rate": 5}} sets only the rate.
        target = number.value_or (target);
        return true;
    };

    if (! vibrato.isVoid())
    {
        const auto path = Reader::join (notePath, "vibrato");
        noteVibrato v;

        if (! read (vibrato, path, "depth", v.depth) || ! read (vibrato, path, "rate", v.rate) || ! read (vibrato, path, "start", v.start))
            return false;

        // The note's vibrato is set only when the object is present; otherwise it keeps what the
        // note had.
        note.vibrato = v;
    }

    if (! portamento.isVoid())
    {
        const auto path = Reader::join (notePath, "portamento");
        notePortamento p;

        if (! read (portamento, path, "in", p.in) || ! read (portamento, path, "out", p.out))
            return false;

        note.portamento = p;
    }

    return true;
}

// The song's curves: an object of optional arrays of {tick, value}.
bool readCurves (Reader& r, const juce::var& root, expressionCurves& curves)
{
    juce::var object;

    if (! r.object (root, {}, "curves", object, false))
        return false;

    // Without a curves object, the curves stay as the caller reset them.
    if (object.isVoid())
        return true;

    // Only the lanes listed by expressionCurves::lanes() are read, and other members of the object
    // are ignored. A missing lane array reads as the shared empty one.
    for (const auto& lane : expressionCurves::lanes())
    {
        const juce::Array<juce::var>* points = nullptr;

        if (! r.array (object, "curves", lane.key, points, false))
            return false;

        for (int i = 0; i < points->size(); ++i)
        {
            const auto path = Reader::at ("curves", lane.key, i);
            const auto& value = (*points)[i];
            // Each point needs an integer tick and a finite value. Points are appended in document
            // order through the lane's member pointer.
            curvePoint point;

            if (! r.element (value, path) || ! r.integer (value, path, "tick", point.tick) || ! r.number (value, path, "value", point.value))
                return false;

            (curves.*lane.points).add (point);
        }
    }

    return true;
}

bool readInstrument (Reader& r, const juce::var& item, const juce::String& path, vocalInstrument& instrument)
{
    const juce::Array<juce::var>* notes = nullptr;
    const juce::Array<juce::var>* changes = nullptr;

    // The program is optional and otherwise keeps the instrument's default. Notes are required but
    // may be empty, and control changes are optional.
    if (! r.element (item, path) || ! r.string (item, path, "program", instrument.program, false)
        || ! r.array (item, path, "notes", notes, true) || ! r.array (item, path, "controlChanges", changes, false))
        return false;

    for (int i = 0; i < notes->size(); ++i)
    {
        const auto notePath = Reader::at (path, "notes", i);
        const auto& value = (*notes)[i];
        vocalNote note;

        // start, end and pitch are required integers; word and reading are optional strings;
        // breathiness, tension and gender are optional numbers.
        if (! r.element (value, notePath) || ! r.integer (value, notePath, "start", note.start)
            || ! r.integer (value, notePath, "end", note.end) || ! r.string (value, notePath, "word", note.word, false)
            || ! r.integer (value, notePath, "pitch", note.pitch) || ! r.optionalNumber (value, notePath, "breathiness", note.breathiness)
            || ! r.optionalNumber (value, notePath, "tension", note.tension) || ! r.optionalNumber (value, notePath, "gender", note.gender)
            || ! r.string (value, notePath, "reading", note.reading, false) || ! readExpression (r, value, notePath, note))
            return false;

        instrument.notes.add (note);
    }

    for (int i = 0; i < changes->size(); ++i)
    {
        const auto changePath = Reader::at (path, "controlChanges", i);
        const auto& value = (*changes)[i];
        controlChange change;

        // A control change needs an integer time, number and value.
        if (! r.element (value, changePath) || ! r.integer (value, changePath, "time", change.time)
            || ! r.integer (value, changePath, "number", change.number) || ! r.integer (value, changePath, "value", change.value))
            return false;

        instrument.controlChanges.add (change);
    }

    return true;
}
} // namespace

bool VocalRequestReader::read (const juce::String& text, createVocalRequest& request, juce::String& error)
{
    juce::var root;

    const auto parsed = parseJsonObjectQuietly (text, root);

    // The parser's message follows a fixed prefix.
    if (parsed.failed())
    {
        error = "the document is not a JSON object: " + parsed.getErrorMessage();
        return false;
    }

    return read (root, request, error);
}

bool VocalRequestReader::read (const void* bytes, size_t size, createVocalRequest& request, juce::String& error)
{
    // The framework's check stops at a zero byte, so those are refused first.
    if (size > (size_t) std::numeric_limits<int>::max() || std::memchr (bytes, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes), (int) size))
    {
        error = "the document is not valid UTF-8 text";
        return false;
    }

    // The checks above keep the int cast from cutting the size, and guarantee that the conversion
    // sees valid UTF-8.
    return read (juce::String::fromUTF8 (static_cast<const char*> (bytes), (int) size), request, error);
}

bool VocalRequestReader::read (const juce::var& root, createVocalRequest& request, juce::String& error)
{
    // One Reader serves the whole document, so the first failure anywhere writes `error`.
    Reader r (error);
    juce::var voice, audioConfig;
    const juce::Array<juce::var>* instruments = nullptr;

    // What the document leaves out takes the defaults.
    request.model = kDefaultVoiceModel;
    request.encoding = kDefaultEncoding;
    request.sampleRate = kDefaultSampleRate;

    // A score without its voice (a MIDI conversion's reply, say) is sung in the default one.
    if (! r.element (root, "document") || ! r.object (root, {}, "voice", voice, false)
        || (voice.getDynamicObject() != nullptr && ! r.string (voice, "voice", "model", request.model, true)) || ! readMetadata (r, root, request.metadata)
        || ! r.array (root, {}, "instruments", instruments, true) || ! r.object (root, {}, "audioConfig", audioConfig, false))
        return false;

    // An audioConfig that is present must have both encoding and sampleRate, each read as a
    // string. An absent one keeps the defaults set above.
    if (audioConfig.getDynamicObject() != nullptr
        && (! r.string (audioConfig, "audioConfig", "encoding", request.encoding, true)
            || ! r.string (audioConfig, "audioConfig", "sampleRate", request.sampleRate, true)))
        return false;

    // Reset first because readCurves only appends points.
    request.curves = {};

    if (! readCurves (r, root, request.curves))
        return false;

    // The instruments array was checked for presence earlier, but its items are read only now,
    // after the curves, and replace the request's earlier instruments.
    request.instruments.clearQuick();

    for (int i = 0; i < instruments->size(); ++i)
    {
        vocalInstrument instrument;

        // Each instrument starts from its own defaults. A failure stops at that instrument and
        // leaves the ones before it in the request.
        if (! readInstrument (r, (*instruments)[i], Reader::at ({}, "instruments", i), instrument))
            return false;

        request.instruments.add (instrument);
    }

    return true;
}
