/*
 * Gives the score records field-by-field equality and stream printing so that test assertions can
 * compare whole records and show both sides when they differ. The == operators nest: a
 * vocalInstrument compares its note and control-change arrays element by element through the
 * vocalNote and controlChange operators, and a note compares its vibrato and portamento through
 * theirs. The << operators follow the same nesting, and the juce::Array printer is placed in
 * namespace juce so argument-dependent lookup finds it when the test framework prints an array.
 * listOf and toArray build juce::Array values for expected results and case tables.
 */
#pragma once

#include "score/BarTableRow.h"
#include "score/createVocalRequest.h"
#include "score/midiConverterResult.h"

#include <ostream>
#include <utility>
#include <vector>

// Field-by-field equality and printing of the score records, so tests compare whole
// records and failures show what differs.

inline bool operator== (const tempoChange& a, const tempoChange& b) { return a.time == b.time && a.tempo == b.tempo; }

inline bool operator== (const timeSignatureChange& a, const timeSignatureChange& b)
{
    return a.time == b.time && a.numerator == b.numerator && a.denominator == b.denominator;
}

inline bool operator== (const noteVibrato& a, const noteVibrato& b) { return a.depth == b.depth && a.rate == b.rate && a.start == b.start; }

inline bool operator== (const notePortamento& a, const notePortamento& b) { return a.in == b.in && a.out == b.out; }

// Each field must match exactly, including the optional ones, where an absent value differs from
// any present one; vibrato and portamento use their own operators above.
inline bool operator== (const vocalNote& a, const vocalNote& b)
{
    return a.start == b.start && a.end == b.end && a.word == b.word && a.pitch == b.pitch && a.breathiness == b.breathiness && a.tension == b.tension
           && a.gender == b.gender && a.reading == b.reading && a.vibrato == b.vibrato && a.portamento == b.portamento;
}

inline bool operator== (const controlChange& a, const controlChange& b)
{
    return a.time == b.time && a.number == b.number && a.value == b.value;
}

inline bool operator== (const vocalInstrument& a, const vocalInstrument& b)
{
    // juce::Array's == compares sizes and then elements in order, so the same notes in another
    // order are unequal.
    return a.program == b.program && a.notes == b.notes && a.controlChanges == b.controlChanges;
}

// Only these four fields take part, so two metadata records differing in anything else still
// compare equal.
inline bool operator== (const vocalMetadata& a, const vocalMetadata& b)
{
    return a.ticksPerBeat == b.ticksPerBeat && a.numberOfBars == b.numberOfBars && a.tempoChanges == b.tempoChanges && a.timeSignatureChanges == b.timeSignatureChanges;
}

inline bool operator== (const BarTableRow& a, const BarTableRow& b)
{
    return a.barIndex == b.barIndex && a.numerator == b.numerator && a.sixteenthsPerBeat == b.sixteenthsPerBeat
           && a.tick == b.tick && a.denominator == b.denominator;
}

// Printed in the order == checks, e.g. {2, 3, 4, 1440, 4}.
inline std::ostream& operator<< (std::ostream& out, const BarTableRow& r)
{
    return out << "{" << r.barIndex << ", " << r.numerator << ", " << r.sixteenthsPerBeat << ", " << r.tick << ", " << r.denominator << "}";
}

// Builds a list in place: listOf<vocalNote> ({ { 0, 480, "a", 64 } }).
template <typename T>
juce::Array<T> listOf (std::initializer_list<T> items)
{
    // Adds the items in order, so listOf<tempoChange> ({ { 0, 120.0 }, { 1920, 60.0 } }) holds two
    // marks, 0 first.
    juce::Array<T> list;
    for (const auto& item : items)
        list.add (item);
    return list;
}

// For tables of cases, whose fields cannot be framework arrays built from nested braces.
template <typename T>
juce::Array<T> toArray (const std::vector<T>& items)
{
    // A std::vector field in a case table can be written with nested braces; this turns it into
    // the juce::Array the score functions take, keeping the order.
    juce::Array<T> list;
    for (const auto& item : items)
        list.add (item);
    return list;
}

inline std::ostream& operator<< (std::ostream& out, const tempoChange& t) { return out << "{" << t.time << ", " << t.tempo << "}"; }

inline std::ostream& operator<< (std::ostream& out, const timeSignatureChange& t)
{
    return out << "{" << t.time << ", " << t.numerator << "/" << t.denominator << "}";
}

inline std::ostream& operator<< (std::ostream& out, const controlChange& c)
{
    return out << "{" << c.time << ", " << c.number << ", " << c.value << "}";
}

// Prints start, end, the quoted word and the pitch, then only those of breathiness, tension and
// gender that hold a value, e.g. {0, 480, "a", 64, tension 3}; reading, vibrato and portamento are
// compared by == but not printed.
inline std::ostream& operator<< (std::ostream& out, const vocalNote& n)
{
    out << "{" << n.start << ", " << n.end << ", \"" << n.word << "\", " << n.pitch;

    // The braced list deduces one pair type from the first entry, so the three optional fields
    // must share a type.
    for (const auto& [name, value] : { std::pair { "breathiness", n.breathiness }, { "tension", n.tension }, { "gender", n.gender } })
        if (value.has_value())
            out << ", " << name << " " << *value;

    return out << "}";
}

inline std::ostream& operator<< (std::ostream& out, const vocalInstrument& i)
{
    // Elements are followed by a space, so two notes print as "[{...} {...} ]".
    out << "{program \"" << i.program << "\", notes [";
    for (const auto& n : i.notes)
        out << n << " ";
    out << "], controlChanges [";
    for (const auto& c : i.controlChanges)
        out << c << " ";
    return out << "]}";
}

inline std::ostream& operator<< (std::ostream& out, const vocalMetadata& m)
{
    out << "{ticksPerBeat " << m.ticksPerBeat << ", numberOfBars " << m.numberOfBars << ", tempo [";
    for (const auto& t : m.tempoChanges)
        out << t << " ";
    out << "], meter [";
    for (const auto& t : m.timeSignatureChanges)
        out << t << " ";
    return out << "]}";
}

// In the framework's namespace so that the test framework's printer finds it.
namespace juce
{
// Prints an array as its elements between brackets, each followed by a space, using each element's
// own << above.
template <typename T>
std::ostream& operator<< (std::ostream& out, const Array<T>& items)
{
    out << "[";
    for (const auto& item : items)
        out << item << " ";
    return out << "]";
}
} // namespace juce
