#pragma once

#include "app/EmbeddedService.h"
#include "app/MainView.h"

// The program's main view with its own service in this process, in a home folder of the
// bench's own that goes with it, as the timing benches drive it. A message box shown is
// a failure.
class BenchWindow
{
public:
    BenchWindow();
    ~BenchWindow();

    // Starts the service and the view, and waits for the version check; false when the
    // service could not start.
    bool open();

    // Runs the message loop until `done` holds or the time runs out; true when it held.
    static bool pumpUntil (const std::function<bool()>& done, int timeoutMs);

    std::unique_ptr<MainView> view;
    int failures = 0;

private:
    juce::File home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<EmbeddedService> service;
};
