#pragma once

#include "app/MainView.h"
#include "service/ServiceUrl.h"
#include "support/FakeService.h"
#include "support/MessagePump.h"
#include "support/ScopedHome.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

// The main view against a loopback fake service, in a home folder of its own; message
// boxes are recorded instead of shown.
struct Shown
{
    juce::String title, message;
    std::function<void()> onClosed;
};

inline const char* const convertedScore = R"({"metadata": {"ticksPerBeat": 480, "numberOfBars": 4,
    "tempoChanges": [{"time": 0, "tempo": 120.0}], "timeSignatureChanges": [{"time": 0, "numerator": 4, "denominator": 4}]},
    "instruments": [{"program": "vocal_leadsheet", "notes": [{"start": 0, "end": 480, "word": "", "pitch": 60},
    {"start": 480, "end": 960, "word": "", "pitch": 62}, {"start": 960, "end": 1440, "word": "", "pitch": 64}], "controlChanges": []}]})";

struct MainViewFixture : public testing::Test
{
    MainViewFixture()
    {
        setenv (ServiceUrl::overrideVariable, service.baseUrl().toRawUTF8(), 1);
        service.answer ("GET", "/music/api/plugin/v1/verification/0.11.2", { 200, "{}" });
    }

    ~MainViewFixture() override { unsetenv (ServiceUrl::overrideVariable); }

    std::unique_ptr<MainView> open()
    {
        auto view = std::make_unique<MainView> ([this] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message, std::function<void()> onClosed) { shown.push_back ({ title, message, onClosed }); });

        // The questions and file dialogs are answered here, as the test says.
        view->songCommands->ask = [this] (const juce::String& question, std::function<void (int)> answer) {
            asked.add (question);
            answer (answerToAsk);
        };
        view->songCommands->chooseFile = [this] (bool saving, const juce::String& title, const juce::String&, std::function<void (const juce::File&)> chosen) {
            dialogs.add ((saving ? "save: " : "open: ") + title);

            if (fileToChoose != juce::File())
                chosen (fileToChoose);
        };
        // Background renders would add requests the generate tests do not expect.
        if (! liveRendering)
            view->switches->live.setToggleState (false, juce::sendNotificationSync);

        pumpMessagesFor (100);
        return view;
    }

    bool liveRendering = false;

    juce::Image paintOf (MainView& view)
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        return image;
    }

    // The service renders every score into `generatedWav`, as job j1.
    void answerGenerations()
    {
        service.answer ("POST", "/music/api/plugin/v1/vocal", { 201, R"({"uid": "j1", "status": "pending"})" });
        service.answer ("GET", "/files/j1.wav", { 200, std::string ((const char*) generatedWav.getData(), generatedWav.getSize()), "audio/wav" });
        service.answer ("GET", "/music/api/plugin/v1/vocal/j1", { 200, R"({"uid": "j1", "status": "completed", "path": ")" + service.url().toStdString() + "/files/j1.wav\"}" });
    }

    // Clicks the generate button and waits for the WAV it brings.
    void generate (MainView& view)
    {
        // The job may be made, polled and downloaded within one turn of the loop: the
        // request is waited for, not a glimpse of the busy state.
        const auto creates = service.requestsTo ("/music/api/plugin/v1/vocal").size();
        view.generateButton->generateButton->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return service.requestsTo ("/music/api/plugin/v1/vocal").size() > creates || ! shown.empty(); }, 3000));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! view.midiRegion->notePanel->noteBox.busy || ! shown.empty(); }, 20000));
        ASSERT_TRUE (shown.empty()) << shown[0].message;
        ASSERT_TRUE (view.wavHandler->wavReady);
    }

    // Types into one of the track fields and presses Return.
    static void enter (InputLabel& label, const juce::String& typed)
    {
        label.editor->setVisible (true);
        label.editor->setText (typed, false);
        label.editor->onReturnKey();
        pumpMessagesFor (20);
    }

    // The editor reports text changes asynchronously.
    static void type (MainView& view, const juce::String& text)
    {
        view.lyricsEditor.setText (text, true);
        pumpMessagesFor (50);
    }

    ScopedHome home;
    FakeService service;
    const juce::MemoryBlock generatedWav = TestWav::sine (1.0);
    std::vector<Shown> shown;

    // What the song commands asked and which dialogs they opened; the answers they get:
    // Don't Save, and no file chosen unless a test names one.
    juce::StringArray asked, dialogs;
    int answerToAsk = 2;
    juce::File fileToChoose;
};
