/*
 * Hosts the note components and routes mouse, key and document events to them. Notes are reusable
 * MidiNote components taken from a pool; noteBox.notes lists the ones in use, and placeNote,
 * setNotes and applyChanges acquire, place and release them. In draw mode, mouse events go to the
 * NoteDrawing; in select mode, they drive the rubber band, whose move callbacks preview by moving
 * bounds and commit the move as one recordStep. Document notifications reach applyChanges through
 * notesChanged. While busy, every note is locked under the blocker, and the selection is saved
 * until the lock ends.
 */
#include "NotePanel.h"

#include "Keyboard.h"
#include "score/Diagnostics.h"
#include "score/Pinyin.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

NotePanel::NotePanel (RollView& v, SongDocument& document)
    : BasePanel (v)
    , noteBox (document)
    , edits (*this, document)
    , factory (noteBox, v)
{
    // The destructor undoes all three registrations and the key listener added below.
    document.addListener (*this);
    keyboard.addChangeListener (this);
    noteBox.addChangeListener (this);
    noteBox.onMenu = [this] (int id) {
        if (onNoteMenu)
            onNoteMenu (id);
    };
    noteBox.onWordEdit = [this] (int id) { wordEditor.open (id); };
    addChildComponent (wordEditor);
    noteBox.onEdited = [this] (std::vector<NoteChange> changes) {
        edits.recordStep (std::move (changes));
    };

    pool = std::make_unique<NotePool> (factory, initialNotes, growthStep);
    pool->fill (initialNotes);
    pool->setCapacity (noteCapacity);

    selectedArea = std::make_unique<SelectedArea> (v);
    // A press on the band reselects only in select mode.
    selectedArea->onPress = [this] {
        if (view.mode == RollView::selectMode)
            selectInsideArea();
    };
    selectedArea->onMove = [this] (int ticks, int pitches) { moveSelected (ticks, pitches, false); };
    selectedArea->onRelease = [this] (int ticks, int pitches) { moveSelected (ticks, pitches, true); };
    // The band asks for its offsets to be narrowed so the dragged notes stay within ticks and
    // pitches the document allows.
    selectedArea->limitMove = [this] (int ticks, int pitches) { return limitMove (ticks, pitches); };
    addAndMakeVisible (*selectedArea);

    // The panel listens to its own keys, so keyPressed receives them together with the busy check.
    setWantsKeyboardFocus (true);
    addKeyListener (this);
}

NotePanel::~NotePanel()
{
    removeKeyListener (this);
    keyboard.removeChangeListener (this);
    noteBox.removeChangeListener (this);
    edits.document.removeListener (*this);

    // The notes are children; they go before the panel does.
    removeAllChildren();
}

std::vector<std::shared_ptr<MidiNote>> NotePanel::selectedNotes() const
{
    std::vector<std::shared_ptr<MidiNote>> chosen;

    for (const auto& note : noteBox.notes)
        if (note->state == MidiNote::selected)
            chosen.push_back (note);

    return chosen;
}

std::vector<int> NotePanel::selectedIds() const
{
    std::vector<int> ids;

    for (const auto& note : selectedNotes())
        ids.push_back (note->id);

    return ids;
}

std::pair<int, int> NotePanel::limitMove (int tickOffset, int pitchOffset) const
{
    return edits.operations.limitMove (selectedIds(), tickOffset, pitchOffset);
}

void NotePanel::moveSelected (int tickOffset, int pitchOffset, bool apply)
{
    if (! apply)
        Diagnostics::write ("selectedArea => offsetTick:" + juce::String (tickOffset) + ", offsetPitch:" + juce::String (pitchOffset));

    // A move to another row is heard as it happens.
    if (const auto moved = selectedNotes(); ! apply && pitchOffset != heardOffset && ! moved.empty())
        noteBox.pitchTouched (moved.front()->pitch + pitchOffset);

    // A release resets it, so the next drag sounds its first row change.
    heardOffset = apply ? 0 : pitchOffset;

    if (apply)
    {
        // The whole rubber-band move is one step.
        std::vector<NoteChange> changes;

        // The after records hold only start, end and pitch; record fills in the rest from the
        // document.
        for (const auto& note : selectedNotes())
            changes.push_back ({ note->id, note->toRecord(), vocalNote { note->start + tickOffset, note->end + tickOffset, {}, note->pitch + pitchOffset } });

        edits.recordStep (std::move (changes));
        return;
    }

    // The preview moves bounds only and leaves start, end and pitch untouched, so every offset is
    // measured from where the notes were before the drag.
    for (auto& note : selectedNotes())
        note->setBounds (note->boundsFor (note->start + tickOffset, note->end + tickOffset, note->pitch + pitchOffset));
}

void NotePanel::mouseDown (const juce::MouseEvent& e)
{
    if (view.mode == RollView::drawMode)
    {
        drawing.press (e);
        return;
    }

    if (view.mode != RollView::selectMode)
        return;

    selectedArea->startTick = selectedArea->endTick = tickAtX (e.position.x);
    selectedArea->firstPitch = selectedArea->secondPitch = YtoPitch (keyboard, e.position.y - 2.4f);
    selectInsideArea();
}

void NotePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (view.mode == RollView::drawMode)
    {
        drawing.drag (e);
        return;
    }

    if (view.mode != RollView::selectMode)
        return;

    const auto division = view.division();
    // Both ends snap to grid cells. For example, a press in cell 960..1440 dragged back into
    // 480..960 gives current.end 960 < 1440, so the band spans 480..1440 and covers both cells.
    const auto press = gridCell (tickAtX (e.mouseDownPosition.x), division);
    const auto current = gridCell (tickAtX (e.position.x), division);

    if (current.end < press.end)
    {
        selectedArea->startTick = current.start;
        selectedArea->endTick = press.end;
    }
    else
    {
        selectedArea->startTick = press.start;
        selectedArea->endTick = current.end;
    }

    // Only the second pitch follows the pointer; firstPitch keeps the row that was pressed.
    selectedArea->secondPitch = YtoPitch (keyboard, e.position.y);
    selectInsideArea();
}

void NotePanel::mouseUp (const juce::MouseEvent& e)
{
    if (view.mode == RollView::drawMode)
    {
        drawing.release (e);
    }
    else if ((int) e.position.getDistanceFrom (e.mouseDownPosition) == 0 && onClickAt)
    {
        // A release less than one pixel from its press, once the distance is truncated, counts as
        // a click; in draw mode it never reaches onClickAt.
        onClickAt ((double) e.position.x);
    }

    Diagnostics::write ("mouse up");
}

bool NotePanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    Diagnostics::write ("key press: " + key.getTextDescription());

    // Notes are not edited while a vocal is made from them.
    if (noteBox.busy)
        return false;

    return edits.keyPressed (key);
}

void NotePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &keyboard)
    {
        updateLayout();
    }
    else if (source == &noteBox)
    {
        repaint();

        if (onNotesChanged)
            onNotesChanged();
    }
}

void NotePanel::resized()
{
    // The blocker covers the whole panel whenever it is shown.
    blocker.setBounds (getLocalBounds());

    for (auto& note : noteBox.notes)
    {
        const auto row = rowOfPitch (keyboard, note->pitch);
        const auto left = xAtTick (note->start);
        note->setBounds (juce::roundToInt (left), juce::roundToInt (row.getStart()), juce::roundToInt (xAtTick (note->end) - left), juce::roundToInt (row.getLength()));
    }
}

void NotePanel::updateLayout()
{
    for (auto& note : noteBox.notes)
        note->reposition();

    selectedArea->placeFromRange();
}

void NotePanel::setNotes (const juce::Array<vocalNote>& records, const std::vector<int>& givenIds)
{
    const auto ids = edits.document.replaceNotes (records, givenIds);

    // Every old component is hidden and released before the new notes are placed, so the pool can
    // hand the same components back.
    for (auto& note : noteBox.notes)
    {
        note->setVisible (false);
        pool->release (note);
    }

    noteBox.notes.clear();

    // ids[i] belongs to records[i], as replaceNotes returned them.
    for (int i = 0; i < records.size(); ++i)
        placeNote (records[i].start, records[i].end, records[i].pitch, records[i].word, ids[(size_t) i]);

    // A whole score is stacked as the pool holds it (raising each note in turn costs the
    // square of their number); only the blocker must stay above them.
    if (blocker.getParentComponent() == this)
        blocker.toFront (false);

    noteBox.update();
}

void NotePanel::createNote (int start, int end, int pitch, const juce::String& word, int id)
{
    auto& note = placeNote (start, end, pitch, word, id);

    // A note from the pool is a child already and would keep its old place in the stack.
    note.toFront (false);

    if (blocker.getParentComponent() == this)
        blocker.toFront (false);
}

MidiNote& NotePanel::placeNote (int start, int end, int pitch, const juce::String& word, int id)
{
    auto note = pool->acquire();
    // Id 0 means the note is new: the document places it and returns its id.
    note->id = id != 0 ? id : edits.document.place ({ start, end, {}, pitch });
    note->start = start;
    note->end = end;
    // A saved score may hold pitches the keyboard has no row for.
    note->pitch = juce::jlimit (0, 127, pitch);
    note->word = word;
    // Notes made during a render arrive locked like the rest.
    note->state = noteBox.busy ? MidiNote::locked : MidiNote::normal;
    note->pixelsPerTick = pixelsPerTick;
    noteBox.notes.push_back (note);
    // pixelsPerTick is set first, because reposition places the note from it.
    note->reposition();
    addAndMakeVisible (*note);
    return *note;
}

void NotePanel::selectInsideArea()
{
    if (view.mode != RollView::selectMode)
        return;

    selectedArea->placeFromRange();
    noteBox.selectInRange (juce::jmin (selectedArea->startTick, selectedArea->endTick),
                           juce::jmax (selectedArea->startTick, selectedArea->endTick),
                           juce::jmin (selectedArea->firstPitch, selectedArea->secondPitch),
                           juce::jmax (selectedArea->firstPitch, selectedArea->secondPitch));
}

void NotePanel::applyChanges (const std::vector<NoteChange>& changes, bool forward)
{
    std::unordered_map<int, std::shared_ptr<MidiNote>> byId;
    // The map holds the notes present before the changes, so a later lookup can tell an existing
    // note from one that must be made.
    byId.reserve (noteBox.notes.size());

    for (const auto& note : noteBox.notes)
        byId.emplace (note->id, note);

    // Removals and moves first: a note made next may take a removed one's component.
    std::unordered_set<int> removed;

    for (const auto& change : changes)
    {
        const auto& target = forward ? change.after : change.before;
        const auto found = byId.find (change.id);

        if (found == byId.end())
            continue;

        auto& note = *found->second;

        if (! target.has_value())
        {
            note.setVisible (false);
            // The state is reset so a reused component is not handed out again still selected.
            note.state = MidiNote::normal;
            pool->release (found->second);
            removed.insert (change.id);
        }
        else
        {
            note.start = target->start;
            note.end = target->end;
            note.pitch = juce::jlimit (0, 127, target->pitch);
            note.reposition();
        }
    }

    if (! removed.empty())
        noteBox.notes.erase (std::remove_if (noteBox.notes.begin(), noteBox.notes.end(), [&] (const auto& note) { return removed.count (note->id) > 0; }), noteBox.notes.end());

    // Example: a change with no before and an after, applied forward, names an id the map does not
    // hold, so the note is made. Undone, its target is the empty before and it is removed.
    for (const auto& change : changes)
        if (const auto& target = forward ? change.after : change.before; target.has_value() && byId.count (change.id) == 0)
            createNote (target->start, target->end, target->pitch, {}, change.id);

    noteBox.update();
}

void NotePanel::selectOnly (const std::vector<int>& ids)
{
    const std::unordered_set<int> chosen (ids.begin(), ids.end());
    // With no chosen note, first stays above last and the band is left where it was.
    int first = std::numeric_limits<int>::max(), last = 0, low = 127, high = 0;

    for (const auto& note : noteBox.notes)
    {
        const auto inside = chosen.count (note->id) > 0;
        note->state = inside ? MidiNote::selected : MidiNote::normal;
        note->repaint();

        if (inside)
        {
            first = juce::jmin (first, note->start);
            last = juce::jmax (last, note->end);
            low = juce::jmin (low, note->pitch);
            high = juce::jmax (high, note->pitch);
        }
    }

    if (first <= last)
    {
        selectedArea->startTick = first;
        selectedArea->endTick = last;
        selectedArea->firstPitch = low;
        selectedArea->secondPitch = high;
        selectedArea->placeFromRange();
    }

    repaint();
}

void NotePanel::moveArea (int tickOffset, int pitchOffset)
{
    selectedArea->startTick += tickOffset;
    selectedArea->endTick += tickOffset;
    // Pitches are clamped to 0..127; ticks are shifted without a limit.
    selectedArea->firstPitch = juce::jlimit (0, 127, selectedArea->firstPitch + pitchOffset);
    selectedArea->secondPitch = juce::jlimit (0, 127, selectedArea->secondPitch + pitchOffset);
    selectedArea->placeFromRange();
}

int NotePanel::gridStepAt (int tick) const
{
    const auto* meter = timeSignatureInForce (tick);

    // Without a time signature in force, a beat of at least one tick is used.
    if (meter == nullptr)
        return juce::jmax (1, score.ticksPerBeat);

    const auto step = view.division() > 0 ? gridStep (*meter, view.division()) : 0;
    // A division of 0, or a grid step of 0, falls back to one beat; jmax keeps the result at 1 or
    // more so callers never step by 0.
    return juce::jmax (1, step > 0 ? step : beatTicks (*meter));
}

void NotePanel::setBusy (bool busy)
{
    // A render that ends while nothing was locked (a live render) leaves the selection.
    if (busy == noteBox.busy)
        return;

    if (busy)
        selectedBeforeBusy = selectedIds();

    noteBox.busy = busy;

    if (busy)
    {
        addAndMakeVisible (blocker);
        blocker.setBounds (getLocalBounds());
        blocker.toFront (false);
    }
    else
    {
        blocker.setVisible (false);
        // Taken off the children, so the blocker checks in setNotes and createNote skip it.
        removeChildComponent (&blocker);
    }

    for (auto& note : noteBox.notes)
        note->state = busy ? MidiNote::locked : MidiNote::normal;

    if (! busy)
        selectOnly (std::exchange (selectedBeforeBusy, {}));

    repaint();
}

void NotePanel::setAutomaticReadings (std::map<int, juce::String> readings)
{
    readingLabels.setAutomatic (std::move (readings));
    repaint();
}

void NotePanel::setMarkedReadings (std::map<int, juce::String> readings)
{
    readingLabels.setMarked (std::move (readings));
    repaint();
}

void NotePanel::paint (juce::Graphics& g)
{
    // Drawn under the notes: a note on the row below covers a reading rather than the
    // other way round.

    drawing.paint (g);
    // The drawn note is painted before the readings.
    readingLabels.paint (g, noteBox.notes);
}
