/*
 * Converts the score records to and from JSON. The writers build a tree of juce::var objects, with
 * one toJson overload for each record and toJsonArray for each array, and the public functions
 * turn that tree into text. The readers first pass text through parseJsonObjectQuietly, which
 * refuses deep nesting and long digit runs before juce::JSON::parse sees them. They then read
 * members leniently: a member that is missing or of the wrong type reads as zero, an empty string,
 * or the record's default. midiConverterResultToJsonText reuses vocalRequestToJson and then strips
 * the request-only members.
 */
#include "ScoreJson.h"

#include "Diagnostics.h"
#include "JsonScanner.h"
#include "SaturatingInt.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace
{
// The var holds a reference-counted DynamicObject, so every copy of the returned var shares one
// object, and set() through any copy changes all of them.
juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

void set (juce::var& object, const juce::Identifier& name, const juce::var& value)
{
    // Precondition: `object` holds a DynamicObject, as every value from makeObject() does; for any
    // other var, getDynamicObject() gives null.
    object.getDynamicObject()->setProperty (name, value);
}

juce::var toJson (const tempoChange& change)
{
    auto object = makeObject();
    set (object, "time", change.time);
    set (object, "tempo", change.tempo);
    return object;
}

juce::var toJson (const timeSignatureChange& change)
{
    auto object = makeObject();
    set (object, "time", change.time);
    set (object, "numerator", change.numerator);
    set (object, "denominator", change.denominator);
    return object;
}

// Optional members are written only when present, and the reading only when non-empty, so
// readInstrument gets back nullopt or an empty string for them rather than a zero.
juce::var toJson (const vocalNote& note)
{
    auto object = makeObject();
    set (object, "start", note.start);
    set (object, "end", note.end);
    set (object, "word", note.word);
    set (object, "pitch", note.pitch);

    // Each pair holds a member name and that member's optional value, so the three optional
    // numbers share one presence check.
    for (const auto& [name, value] : { std::pair { "breathiness", note.breathiness }, { "tension", note.tension }, { "gender", note.gender } })
        if (value.has_value())
            set (object, name, *value);

    if (note.reading.isNotEmpty())
        set (object, "reading", note.reading);

    if (note.vibrato.has_value())
    {
        auto vibrato = makeObject();
        set (vibrato, "depth", note.vibrato->depth);
        set (vibrato, "rate", note.vibrato->rate);
        set (vibrato, "start", note.vibrato->start);
        set (object, "vibrato", vibrato);
    }

    if (note.portamento.has_value())
    {
        auto portamento = makeObject();
        set (portamento, "in", note.portamento->in);
        set (portamento, "out", note.portamento->out);
        set (object, "portamento", portamento);
    }

    return object;
}

juce::var toJson (const controlChange& change)
{
    auto object = makeObject();
    set (object, "time", change.time);
    set (object, "number", change.number);
    set (object, "value", change.value);
    return object;
}

// Declared ahead of its definition because the part and instrument writers just below call it.
template <typename Item>
juce::var toJsonArray (const juce::Array<Item>& items);

juce::var toJson (const accompanimentNote& note)
{
    auto object = makeObject();
    set (object, "start", note.start);
    set (object, "end", note.end);
    set (object, "pitch", note.pitch);
    set (object, "velocity", note.velocity);
    return object;
}

juce::var toJson (const accompanimentPart& part)
{
    auto object = makeObject();
    set (object, "program", part.program);
    set (object, "channel", part.channel);
    set (object, "name", part.name);
    set (object, "notes", toJsonArray (part.notes));
    return object;
}

juce::var toJson (const vocalInstrument& instrument)
{
    auto object = makeObject();
    set (object, "program", kProgramName);
    set (object, "notes", toJsonArray (instrument.notes));
    set (object, "controlChanges", toJsonArray (instrument.controlChanges));
    return object;
}

template <typename Item>
juce::var toJsonArray (const juce::Array<Item>& items)
{
    juce::Array<juce::var> elements;

    for (const auto& item : items)
        elements.add (toJson (item));

    // Returning the juce::Array converts it to a var that holds a JSON array.
    return elements;
}

// A member that should be an array but is missing or something else reads as empty,
// so the readers stay total on any valid JSON.
const juce::Array<juce::var>& elementsOf (const juce::var& value)
{
    // A function-local static gives the missing case a lasting empty array, so the function can
    // return by reference in both cases.
    static const juce::Array<juce::var> none;
    const auto* elements = value.getArray();
    return elements != nullptr ? *elements : none;
}

// Converts like the framework's integer conversion, but saturates instead of casting an
// out-of-range double (undefined behaviour) or overflowing on a long digit string.
int readInt (const juce::var& value)
{
    // An int is taken as is, an int64 is clamped, and a double or string is truncated and clamped.
    // For example, 3e10 gives 2147483647, the string "12.7" gives 12, and a missing member falls
    // to the plain conversion and gives 0.
    if (value.isInt())
        return (int) value;

    if (value.isInt64())
        return SaturatingInt::fromInt64 ((juce::int64) value);

    if (value.isDouble() || value.isString())
        return SaturatingInt::fromDouble ((double) value);

    return (int) value;
}

// Checks the document's structure before the framework's parser sees it: bracket depth
// outside string literals at most `limit`, and no run of more than 18 digits (its number
// parser overflows a 64-bit integer on longer ones, which is undefined behaviour).
juce::String structuralFault (const juce::String& text, int limit)
{
    // The scan runs over the raw UTF-8 bytes, so the JSON structural characters and digits it
    // checks are single bytes.
    const auto* begin = text.toRawUTF8();
    int digits = 0;

    return JsonScanner::firstFault<juce::String> (begin, begin + text.getNumBytesAsUTF8(), [&] (char c, int depth) -> juce::String {
        // Counts consecutive digit characters; any other character resets the count to 0. For
        // example, "1234567890123456789" reaches 19 on its last digit and gives the fault.
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;

        if (digits > 18)
            return "the JSON holds a number of more than 18 digits";

        if (depth > limit)
            return "the JSON nests deeper than " + juce::String (limit) + " levels";

        return {};
    });
}

int readInt (const juce::var& object, const char* name) { return readInt (object.getProperty (name, {})); }

// Not checked for finiteness: a missing or non-numeric member gives 0.0.
double readDouble (const juce::var& object, const char* name) { return (double) object.getProperty (name, {}); }

juce::String readString (const juce::var& object, const char* name) { return object.getProperty (name, {}).toString(); }

// A member that is a finite number, or nothing.
std::optional<double> readOptionalNumber (const juce::var& object, const char* name)
{
    const auto value = object.getProperty (name, {});

    // Only JSON numbers count. The string "0.5", a boolean, NaN and infinity all read as nothing,
    // so the caller's default applies.
    if (! (value.isInt() || value.isInt64() || value.isDouble()) || ! std::isfinite ((double) value))
        return std::nullopt;

    return (double) value;
}

void readMetadata (const juce::var& metadata, vocalMetadata& header)
{
    // A missing count reads as 0.
    header.ticksPerBeat = readInt (metadata, "ticksPerBeat");
    header.numberOfBars = readInt (metadata, "numberOfBars");

    for (const auto& element : elementsOf (metadata.getProperty ("tempoChanges", {})))
        header.tempoChanges.add ({ readInt (element, "time"), readDouble (element, "tempo") });

    for (const auto& element : elementsOf (metadata.getProperty ("timeSignatureChanges", {})))
        header.timeSignatureChanges.add ({ readInt (element, "time"),
                                           readInt (element, "numerator"),
                                           readInt (element, "denominator") });
}

vocalInstrument readInstrument (const juce::var& element)
{
    vocalInstrument instrument;
    instrument.program = readString (element, "program");

    for (const auto& note : elementsOf (element.getProperty ("notes", {})))
    {
        // Aggregate order: start, end, word, pitch.
        vocalNote read { readInt (note, "start"), readInt (note, "end"), readString (note, "word"), readInt (note, "pitch") };
        read.breathiness = readOptionalNumber (note, "breathiness");
        read.tension = readOptionalNumber (note, "tension");
        read.gender = readOptionalNumber (note, "gender");
        read.reading = readString (note, "reading");

        // A vibrato member that is not an object reads as no vibrato. Within an object, each
        // number that is missing or not finite keeps noteVibrato's default.
        if (const auto vibrato = note.getProperty ("vibrato", {}); vibrato.getDynamicObject() != nullptr)
        {
            noteVibrato v;
            v.depth = readOptionalNumber (vibrato, "depth").value_or (v.depth);
            v.rate = readOptionalNumber (vibrato, "rate").value_or (v.rate);
            v.start = readOptionalNumber (vibrato, "start").value_or (v.start);
            read.vibrato = v;
        }

        if (const auto portamento = note.getProperty ("portamento", {}); portamento.getDynamicObject() != nullptr)
        {
            notePortamento p;
            p.in = readOptionalNumber (portamento, "in").value_or (p.in);
            p.out = readOptionalNumber (portamento, "out").value_or (p.out);
            read.portamento = p;
        }

        instrument.notes.add (read);
    }

    for (const auto& change : elementsOf (element.getProperty ("controlChanges", {})))
        instrument.controlChanges.add ({ readInt (change, "time"),
                                         readInt (change, "number"),
                                         readInt (change, "value") });

    return instrument;
}

accompanimentPart readAccompanimentPart (const juce::var& element)
{
    accompanimentPart part;
    // Program is clamped to 0..127 and channel to 1..16. Note pitch is clamped to 0..127, and
    // velocity is read with a default of 100 and clamped to 1..127, so a missing velocity gives
    // 100 and a velocity of 0 gives 1.
    part.program = juce::jlimit (0, 127, readInt (element, "program"));
    part.channel = juce::jlimit (1, 16, readInt (element, "channel"));
    part.name = readString (element, "name");

    for (const auto& note : elementsOf (element.getProperty ("notes", {})))
        part.notes.add ({ readInt (note, "start"), readInt (note, "end"), juce::jlimit (0, 127, readInt (note, "pitch")), juce::jlimit (1, 127, (int) note.getProperty ("velocity", 100)) });

    return part;
}

// Only the curves drawn are written.
juce::var toJson (const expressionCurves& curves)
{
    auto object = makeObject();

    for (const auto& lane : expressionCurves::lanes())
    {
        // Each lane names, through a pointer to member, which point array of the curves it writes
        // and reads, together with its JSON key, its value range and its flat value.
        const auto& points = curves.*lane.points;

        if (points.isEmpty())
            continue;

        juce::Array<juce::var> items;

        for (const auto& point : points)
        {
            auto item = makeObject();
            set (item, "tick", point.tick);
            set (item, "value", point.value);
            items.add (item);
        }

        set (object, lane.key, items);
    }

    return object;
}

expressionCurves readCurves (const juce::var& object)
{
    expressionCurves curves;

    for (const auto& lane : expressionCurves::lanes())
        for (const auto& point : elementsOf (object.getProperty (lane.key, {})))
            (curves.*lane.points).add ({ readInt (point, "tick"), juce::jlimit (lane.low, lane.high, readOptionalNumber (point, "value").value_or (lane.flat)) });

    return curves;
}
} // namespace

// Members are set in the order they should appear in the text: voice, metadata, instruments, then
// the optional accompaniment and curves, then audioConfig.
juce::var vocalRequestToJson (const createVocalRequest& request)
{
    auto voice = makeObject();
    set (voice, "model", request.model);

    auto root = makeObject();
    set (root, "voice", voice);

    auto metadata = makeObject();
    set (metadata, "ticksPerBeat", request.metadata.ticksPerBeat);
    set (metadata, "numberOfBars", request.metadata.numberOfBars);
    set (metadata, "tempoChanges", toJsonArray (request.metadata.tempoChanges));
    set (metadata, "timeSignatureChanges", toJsonArray (request.metadata.timeSignatureChanges));
    set (root, "metadata", metadata);

    set (root, "instruments", toJsonArray (request.instruments));

    // Optional: a score without it reads and sounds as before.
    if (! request.accompaniment.isEmpty())
        set (root, "accompaniment", toJsonArray (request.accompaniment));

    // Curves are written only when at least one lane holds points; readCurves reads an absent
    // member as all lanes empty.
    if (! request.curves.isEmpty())
        set (root, "curves", toJson (request.curves));

    auto audioConfig = makeObject();
    set (audioConfig, "encoding", request.encoding);
    set (audioConfig, "sampleRate", request.sampleRate);
    set (root, "audioConfig", audioConfig);

    return root;
}

// Copies the score into a request so that one writer serves both forms. The voice and audioConfig
// members, which come from the request's own defaults, are then removed. The text is all on one
// line with up to 15 decimal places, while vocalRequestToJsonText writes multi-line text.
juce::String midiConverterResultToJsonText (const midiConverterResult& score)
{
    createVocalRequest request;
    request.metadata = score.metadata;
    request.instruments = score.instruments;
    request.accompaniment = score.accompaniment;
    request.curves = score.curves;
    auto root = vocalRequestToJson (request);
    root.getDynamicObject()->removeProperty ("voice");
    root.getDynamicObject()->removeProperty ("audioConfig");
    return juce::JSON::toString (root, true, 15);
}

juce::String vocalResultToJsonText (const vocalResult& job)
{
    auto root = makeObject();
    set (root, "uid", job.uid);
    set (root, "path", job.path);
    set (root, "status", job.status);
    set (root, "createdAt", job.createdAt);
    set (root, "updatedAt", job.updatedAt);

    if (job.message.isNotEmpty())
        set (root, "message", job.message);

    return juce::JSON::toString (root, true);
}

juce::String errorResultToJsonText (const apiErrorResult& error)
{
    auto root = makeObject();
    set (root, "statusCode", error.statusCode);
    set (root, "message", error.message);
    set (root, "externalMessage", error.externalMessage);
    set (root, "externalCode", error.externalCode);
    return juce::JSON::toString (root, true);
}

juce::String vocalRequestToJsonText (const createVocalRequest& request)
{
    return juce::JSON::toString (vocalRequestToJson (request), false, 15);
}

juce::Result parseJsonObjectQuietly (const juce::String& text, juce::var& result)
{
    // Cleared first so that any failure leaves `result` void rather than holding a previous value.
    result = juce::var();

    // The framework's parser recurses once per nesting level, so a document of a few
    // megabytes of brackets would overflow the stack; no score nests more than a few levels.
    if (const auto fault = structuralFault (text, kMaxJsonNesting); fault.isNotEmpty())
        return juce::Result::fail (fault);

    const auto parsed = juce::JSON::parse (text, result);

    if (parsed.failed())
        return parsed;

    // A top-level array or scalar is refused. parseJsonObject compares this exact message, so a
    // change to it must be made in both places.
    if (result.getDynamicObject() == nullptr)
        return juce::Result::fail ("parsed json is not object");

    return juce::Result::ok();
}

bool parseJsonObject (const juce::String& text, juce::var& result)
{
    const auto parsed = parseJsonObjectQuietly (text, result);

    if (parsed.failed())
    {
        const auto& why = parsed.getErrorMessage();

        // A document refused for its depth is not quoted: it may be megabytes of brackets.
        Diagnostics::write (why == "parsed json is not object" ? why
                            : why.contains ("nests deeper")    ? "failed to parse to json, " + why
                                                               : "failed to parse to json, str: " + text);
        return false;
    }

    return true;
}

bool jsonToVocalResult (const juce::String& text, vocalResult& result)
{
    juce::var root;

    if (! parseJsonObject (text, root))
    {
        // parseJsonObject has already logged why parsing failed; this line adds which reader it
        // happened in.
        Diagnostics::write ("[jsonToVocalResult] failed to parse json");
        return false;
    }

    // Only an object is required: each missing member reads as an empty string, and the function
    // still returns true.
    result.uid = readString (root, "uid");
    result.path = readString (root, "path");
    result.status = readString (root, "status");
    result.createdAt = readString (root, "createdAt");
    result.updatedAt = readString (root, "updatedAt");
    result.message = readString (root, "message");
    return true;
}

bool jsonToMidiConverterResult (const juce::String& text, midiConverterResult& result)
{
    juce::var root;

    if (! parseJsonObject (text, root))
    {
        Diagnostics::write ("[jsonToMidiConverterResult] failed to parse json");
        return false;
    }

    // readScore appends to the arrays already in `result` rather than replacing them, so callers
    // pass a fresh result.
    readScore (root, result);
    return true;
}

void readScore (const juce::var& root, midiConverterResult& result)
{
    const auto metadata = root.getProperty ("metadata", {});

    // A metadata member that is missing or not an object leaves the header as it was.
    if (metadata.getDynamicObject() != nullptr)
        readMetadata (metadata, result.metadata);

    for (const auto& element : elementsOf (root.getProperty ("instruments", {})))
        result.instruments.add (readInstrument (element));

    for (const auto& element : elementsOf (root.getProperty ("accompaniment", {})))
        result.accompaniment.add (readAccompanimentPart (element));

    // Curves are replaced, not appended; a missing "curves" member gives an empty set.
    result.curves = readCurves (root.getProperty ("curves", {}));
}

bool jsonToErrorResult (const juce::String& text, apiErrorResult& result)
{
    juce::var root;

    if (! parseJsonObject (text, root))
    {
        Diagnostics::write ("[jsonToErrorResult] failed to parse json");
        return false;
    }

    result.statusCode = readInt (root, "statusCode");
    result.message = readString (root, "message");
    result.externalMessage = readString (root, "externalMessage");
    result.externalCode = readInt (root, "externalCode");
    // A body that parses but has no externalMessage returns false, so it is not taken as an error
    // result even though its fields have been filled.
    return result.externalMessage.isNotEmpty();
}
