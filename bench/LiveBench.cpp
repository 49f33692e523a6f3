// A one-note edit in a 64-bar song to the player holding the song rendered again, with live
// rendering on and the program's own service in this process, for both voices. The time
// includes the quiet wait after the edit. Run under a display:
// xvfb-run -a build/bin/voxlet_live_bench
#include "BenchWindow.h"

#include <cstdio>

namespace
{
const char* const lyric = "天上的星星不說話地上的娃娃想媽媽天上的眼睛眨呀眨媽媽的心呀魯冰花家鄉的茶園開滿花媽媽的心肝在天涯夜夜想起媽媽的話閃閃的淚光魯冰花";
} // namespace

int main()
{
    BenchWindow window;

    if (! window.open())
        return 1;

    auto& view = *window.view;
    auto& failures = window.failures;
    const auto pumpUntil = BenchWindow::pumpUntil;

    {
        const auto upToDate = [&] { return view.wavHandler->wavReady && ! view.wavHandler->isOutOfDate() && ! view.liveRender->isWorking(); };

        // A legato song: a quarter note a beat, with an eighth's breath every 4 bars.
        const int pitches[] = { 60, 62, 64, 65, 67, 69, 67, 64, 62, 60, 57, 59 };
        juce::Array<vocalNote> notes;
        juce::String words;
        const juce::String text (juce::CharPointer_UTF8 { lyric });

        for (int i = 0; i < 64 * 4; ++i)
        {
            const auto breath = (i + 1) % 16 == 0 ? 240 : 0;
            notes.add ({ i * 480, i * 480 + 480 - breath, {}, pitches[i % 12] });
            words += juce::String::charToString (text[i % text.length()]);
        }

        view.newSong();
        view.metadata.numberOfBars = 64;
        view.midiRegion->setScoreEnd();
        view.lyricsEditor.setText (words, true);

        for (const auto voice : { VoiceListLookAndFeel::maleId, VoiceListLookAndFeel::femaleId })
        {
            view.voiceBox.setSelectedId (voice, juce::sendNotificationSync);
            view.midiRegion->notePanel->setNotes (notes);
            view.scoreChanged();
            view.settle();

            auto start = juce::Time::getMillisecondCounterHiRes();

            if (! pumpUntil (upToDate, 60000))
                ++failures;

            std::printf ("%s: the whole song rendered live: %.0f ms\n", voice == VoiceListLookAndFeel::maleId ? "male" : "female", juce::Time::getMillisecondCounterHiRes() - start);

            // Each run moves one note of another phrase a semitone up.
            for (int run = 0; run < 6 && failures == 0; ++run)
            {
                ++notes.getReference (run * 40 + 5).pitch;
                start = juce::Time::getMillisecondCounterHiRes();
                view.midiRegion->notePanel->setNotes (notes);
                view.scoreChanged();
                view.settle();

                if (! pumpUntil (upToDate, 30000))
                    ++failures;

                const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
                std::printf ("  one note moved, edit to new audio in the player: %.0f ms (%d ms of it the quiet wait)\n", ms, LiveRender::quietMs);
                std::fflush (stdout);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            }
        }
    }

    return failures == 0 ? 0 : 1;
}
