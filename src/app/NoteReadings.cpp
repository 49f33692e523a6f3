/*
 * Keeps what each note sings on in step with the song. Document changes restart a short one-shot
 * timer. When it fires, refresh() gathers the words the renderer would get and asks the readings
 * service about them. Each answer replaces the per-id maps of automatic readings and alternatives,
 * and the readings are shown on the panel with tone marks. A note's menu is built from those maps,
 * and every pick, typed syllable or return to automatic ends in setReading(), which records one
 * undo step.
 */
#include "NoteReadings.h"

#include "FieldFocus.h"
#include "score/Pinyin.h"

NoteReadings::NoteReadings (SongDocument& d, NotePanel& p, Settings& settings)
    : document (d)
    , panel (p)
    , api (settings)
{
    // The menu is asynchronous: `chosen` runs later with the item id, or 0 when the menu is
    // dismissed.
    showMenu = [] (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> chosen) {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target), std::move (chosen));
    };

    askPinyin = [] (const juce::String& character, std::function<void (const juce::String&)> typed) {
        auto* window = new juce::AlertWindow (juce::String (juce::CharPointer_UTF8 ("讀音")),
                                              juce::String (juce::CharPointer_UTF8 ("輸入「")) + character + juce::String (juce::CharPointer_UTF8 ("」的拼音，例如 hang2 或 háng")),
                                              juce::MessageBoxIconType::NoIcon);
        window->addTextEditor ("pinyin", {});
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The last argument has the window deleted once dismissed. The callback reads the text
        // field before that happens, and a cancel (result 0) calls nothing.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([window, typed = std::move (typed)] (int result) {
                                     if (result == 1)
                                         typed (window->getTextEditorContents ("pinyin"));
                                 }),
                                 true);

        if (auto* field = window->getTextEditor ("pinyin"))
            FieldFocus::give (*field, false);
    };

    // An answer replaces all earlier readings instead of merging. Ids and readings are paired by
    // position, and the loop stops at the shorter list: with 3 ids and 2 readings, the third note
    // gets no reading.
    api.onAnswer = [this] (const std::vector<int>& ids, const ReadingsApi::Answer& answer) {
        automatic.clear();
        choices.clear();
        std::map<int, juce::String> shown;

        for (size_t i = 0; i < ids.size() && (int) i < answer.readings.size(); ++i)
        {
            automatic[ids[i]] = answer.readings[(int) i];
            choices[ids[i]] = answer.choices[i];
            shown[ids[i]] = Pinyin::withToneMark (answer.readings[(int) i]);
        }

        panel.setAutomaticReadings (std::move (shown));
    };

    panel.onNoteMenu = [this] (int id) { openMenu (id); };
    document.addListener (*this);
}

NoteReadings::~NoteReadings()
{
    stopTimer();
    document.removeListener (*this);
}

void NoteReadings::timerCallback()
{
    // Stopping first makes the timer fire once per quiet spell. Each change in between restarts
    // it, pushing the request back by another quietMs.
    stopTimer();
    refresh();
}

void NoteReadings::refresh()
{
    // The words the renderer gets: the notes that have one, in the song's order.
    const auto ids = document.idsInOrder();
    // This list and `ids` are indexed together, so the i-th word belongs to the i-th id in the
    // song's order.
    const auto notes = document.notesWithWords (true);
    juce::StringArray words;
    std::vector<int> sungIds;
    std::map<int, juce::String> marked;

    for (int i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes.getReference (i);
        const auto id = ids[(size_t) i];

        // A reading carried in the word list but not stored on the note itself is passed to the
        // panel as marked.
        if (note.reading.isNotEmpty() && document.notes().at (id).reading.isEmpty())
            marked[id] = note.reading;

        // Only notes with a word are sent. `sungIds` stays aligned with `words`, so the answer can
        // be mapped back to note ids.
        if (note.word.isNotEmpty())
        {
            sungIds.push_back (id);
            words.add (note.word);
        }
    }

    panel.setMarkedReadings (std::move (marked));

    // Nothing to read needs no question: nothing is shown.
    if (words.isEmpty())
    {
        // With no words, the service request and every shown reading are cleared, so nothing stale
        // stays under the notes.
        api.forget();
        automatic.clear();
        choices.clear();
        panel.setAutomaticReadings ({});
        return;
    }

    api.ask (words, sungIds);
}

juce::String NoteReadings::wordOf (int id) const
{
    const auto ids = document.idsInOrder();
    const auto at = std::find (ids.begin(), ids.end(), id);
    const auto notes = document.notesWithWords (true);
    // An id not in the song gives an empty word.
    return at != ids.end() ? notes[(int) (at - ids.begin())].word : juce::String();
}

juce::PopupMenu NoteReadings::menuFor (int id) const
{
    juce::PopupMenu menu;
    const auto record = document.notes().find (id);

    if (record == document.notes().end())
        return menu;

    const auto& chosen = record->second.reading;
    const auto found = choices.find (id);
    // The ticked entry is the note's fixed reading when it has one, else the automatic one; with
    // neither, nothing is ticked.
    const auto sung = chosen.isNotEmpty() ? chosen : (automatic.count (id) > 0 ? automatic.at (id) : juce::String());

    if (found != choices.end())
    {
        for (int i = 0; i < found->second.size(); ++i)
            menu.addItem (firstChoiceItem + i, Pinyin::withToneMark (found->second[i]), true, found->second[i] == sung);

        menu.addSeparator();
    }

    menu.addItem (typeItem, juce::String (juce::CharPointer_UTF8 ("Type pinyin…")));
    menu.addItem (automaticItem, "Automatic", true, chosen.isEmpty());
    menu.addSeparator();
    menu.addItem (expressionItem, juce::String (juce::CharPointer_UTF8 ("Vibrato and Glides…")));
    return menu;
}

void NoteReadings::openMenu (int id)
{
    juce::Component* target = nullptr;

    // When no note on the panel has this id, `target` stays null and the menu is shown without
    // one.
    for (const auto& note : panel.noteBox.notes)
        if (note->id == id)
            target = note.get();

    // The note may be deleted while the menu is open. The SafePointer then hands onExpression a
    // null target instead of a dangling one.
    showMenu (menuFor (id), target, [this, id, target = juce::Component::SafePointer<juce::Component> (target)] (int item) {
        if (item == expressionItem)
        {
            if (onExpression)
                onExpression (id, target.getComponent());

            return;
        }

        choose (id, item);
    });
}

void NoteReadings::choose (int id, int item)
{
    // Automatic is stored as an empty reading.
    if (item == automaticItem)
        return setReading (id, {});

    if (item == typeItem)
    {
        // The prompt is asynchronous; the reading is set only when typed() is called back.
        askPinyin (wordOf (id), [this, id] (const juce::String& pinyin) { typed (id, pinyin); });
        return;
    }

    // The item is checked against the alternatives held now, since an answer may have replaced
    // them while the menu was open. A dismissed menu (0) matches nothing and changes nothing.
    if (const auto found = choices.find (id); found != choices.end() && item >= firstChoiceItem && item - firstChoiceItem < found->second.size())
        setReading (id, found->second[item - firstChoiceItem]);
}

void NoteReadings::typed (int id, const juce::String& pinyin)
{
    // Nothing typed: nothing chosen, and nothing to refuse.
    if (pinyin.trim().isEmpty())
        return;

    // An empty result means the text is not a syllable. Either spelling is turned into the
    // numbered form that setReading() stores.
    if (const auto numbered = Pinyin::toNumbered (pinyin); numbered.isNotEmpty())
        return setReading (id, numbered);

    // The message quotes at most 24 characters of the trimmed input.
    if (onRefused)
        onRefused (juce::String (juce::CharPointer_UTF8 ("「")) + pinyin.trim().substring (0, 24) + juce::String (juce::CharPointer_UTF8 ("」不是國語的音節，請用拼音輸入，例如 hang2 或 háng")));
}

void NoteReadings::setReading (int id, const juce::String& reading)
{
    const auto record = document.notes().find (id);

    // An unknown id, or the same reading again, makes no undo step.
    if (record == document.notes().end() || record->second.reading == reading)
        return;

    auto after = record->second;
    after.reading = reading;
    // The step is begun before the edit, so this edit stands alone in the undo history.
    document.beginStep();
    document.edit ({ { id, record->second, after } });
}
