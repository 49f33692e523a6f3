#pragma once

#include "score/createVocalRequest.h"
#include "service/MidiConverterApi.h"
#include "track/TempoEditor.h"
#include "track/TimeSignatureEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Turns a converted MIDI file, or the score restored from the score file, into the
// program's score: lyric words on the notes, tempo and meter at tick 0, the editors'
// maps refilled, and the complete request handed on with the score's end tick.
class MidiConverter : public juce::Component
    , public MidiConverterApi
{
public:
    MidiConverter (Settings& settings, TempoEditor& tempoEditor, TimeSignatureEditor& timeSignatureEditor);
    ~MidiConverter() override;

    // The end tick and the completed request.
    std::function<void (int, createVocalRequest)> onScoreReady;

    // A dropped score brings words of its own: the lyrics text that gives every note its
    // word, for the lyrics field. Called before onScoreReady, only when the text changes.
    std::function<void (const juce::String&)> onLyrics;

    // The lyrics as they were when the file was dropped.
    juce::String lyricsAtDrop;

    // Refuses a score the tempo map cannot use; otherwise keeps its reply and applies it.
    void onConverted (midiConverterResult& result, const juce::String& replyText) override;

    // Completes the score and hands it on. A score whose numbers the tempo map cannot
    // divide by is not applied: returns false and reports nothing.
    bool applyConvertedScore (const midiConverterResult& result, const juce::String& lyrics);

    // Empty when the score can be used, otherwise what is wrong with it.
    static juce::String problemWith (const midiConverterResult& result);

    // Where the score ends: the last sixteenth before the end of its last bar.
    static int endTickOf (const midiConverterResult& result);

    // The lyrics that give every note of the score its word: the sung character of each
    // note in start order, with a word gap ("＿") for each note without one before a later
    // word; `lyrics` as they are when the file has no words at all.
    static juce::String lyricsWithWordsOf (const midiConverterResult& result, const juce::String& lyrics);

private:
    TempoEditor& tempoEditor;
    TimeSignatureEditor& timeSignatureEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiConverter)
};
