#pragma once

#include "BasePanel.h"
#include "Blocker.h"
#include "document/SongDocument.h"
#include "MidiNoteFactory.h"
#include "NoteBox.h"
#include "NoteDrawing.h"
#include "NoteEdits.h"
#include "NotePool.h"
#include "NoteWordEditor.h"
#include "ReadingLabels.h"
#include "SelectedArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

// The transparent surface the notes live on. In draw mode a click makes a note; in select
// mode a drag draws a rubber band and a plain click places the play head. The editing keys
// (delete, select all, clipboard, nudges, undo and redo) act on the notes here. Every edit
// is an undo step; every change of the notes is reported upward.
class NotePanel : public BasePanel
    , public SongDocument::Listener
    , public juce::ChangeListener
    , public juce::KeyListener
{
public:
    static constexpr int initialNotes = 260;
    static constexpr int noteCapacity = 1000;
    static constexpr int growthStep = 10;

    static constexpr juce::uint32 chosenReadingColour = ReadingLabels::chosenColour;
    static constexpr juce::uint32 automaticReadingColour = ReadingLabels::automaticColour;

    NotePanel (RollView& view, SongDocument& document);
    ~NotePanel() override;

    std::function<void()> onNotesChanged;
    std::function<void (double)> onClickAt;

    // Drawing with no score to draw on: true when the owner made one.
    std::function<bool()> onEmptyScore;

    // Where the play head is, for pasting.
    std::function<int()> playheadTick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    // Each note's reading, small under it.
    void paint (juce::Graphics& g) override;

    // The readings the service gave the notes that have no chosen one, shown with tone
    // marks; by id.
    void setAutomaticReadings (std::map<int, juce::String> automatic);

    // The readings the lyrics mark for notes without a chosen one (numbered), by id:
    // shown as chosen ones are.
    void setMarkedReadings (std::map<int, juce::String> marked);

    // The reading shown under a note, with its tone mark; empty when none is.
    juce::String shownReading (int id) const { return readingLabels.shown (id); }

    // The reading a note is sung on by choice, its own or the lyrics' mark; empty when
    // it is read automatically.
    juce::String chosenReading (int id) const { return readingLabels.chosen (id); }

    // A note's menu is wanted (a right-click on it).
    std::function<void (int)> onNoteMenu;

    // While a vocal is generated the notes are locked under a blocker that takes the
    // mouse and the keys; unlocked, the notes selected before are selected again. Asked
    // for the state the panel is in already, nothing changes.
    void setBusy (bool busy);

    // Places every note and the selection again (after scrolling, zooming, keyboard moves).
    void updateLayout();

    // Replaces every note, with these ids when given; the words come from the lyrics again.
    void setNotes (const juce::Array<vocalNote>& records, const std::vector<int>& ids = {});

    // A note from the pool, shown; `id` 0 places a new note in the document outside its
    // history.
    void createNote (int start, int end, int pitch, const juce::String& word, int id = 0);

    // Puts the named notes as the changes say (their after side when `forward`): made,
    // moved or removed. The words follow and the change is reported.
    void applyChanges (const std::vector<NoteChange>& changes, bool forward);

    void notesChanged (const std::vector<NoteChange>& changes, bool forward) override { applyChanges (changes, forward); }

    // The words follow the lyrics.
    void lyricsChanged() override { noteBox.update(); }

    std::vector<std::shared_ptr<MidiNote>> selectedNotes() const;
    std::vector<int> selectedIds() const;

    // Selects exactly the notes with these ids, with the rubber band around them.
    void selectOnly (const std::vector<int>& ids);

    // The rubber band moves with the notes it holds.
    void moveArea (int tickOffset, int pitchOffset);

    // Move offsets narrowed so every selected note stays at pitches 0..127 and ticks of 0
    // or more, keeping their relative places.
    std::pair<int, int> limitMove (int tickOffset, int pitchOffset) const;

    // One grid step at a tick, or one beat with the grid off.
    int gridStepAt (int tick) const;

    // Select mode only: selects exactly the notes inside the selection rectangle.
    void selectInsideArea();

    Blocker blocker;
    NoteBox noteBox;
    std::unique_ptr<SelectedArea> selectedArea;
    NoteEdits edits;
    NoteWordEditor wordEditor { *this };

    const NotePool& getPool() const { return *pool; }

private:
    // The notes selected when the panel was locked.
    std::vector<int> selectedBeforeBusy;

    // The rows a rubber-band move has been heard at, so each new row sounds once.
    int heardOffset = 0;
    // A note from the pool, shown where it belongs, wherever it lies in the stack.
    MidiNote& placeNote (int start, int end, int pitch, const juce::String& word, int id);
    void moveSelected (int tickOffset, int pitchOffset, bool apply);

    NoteDrawing drawing { *this };

    MidiNoteFactory factory;
    std::unique_ptr<NotePool> pool;
    ReadingLabels readingLabels { edits.document };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotePanel)
};
