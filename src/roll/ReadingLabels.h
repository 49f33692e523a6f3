#pragma once

#include "document/SongDocument.h"
#include "MidiNote.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

// What each note sings, as the roll shows it small under the note: the reading chosen for
// it (its own, or the lyrics' mark) or the one the service read.
class ReadingLabels
{
public:
    // A reading chosen for its note, and one read by the service: light on the dark rows,
    // the chosen ones yellow and bold.
    static constexpr juce::uint32 chosenColour = 0xffffd23f;
    static constexpr juce::uint32 automaticColour = 0xffcfcfcf;

    explicit ReadingLabels (const SongDocument& document);

    // The readings the service gave the notes that have no chosen one, with tone marks;
    // by id.
    void setAutomatic (std::map<int, juce::String> readings) { automatic = std::move (readings); }

    // The readings the lyrics mark (numbered), by id.
    void setMarked (std::map<int, juce::String> readings) { marked = std::move (readings); }

    // The reading a note is sung on by choice, its own or the lyrics' mark; empty when it
    // is read automatically.
    juce::String chosen (int id) const;

    // The reading shown under a note, with its tone mark; empty when none is.
    juce::String shown (int id) const;

    // Each visible note's reading under it.
    void paint (juce::Graphics& g, const std::vector<std::shared_ptr<MidiNote>>& notes) const;

private:
    const SongDocument& document;
    std::map<int, juce::String> automatic, marked;
};
