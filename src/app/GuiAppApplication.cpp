#include "GuiAppApplication.h"

#include "EmbeddedService.h"
#include "HomeClaim.h"
#include "MainView.h"
#include "score/ProjectVersion.h"
#include "style/DefaultFaceCheck.h"
#include "style/DefaultTypeface.h"

#include <clocale>
#include <limits>

GuiAppApplication::GuiAppApplication() = default;

GuiAppApplication::~GuiAppApplication() = default;

const juce::String GuiAppApplication::getApplicationName() { return "Voxlet"; }

const juce::String GuiAppApplication::getApplicationVersion() { return projectVersion; }

bool GuiAppApplication::moreThanOneInstanceAllowed() { return true; }

void GuiAppApplication::initialise (const juce::String&)
{
    // Xlib converts window titles by the C library's character type, which is ASCII until
    // set: a song's Chinese name and the title's dash would be dropped.
    std::setlocale (LC_CTYPE, "C.UTF-8");
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // Bound before the window asks its version question; binding a loopback socket takes
    // well under a millisecond and the renderer loads only on the first job.
    service = std::make_unique<EmbeddedService>();
    service->start (EmbeddedService::defaultDataDir());

    // Another copy running with this home keeps its own song; this one takes a folder of
    // its own rather than rewrite the other's settings every second.
    home = std::make_unique<HomeClaim>();
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), home->folder());

    // After the view asked for its own height, so the window opens at the minimum size.
    const auto height = minimumHeight + menuBarHeight;
    mainWindow->setResizeLimits (minimumWidth, height, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    mainWindow->keepViewAtMinimum (minimumWidth, height);

    // The window opened with the face noted at an earlier start; fontconfig is asked
    // only now, beside the running program.
    if (DefaultTypeface::wasRemembered())
    {
        faceCheck = std::make_unique<DefaultFaceCheck> (FaceMemo::defaultLocation());
        faceCheck->start();
    }
}

void GuiAppApplication::shutdown()
{
    faceCheck = nullptr;
    mainWindow = nullptr;
    home = nullptr;
    service = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void GuiAppApplication::systemRequestedQuit() { quit(); }

void GuiAppApplication::anotherInstanceStarted (const juce::String&) {}

GuiAppApplication::MainWindow::MainWindow (const juce::String& name, const juce::String& keptFolder)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      true)
{
    setUsingNativeTitleBar (true);
    auto view = std::make_unique<MainView> (AsyncMessageBox::showClosable, keptFolder);

    // The menu bar sits above the view, which keeps its own layout below it.
    setMenuBar (view->fileMenu.get(), GuiAppApplication::menuBarHeight);
    view->songCommands->onTitleChanged = [this, &commands = *view->songCommands] { setName (commands.title()); };
    setName (view->songCommands->title());
    setContentOwned (view.release(), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void GuiAppApplication::MainWindow::focusGained (FocusChangeType)
{
    if (auto* view = getContentComponent())
        view->grabKeyboardFocus();
}

void GuiAppApplication::MainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    // Active again with nothing of its own focused: the view takes the keys.
    if (auto* view = getContentComponent(); view != nullptr && isActiveWindow())
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused == nullptr || focused == this || ! isParentOf (focused))
            view->grabKeyboardFocus();
}

GuiAppApplication::MainWindow::~MainWindow()
{
    stopTimer();
    setMenuBar (nullptr);
}

void GuiAppApplication::MainWindow::keepViewAtMinimum (int minimumWidth, int minimumHeight)
{
    viewMinimumWidth = minimumWidth;
    viewMinimumHeight = minimumHeight;
    startTimer (50);
}

void GuiAppApplication::MainWindow::timerCallback()
{
    auto* peer = getPeer();

    if (peer == nullptr)
        return;

    const auto frame = peer->getFrameSizeIfPresent();

    // Until the window manager has framed the window, or when it draws no frame at all.
    if (! frame || frame->getTopAndBottom() + frame->getLeftAndRight() == 0)
        return;

    stopTimer();
    setResizeLimits (viewMinimumWidth + frame->getLeftAndRight(), viewMinimumHeight + frame->getTopAndBottom(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max());

    // The window manager learns new limits only when the window's bounds are set again.
    peer->setBounds (peer->getBounds(), false);
}

void GuiAppApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
