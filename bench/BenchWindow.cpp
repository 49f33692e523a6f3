/*
 * Runs the program's main view against an in-process service inside a throwaway home folder. The
 * constructor points HOME at a new temp folder and unsets the service URL before anything reads
 * them. open() starts the service, then builds the view with a message-box handler that prints and
 * counts each box. pumpUntil turns the message loop in 1 ms slices.
 */
#include "BenchWindow.h"

#include <cstdio>
#include <cstdlib>

BenchWindow::BenchWindow()
    : home (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("voxlet-bench", "", false))
{
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("VOXLET_SERVICE_URL");
}

BenchWindow::~BenchWindow()
{
    view = nullptr;
    service = nullptr;
    home.deleteRecursively();
}

bool BenchWindow::open()
{
    service = std::make_unique<EmbeddedService>();

    if (! service->start (EmbeddedService::defaultDataDir()))
        return false;

    view = std::make_unique<MainView> ([this] (juce::MessageBoxIconType, const juce::String&, const juce::String& message, std::function<void()>) {
        std::fprintf (stderr, "message: %s\n", message.toRawUTF8());
        ++failures;
    });
    view->setSize (1000, 800);
    // Waits at most 10 s for the version dialog to close; the result is ignored, so a timeout
    // still returns true.
    pumpUntil ([this] { return ! view->versionDialog->isVisible(); }, 10000);
    return true;
}

bool BenchWindow::pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}
