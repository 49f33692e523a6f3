// Generate pressed to WAV loaded, with the program's own service in this process, for a
// 16-bar score of 32 notes. Prints one line per run; the first run includes reading
// the recorded voice. Run under a display: xvfb-run -a build/bin/voxlet_generate_bench
#include "BenchWindow.h"

#include <cstdio>

int main()
{
    BenchWindow window;

    if (! window.open())
        return 1;

    auto& view = *window.view;
    auto& failures = window.failures;
    const auto pumpUntil = BenchWindow::pumpUntil;

    {
        // Generate alone is timed here, without renders of its own in the background.
        view.switches->live.setToggleState (false, juce::sendNotificationSync);

        juce::Array<vocalNote> notes;
        const juce::String words (juce::CharPointer_UTF8 ("天上的星星不說話地上的娃娃想媽媽天上的眼睛眨呀眨媽媽的心呀魯冰花"));
        const int pitches[] = { 60, 62, 64, 65, 67, 65, 64, 62 };

        for (int i = 0; i < 32; ++i)
            notes.add ({ i * 960, i * 960 + 900, {}, pitches[i % 8] });

        view.midiRegion->notePanel->setNotes (notes);
        view.metadata.ticksPerBeat = 480;
        view.metadata.numberOfBars = 16;
        view.metadata.tempoChanges = { tempoChange { 0, 120.0 } };
        view.metadata.timeSignatureChanges = { timeSignatureChange { 0, 4, 4 } };
        view.lyricsEditor.setText (words.substring (0, 32), true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        // Runs 1 to 4 sing the same score (from run 2 its phrases come from the phrase
        // cache); runs 5 to 7 each move every note a semitone, so every phrase is sung anew.
        for (int run = 0; run < 7 && failures == 0; ++run)
        {
            if (run >= 4)
            {
                for (auto& note : notes)
                    ++note.pitch;

                view.midiRegion->notePanel->setNotes (notes);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            }

            // Generate on a song the player already holds only writes it out: the player is
            // emptied, so each run is sung (from run 2 out of the phrase cache).
            view.wavHandler->forgetWav();
            view.settle();
            const auto previous = view.config.wavFile;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            view.generateButton->generateButton->triggerClick();

            if (! pumpUntil ([&] { return (view.wavHandler->wavReady && view.config.wavFile != previous) || failures > 0; }, 30000))
                ++failures;

            const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
            std::printf ("generate to WAV loaded, run %d%s: %.0f ms\n", run + 1, run == 0 ? " (reads the voice)" : run >= 4 ? " (every phrase new)"
                                                                                                                            : " (phrases kept)",
                         ms);
            std::fflush (stdout);
            pumpUntil ([&] { return view.generateButton->generateButton->isVisible(); }, 5000);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        }
    }

    return failures == 0 ? 0 : 1;
}
