/*
 * Turns a score's notes into phrases and describes each phrase as text. split first trims
 * overlapping notes into a single line. It then merges held syllables into the note they continue,
 * as pitch turns. Finally it starts a new phrase wherever the silence reaches a breath. key writes
 * out every value that shapes the phrase, with times in samples from the phrase's origin.
 */
#include "PhrasePlan.h"

std::vector<PhrasePlan> PhrasePlan::split (std::vector<Note> notes)
{
    // One voice sings one note at a time: a note ends where the next begins, and a note
    // that begins with the next one is not sung.
    std::vector<Note> line;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        auto note = notes[i];

        if (i + 1 < notes.size())
            note.end = std::min (note.end, notes[i + 1].start);

        // A note starting with the next one is clipped to zero length and skipped here.
        if (note.end <= note.start)
            continue;

        // A held syllable sings on without a new consonant: one note that turns to the
        // next pitch where it begins.
        if (note.continues && ! line.empty() && note.start - line.back().end < breathSeconds)
        {
            line.back().turns.push_back ({ note.start, note.pitch });
            line.back().end = note.end;
            continue;
        }

        line.push_back (note);
    }

    std::vector<PhrasePlan> phrases;
    double previousEnd = 0.0;

    for (const auto& note : line)
    {
        if (phrases.empty() || note.start - phrases.back().notes.back().end >= breathSeconds)
        {
            PhrasePlan phrase;
            // The lead is the gap back to the previous note's end (or to 0), capped at
            // longestLead. A note at 5.0 after an end at 4.9 gets 0.1; after an end at 2.0 it gets
            // 0.3, so origin is 4.7.
            phrase.lead = std::clamp (note.start - previousEnd, 0.0, longestLead);
            phrase.origin = note.start - phrase.lead;
            phrases.push_back (phrase);
        }

        phrases.back().notes.push_back (note);
        previousEnd = note.end;
    }

    return phrases;
}

juce::String PhrasePlan::key (const juce::String& voice, PitchCurve::Expression expression, double rate, const ExpressionLanes& lanes) const
{
    juce::String text;
    // This term is the lead in samples, so phrases that differ only in lead get different keys.
    text << "phrase 3|" << voice << "|" << (expression.vibrato ? "v" : "-") << (expression.glide ? "g" : "-") << "|" << sampleAt (origin + lead, rate);

    for (const auto& note : notes)
    {
        // Floats are written at fixed decimals, so differences below those places give the same
        // text.
        text << "|" << note.syllable << "," << note.pitch << "," << sampleAt (note.start, rate) << "," << sampleAt (note.end, rate) << ","
             << juce::String (note.gain, 4) << "," << juce::String (note.beat, 4) << "," << juce::String (note.breathiness, 3) << ","
             << juce::String (note.tension, 3) << "," << juce::String (note.gender, 3);

        for (const auto& turn : note.turns)
            text << "," << sampleAt (turn.start, rate) << ">" << turn.pitch;

        if (note.vibrato.has_value())
            text << ",v" << juce::String (note.vibrato->depth, 2) << "/" << juce::String (note.vibrato->rate, 3) << "/" << juce::String (note.vibrato->start, 4);

        if (note.portamento.has_value())
            text << ",p" << juce::String (note.portamento->in, 2) << "/" << juce::String (note.portamento->out, 2);
    }

    // Curves enter the key only when some are set, and only over this phrase's span.
    if (! lanes.isEmpty())
        text << "|curves" << lanes.describe (origin, end(), rate);

    return text;
}
