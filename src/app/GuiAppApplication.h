#pragma once

#include "style/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DefaultFaceCheck;
class HomeClaim;
class EmbeddedService;

// The application object: it starts the local service and creates the one window; the
// main view does the rest.
class GuiAppApplication : public juce::JUCEApplication
{
public:
    static constexpr int minimumWidth = 1000;
    static constexpr int minimumHeight = 800;
    // The File menu's bar, above the view and added to the window's minimum height.
    static constexpr int menuBarHeight = 24;

    GuiAppApplication();
    ~GuiAppApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    // The single document window, owning the main view as its content.
    class MainWindow : public juce::DocumentWindow
        , private juce::Timer
    {
    public:
        MainWindow (const juce::String& name, const juce::String& keptFolder);
        ~MainWindow() override;

        // Closing the window quits at once: scores and settings are already saved.
        void closeButtonPressed() override;

        // The framework counts size limits with the window manager's frame, which on X11
        // is known only once the window is mapped; the limits are widened by it then, so
        // the view itself never gets smaller than the minimum.
        void keepViewAtMinimum (int minimumWidth, int minimumHeight);

        // The keys belong to the view: when the window itself has the keyboard (at start,
        // once a message box, a menu or a list has closed) it hands it to the view.
        void focusGained (FocusChangeType cause) override;
        void activeWindowStatusChanged() override;

    private:
        void timerCallback() override;

        int viewMinimumWidth = 0, viewMinimumHeight = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<EmbeddedService> service;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<DefaultFaceCheck> faceCheck;
    std::unique_ptr<HomeClaim> home;
    DialogLookAndFeel look;
};
