/*
 * Drives the main view's save and open commands through the framework's own file dialog in a real
 * window, as a user would. The fixture shows the view on the desktop and points the song commands'
 * chooseFile hook at chooseWithDialog. The dialog() helper then polls the desktop for the dialog
 * box, and chooseInDialog types a name and clicks a button in it. The test saves a one-note song
 * through the dialog, checks the file's contents, starts another song and opens the first one
 * again.
 */
#include "app/MainView.h"
#include "document/SongFile.h"
#include "support/MainViewFixture.h"
#include "support/MessagePump.h"
#include "support/X11Session.h"

#include <gtest/gtest.h>

namespace
{
// The main view in a real window under the window manager, with the framework's own file
// dialog, driven as a user would: a name typed, the dialog's button pressed.
struct FileDialogTest : public MainViewFixture
{
    // The session member is declared before view, so it is constructed before this body opens the
    // window.
    FileDialogTest()
    {
        view = open();
        view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        view->setVisible (true);
        view->songCommands->chooseFile = [this] (bool saving, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> chosen) {
            view->songCommands->chooseWithDialog (saving, title, patterns, std::move (chosen));
        };
        pumpMessagesFor (200);
    }

    ~FileDialogTest() override { view = nullptr; }

    // A display problem fails here, before the test body runs, because SetUp runs after the
    // constructor.
    void SetUp() override { ASSERT_TRUE (session.problem().isEmpty()) << session.problem(); }

    // Searches depth-first and returns the component itself if it matches, else the first match
    // among its children in order, else nullptr.
    template <typename Type>
    static Type* find (juce::Component& in)
    {
        if (auto* found = dynamic_cast<Type*> (&in))
            return found;

        for (auto* child : in.getChildren())
            if (auto* found = find<Type> (*child))
                return found;

        return nullptr;
    }

    // The dialog's window once it is on the screen.
    juce::FileChooserDialogBox* dialog()
    {
        juce::FileChooserDialogBox* box = nullptr;
        // The wait's result is ignored: after 5000 ms with no dialog showing, the null box is what
        // tells the caller.
        pumpMessagesUntil ([&] {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && box == nullptr; ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing())
                    box = find<juce::FileChooserDialogBox> (*c);
            return box != nullptr;
        },
                           5000);
        return box;
    }

    // Types the file's name in the dialog's folder and presses its button.
    void chooseInDialog (const juce::File& file, const juce::String& button)
    {
        auto* box = dialog();
        ASSERT_NE (box, nullptr) << "no file dialog";
        auto* browser = find<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        // The browser's folder is set before the file name, so the name is taken as a file in that
        // folder.
        browser->setRoot (file.getParentDirectory());
        browser->setFileName (file.getFileName());
        pumpMessagesFor (200);

        juce::TextButton* press = nullptr;
        // A std::function lets the lambda call itself. If several buttons carry the text, the last
        // one found depth-first is pressed.
        std::function<void (juce::Component&)> look = [&] (juce::Component& c) {
            if (auto* b = dynamic_cast<juce::TextButton*> (&c); b != nullptr && b->getButtonText() == button)
                press = b;
            for (auto* child : c.getChildren())
                look (*child);
        };
        look (*box);

        ASSERT_NE (press, nullptr) << "no " << button << " button";
        press->triggerClick();
        pumpMessagesFor (300);
    }

    X11Session session;
    std::unique_ptr<MainView> view;
};
} // namespace

TEST_F (FileDialogTest, SaveAsAndOpenGoThroughTheFrameworksDialog)
{
    const auto folder = home.file ("songs");
    folder.createDirectory();
    view->newSong();
    // An id with no old note and a new note records one drawn note, pitch 64, from tick 0 to 480.
    std::vector<NoteChange> drawn { { view->document.newId(), std::nullopt, vocalNote { 0, 480, {}, 64 } } };
    view->midiRegion->notePanel->edits.recordStep (drawn);
    pumpMessagesFor (50);

    // The name field has the keyboard with the song's name selected: typing replaces it
    // and Return saves.
    view->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    auto* box = dialog();
    ASSERT_NE (box, nullptr);
    // The save is pointed at the test's folder, so the file can be found at
    // folder/by-dialog.voxlet.
    find<juce::FileBrowserComponent> (*box)->setRoot (folder);
    pumpMessagesUntil ([] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; }, 3000);
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr) << "the name field has not the keyboard";
    EXPECT_EQ (field->getText(), "Untitled.voxlet");
    EXPECT_EQ (field->getHighlightedText(), "Untitled.voxlet");
    // Typing over the selected name replaces it. Only "by-dialog" is typed, and the test expects
    // the .voxlet extension to be added.
    field->insertTextAtCaret ("by-dialog");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesFor (300);

    const auto saved = folder.getChildFile ("by-dialog.voxlet");
    // Writing may finish after the pump above, so the test waits for the file.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return saved.existsAsFile(); }, 3000));
    SongFile::Contents read;
    // An empty returned text is what the test takes as a good read.
    ASSERT_EQ (SongFile::read (saved.loadFileAsString(), read), "");
    ASSERT_EQ (read.score.instruments[0].notes.size(), 1);
    EXPECT_EQ (read.score.instruments[0].notes[0].pitch, 64);

    // Another song, then the first opened by the dialog.
    view->songCommands->newSong();
    pumpMessagesFor (50);
    ASSERT_TRUE (view->midiRegion->notePanel->noteBox.notes.empty());
    view->keyPressed (juce::KeyPress ('o', juce::ModifierKeys::ctrlModifier, 0));
    chooseInDialog (saved, "Open");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->midiRegion->notePanel->noteBox.notes.size() == 1; }, 3000));
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[0]->pitch, 64);
    EXPECT_TRUE (view->songCommands->title().endsWith ("by-dialog"));
}
