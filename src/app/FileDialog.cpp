/*
 * Opens the framework's non-native file chooser and passes only a chosen file to the caller. It
 * then finds the chooser's name field on screen and hands it the keyboard through `FieldFocus`.
 * The chooser is stored in `chooser`, which keeps the asynchronous dialog alive after `choose`
 * returns; a later call replaces it.
 */
#include "FileDialog.h"

#include "FieldFocus.h"

void FileDialog::choose (bool saving, const juce::String& title, const juce::File& start, const juce::String& patterns, std::function<void (const juce::File&)> chosen)
{
    // The last argument turns off the system's native dialog box, so the framework's own dialog
    // and its text field are used.
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns, false);
    // Saving adds an overwrite warning. Both modes select files only.
    const auto flags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [chosen] (const juce::FileChooser& shown) {
        // A dismissed dialog yields a default `File`, so `chosen` is not called.
        if (const auto file = shown.getResult(); file != juce::File())
            chosen (file);
    });

    // Once the window manager has made the dialog's window the active one, its name field
    // takes the keys, to save or to open alike.
    if (auto* field = nameFieldOnScreen())
        FieldFocus::give (*field, saving);
}

juce::TextEditor* FileDialog::nameFieldOnScreen()
{
    // The lambda is held in a `std::function` so that it can call itself. It returns the first
    // text editor directly under a file browser, searching depth-first.
    std::function<juce::TextEditor*(juce::Component&)> fieldIn = [&] (juce::Component& c) -> juce::TextEditor* {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
            for (auto* child : browser->getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    return editor;

        for (auto* child : c.getChildren())
            if (auto* found = fieldIn (*child))
                return found;

        return nullptr;
    };

    auto& desktop = juce::Desktop::getInstance();

    // Desktop components are walked from the last index down, and the first file chooser box found
    // is searched.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return fieldIn (*box);

    return nullptr;
}
