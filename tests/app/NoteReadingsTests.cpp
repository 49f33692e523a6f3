/*
 * Tests how each note's pronunciation reading is chosen, shown, sung, undone and kept. The fixture
 * has a fake service answer the readings request, draws two notes and types two characters over
 * them. It swaps the note menu and the pinyin prompt for hooks that answer at once from `pick` and
 * `typing`, then waits until the automatic readings are drawn. Each test changes a reading through
 * the menu, typed pinyin or a mark in the lyrics, or carries it through save/open or MIDI export
 * and drop. It then checks the stored reading, the drawn colour and the syllables posted to the
 * vocal endpoint.
 */
#include "support/MainViewFixture.h"
#include "support/MouseEvents.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include "document/SongFile.h"
#include "MidiScoreConverter.h"
#include "score/ScoreJson.h"
#include "score/VocalRequestReader.h"
#include "VocalRenderer.h"

namespace
{
// 銀行 on two notes; the fake service reads it as the words would be read alone.
struct NoteReadingsTest : public MainViewFixture
{
    NoteReadingsTest()
    {
        // The answer holds one automatic reading per character and a list of choices per
        // character; the second character's three choices become the menu items xíng, háng and
        // héng.
        service.answer ("POST", "/music/api/plugin/v1/readings", { 200, utf8 (R"({"readings": ["yin2", "xing2"], "choices": [["yin2"], ["xing2", "hang2", "heng2"]]})").toStdString() });
        answerGenerations();
        view = open();
        view->setSize (1000, 780);
        view->newSong();
        // The notes run 0–480 and 480–960 ticks at pitches 60 and 62, so each typed character
        // lands on its own note.
        panel().setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
        type (*view, utf8 ("銀行"));
        // Records every menu shown and chooses the item whose text equals `pick` before returning;
        // a name not in the menu gives id 0 from itemNamed.
        view->readings->showMenu = [this] (juce::PopupMenu menu, juce::Component*, std::function<void (int)> chosen) {
            menus.push_back (menu);
            chosen (itemNamed (menu, pick));
        };
        // Records which character the prompt was raised for and answers with `typing` straight
        // away, so no modal dialog blocks the test.
        view->readings->askPinyin = [this] (const juce::String& character, std::function<void (const juce::String&)> typed) {
            askedFor.add (character);
            typed (typing);
        };
        // Readings arrive from the service asynchronously, so messages are pumped for up to 3000
        // ms until note 1 shows its automatic reading before anything else is checked.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return panel().shownReading (note (1).id) == utf8 ("xíng"); }, 3000));
        EXPECT_EQ (panel().shownReading (note (0).id), utf8 ("yín"));
        EXPECT_EQ (readingColourUnder (1), NotePanel::automaticReadingColour);
    }

    NotePanel& panel() { return *view->midiRegion->notePanel; }
    MidiNote& note (size_t index) { return *panel().noteBox.notes.at (index); }

    // Iterates the menu's top-level items only and returns the id of the first exact text match,
    // or 0 when none matches.
    static int itemNamed (const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().itemID;
        return 0;
    }

    // The kind of reading drawn under a note: the colour most of its strokes have (light
    // grey for automatic, yellow for chosen; the rows and lines are darker), or 0 when
    // nothing is drawn there.
    juce::uint32 readingColourUnder (size_t index)
    {
        // Over the window's own background, as the user sees it.
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        // The note's bounds are relative to the note panel, so the panel's and the MIDI region's
        // positions are added to reach the snapshot's coordinates.
        const auto bounds = note (index).getBounds() + panel().getPosition() + view->midiRegion->getPosition();
        int grey = 0, yellow = 0;

        // The line at the note's start is left out.
        for (int y = bounds.getBottom(); y < bounds.getBottom() + 14; ++y)
            for (int x = bounds.getX() + 2; x < bounds.getX() + 46; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();
                // Grey means bright (red over 145) with the channels within 16 of each other, e.g.
                // (200, 200, 195); yellow means red over 150, green over 120 and blue under 110,
                // e.g. (230, 190, 60).
                grey += r > 145 && std::abs (r - g) < 16 && std::abs (g - b) < 16 ? 1 : 0;
                yellow += r > 150 && g > 120 && b < 110 ? 1 : 0;
            }

        // Under 3 matching pixels counts as nothing drawn; otherwise the larger count wins, and a
        // tie reads as automatic.
        return grey + yellow < 3 ? 0 : yellow > grey ? NotePanel::chosenReadingColour
                                                     : NotePanel::automaticReadingColour;
    }

    // Sends a right-button press and release 5 pixels inside the note, then pumps 20 ms so
    // whatever the click posts has run before the caller checks.
    void rightClick (size_t index)
    {
        const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        note (index).mouseDown (mouseEventOn (note (index), { 5.0f, 5.0f }, { 5.0f, 5.0f }, right));
        note (index).mouseUp (mouseEventOn (note (index), { 5.0f, 5.0f }, { 5.0f, 5.0f }, right));
        pumpMessagesFor (20);
    }

    // Looks the note up in the document by id; an empty reading is what the tests expect once the
    // note is read automatically again.
    juce::String readingOf (size_t index) { return view->document.notes().at (note (index).id).reading; }

    // The syllables the renderer sings the score the program sent last.
    juce::String sungSyllables()
    {
        // Only the last request to the vocal endpoint counts; with none the body is empty.
        const auto posted = service.requestsTo ("/music/api/plugin/v1/vocal");
        const auto body = posted.empty() ? std::string() : posted.back().body;

        createVocalRequest sent;
        juce::String error;
        // The posted JSON is parsed back into a request and the renderer names the syllables it
        // would sing, joined by spaces, e.g. "yin2 hang2".
        EXPECT_TRUE (VocalRequestReader::read (juce::JSON::parse (juce::String::fromUTF8 (body.data(), (int) body.size())), sent, error)) << error;
        const auto syllables = VocalRenderer::syllablesOf (sent);
        return juce::StringArray (syllables.data(), (int) syllables.size()).joinIntoString (" ");
    }

    std::unique_ptr<MainView> view;
    // Every menu the hook was shown, in order.
    std::vector<juce::PopupMenu> menus;
    // `pick` is the text of the menu item the hook chooses; `typing` is what the pinyin prompt
    // answers.
    juce::String pick, typing;
    // The characters the pinyin prompt was raised for.
    juce::StringArray askedFor;
};
} // namespace

TEST_F (NoteReadingsTest, AReadingPickedFromTheNotesMenuIsShownSungAndUndone)
{
    // The automatic reading, marked, is the one ticked; then the ways to change it.
    pick = utf8 ("háng");
    // The hook picks háng during this click, so the menu checked below is already answered.
    rightClick (1);
    ASSERT_EQ (menus.size(), 1u);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menus[0]); it.next();)
        if (! it.getItem().isSeparator)
            items.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));
    // Separators are dropped and ticked items end in "*": the current reading, the other choices,
    // the typed entry, Automatic (ticked while nothing is chosen), then the expression entry.
    EXPECT_EQ (items.joinIntoString ("|"), utf8 ("xíng*|háng|héng|Type pinyin…|Automatic*|Vibrato and Glides…"));

    // The choice is stored as numbered pinyin and shown with its tone mark.
    EXPECT_EQ (readingOf (1), "hang2");
    EXPECT_EQ (panel().shownReading (note (1).id), utf8 ("háng"));
    EXPECT_EQ (readingColourUnder (1), NotePanel::chosenReadingColour);
    EXPECT_EQ (readingColourUnder (0), NotePanel::automaticReadingColour);

    // Only note 1 has a chosen reading, so note 0 is still sung with its automatic one.
    generate (*view);
    EXPECT_EQ (sungSyllables(), "yin2 hang2");

    // One step: undone, the note is read automatically again.
    view->document.undo();
    pumpMessagesFor (20);
    EXPECT_EQ (readingOf (1), "");
    EXPECT_EQ (readingColourUnder (1), NotePanel::automaticReadingColour);

    // Redo brings háng back, so picking Automatic below has a chosen reading to clear.
    view->document.redo();
    pick = "Automatic";
    rightClick (1);
    EXPECT_EQ (readingOf (1), "");
}

// The note's menu opens its glides and vibrato: each change is one step on that note
// alone, and generate sends them.
TEST_F (NoteReadingsTest, ANotesGlidesAndVibratoAreSetFromItsMenu)
{
    pick = utf8 ("Vibrato and Glides…");
    rightClick (1);
    // The expression box is opened after the menu hook returns, so messages are pumped for up to
    // 2000 ms until it exists.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return view->noteExpression != nullptr; }, 2000));
    auto& box = *view->noteExpression;
    const auto id = note (1).id;
    // Returns a fresh copy of the stored note on each call, so every check sees the document after
    // the latest change.
    const auto kept = [&] { return view->document.notes().at (id); };

    // The voice's own to begin with.
    EXPECT_EQ (box.depth.getValue(), noteVibrato {}.depth);
    EXPECT_EQ (box.glideIn.getValue(), notePortamento {}.in);

    // A synchronous notification makes the listener run before the next check; changing only the
    // depth gives the note a vibrato but no glides.
    box.depth.setValue (70.0, juce::sendNotificationSync);
    ASSERT_TRUE (kept().vibrato.has_value());
    EXPECT_EQ (kept().vibrato->depth, 70.0);
    EXPECT_FALSE (kept().portamento.has_value()) << "the glides stay the voice's";

    // Only the glide in changes; the glide out takes the default of notePortamento.
    box.glideIn.setValue (200.0, juce::sendNotificationSync);
    ASSERT_TRUE (kept().portamento.has_value());
    EXPECT_EQ (kept().portamento->in, 200.0);
    EXPECT_EQ (kept().portamento->out, notePortamento {}.out);

    // Turning vibrato off keeps a vibrato with depth 0 rather than removing it, and disables the
    // depth slider; note 0 is untouched.
    box.noVibrato.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (kept().vibrato->depth, 0.0);
    EXPECT_FALSE (box.depth.isEnabled());
    EXPECT_FALSE (view->document.notes().at (note (0).id).vibrato.has_value());

    generate (*view);
    const auto posted = service.requestsTo ("/music/api/plugin/v1/vocal");
    ASSERT_FALSE (posted.empty());
    createVocalRequest sent;
    juce::String error;
    ASSERT_TRUE (VocalRequestReader::read (juce::String::fromUTF8 (posted.back().body.data(), (int) posted.back().body.size()), sent, error)) << error;
    // The second note of the first instrument is the one the box edited.
    const auto& second = sent.instruments[0].notes[1];
    ASSERT_TRUE (second.vibrato.has_value() && second.portamento.has_value());
    EXPECT_EQ (second.vibrato->depth, 0.0);
    EXPECT_EQ (second.portamento->in, 200.0);

    // One step each: back to the depth of 70, then to no glide of its own.
    view->document.undo();
    EXPECT_EQ (kept().vibrato->depth, 70.0);
    view->document.undo();
    EXPECT_FALSE (kept().portamento.has_value());

    // Given back to the voice.
    box.voiceOwn.triggerClick();
    pumpMessagesFor (20);
    EXPECT_FALSE (kept().vibrato.has_value());
    EXPECT_FALSE (kept().portamento.has_value());
}

TEST_F (NoteReadingsTest, TypedPinyinIsFixedOrRefusedNamingWhatWasTyped)
{
    pick = utf8 ("Type pinyin…");
    // Upper case is accepted and stored lower-cased, and only the character under the clicked note
    // is asked for.
    typing = "HANG2";
    rightClick (1);
    EXPECT_EQ (askedFor, juce::StringArray (utf8 ("行")));
    EXPECT_EQ (readingOf (1), "hang2");

    // A syllable that is not valid leaves note 0 automatic and shows one message quoting what was
    // typed.
    typing = "hangg";
    rightClick (0);
    EXPECT_EQ (readingOf (0), "");
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].message.contains (utf8 ("「hangg」不是國語的音節"))) << shown[0].message;
}

TEST_F (NoteReadingsTest, AReadingMarkedInTheLyricsIsShownSungAndUndoneWithTheTyping)
{
    // Typed after a pause: a step of its own.
    view->document.clock = [later = juce::Time::getMillisecondCounter() + 10000] { return later; };
    view->lyricsEditor.grabKeyboardFocus();
    view->lyricsEditor.moveCaretToEnd();
    // The numbered pinyin goes in parentheses right after the character it reads.
    view->lyricsEditor.insertTextAtCaret ("(hang2)");
    pumpMessagesFor (20);
    EXPECT_EQ (view->document.lyrics(), utf8 ("銀行(hang2)"));

    // The shown reading follows the lyrics asynchronously, hence the wait.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().shownReading (note (1).id) == utf8 ("háng"); }, 3000));
    EXPECT_EQ (readingColourUnder (1), NotePanel::chosenReadingColour);
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("銀行(hang2)"));

    // The mark is not sung as a word: two notes, two words, and the counts say so.
    EXPECT_EQ (note (1).word, utf8 ("行"));
    generate (*view);
    EXPECT_EQ (sungSyllables(), "yin2 hang2");

    // One undo removes the mark from the text, and the reading goes back to automatic.
    view->document.undo();
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("銀行"));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().shownReading (note (1).id) == utf8 ("xíng"); }, 3000));
    EXPECT_EQ (readingColourUnder (1), NotePanel::automaticReadingColour);
}

TEST_F (NoteReadingsTest, ASavedSongKeepsItsReadings)
{
    pick = utf8 ("háng");
    rightClick (1);
    // The fixture's save dialog answers with this file.
    fileToChoose = home.file ("bank.voxlet");
    view->songCommands->saveAs();
    pumpMessagesFor (20);

    SongFile::Contents saved;
    // SongFile::read returns an empty string when the file parses.
    ASSERT_EQ (SongFile::read (fileToChoose.loadFileAsString(), saved), "");
    EXPECT_EQ (saved.score.instruments[0].notes[1].reading, "hang2");

    view->songCommands->newSong();
    pumpMessagesFor (20);
    // Opening goes through the recent list, after a new song has cleared the notes.
    view->songCommands->openRecent (fileToChoose);
    pumpMessagesFor (50);
    ASSERT_EQ (panel().noteBox.notes.size(), 2u);
    EXPECT_EQ (readingOf (1), "hang2");
    EXPECT_EQ (readingColourUnder (1), NotePanel::chosenReadingColour);
}

TEST_F (NoteReadingsTest, AnExportedMidiFileDroppedAgainBringsItsReadingsBack)
{
    pick = utf8 ("háng");
    rightClick (1);
    // The export path ends up in exportedFile, which is read back below.
    view->songCommands->exportMidiToResultFolder();
    const juce::File exported (view->exportedFile);
    ASSERT_TRUE (exported.existsAsFile());

    // The service converts it as its own converter does.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (exported.loadFileAsData (bytes));
    midiConverterResult converted;
    // The file is converted locally and the result is given as the service's answer, so the drop
    // goes through the same conversion the service does.
    ASSERT_EQ (MidiScoreConverter::convert (bytes.getData(), bytes.getSize(), converted), MidiScoreConverter::Outcome::converted);
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, midiConverterResultToJsonText (converted).toStdString() });

    view->songCommands->newSong();
    pumpMessagesFor (20);
    ASSERT_TRUE (panel().noteBox.notes.empty());
    view->midiRegion->filesDropped ({ exported.getFullPathName() }, 10, 10);
    // The drop is handled asynchronously; the wait is over when the view is loaded and both notes
    // exist.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return view->state.get() == StateController::loaded && panel().noteBox.notes.size() == 2; }, 5000));

    // Only note 1 had a chosen reading, and the lyrics come back without a mark in them.
    EXPECT_EQ (readingOf (1), "hang2");
    EXPECT_EQ (readingOf (0), "");
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("銀行"));
    EXPECT_EQ (readingColourUnder (1), NotePanel::chosenReadingColour);
}
