// A minute of playback through the program's own player while renders keep every core
// busy, recorded from a null sink of its own: the longest gap in what is heard, and where
// the play head stood when the song ended. Run under a display:
// xvfb-run -a build/bin/voxlet_playback_bench
#include "BenchWindow.h"
#include "support/NullSink.h"
#include "support/Recorded.h"
#include "support/X11Session.h"
#include "VocalRenderer.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
const char* const lyric = "天上的星星不說話地上的娃娃想媽媽天上的眼睛眨呀眨媽媽的心呀魯冰花";

} // namespace

int main()
{
    BenchWindow window;
    // The window was built first, so HOME already names the bench's temp folder and the sink lives
    // there.
    NullSink sink { juce::File (std::getenv ("HOME")) };

    if (sink.problem().isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", sink.problem().toRawUTF8());
        return 1;
    }

    // Made before window.open(), so it exists while the view is built and shown.
    X11Session session;

    if (! window.open())
        return 1;

    auto& view = *window.view;
    view.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    view.setVisible (true);
    // True once a WAV is loaded, it matches the current score and no live render is running.
    const auto upToDate = [&] { return view.wavHandler->wavReady && ! view.wavHandler->isOutOfDate() && ! view.liveRender->isWorking(); };

    // 30 bars at 120: a minute, legato, with a breath every 4 bars.
    const int pitches[] = { 60, 62, 64, 65, 67, 69, 67, 64, 62, 60, 57, 59 };
    const auto bars = 30;
    juce::Array<vocalNote> notes;
    juce::String words;
    const juce::String text (juce::CharPointer_UTF8 { lyric });

    for (int i = 0; i < bars * 4; ++i)
    {
        // The last note of every 16 (every 4 bars of 4/4) loses 240 ticks, an eighth at 480 a
        // beat: note 15 spans 7200 to 7440 instead of 7680.
        const auto breath = (i + 1) % 16 == 0 ? 240 : 0;
        notes.add ({ i * 480, i * 480 + 480 - breath, {}, pitches[i % 12] });
        words += juce::String::charToString (text[i % text.length()]);
    }

    view.newSong();
    view.metadata.numberOfBars = bars;
    view.midiRegion->setScoreEnd();
    view.lyricsEditor.setText (words, true);
    view.midiRegion->notePanel->setNotes (notes);
    view.scoreChanged();
    view.settle();

    // Waits up to 60 s for the rendered song and an open audio device; without both there is
    // nothing to play or record, so it exits 1.
    if (! BenchWindow::pumpUntil ([&] { return upToDate() && view.deviceManager.getCurrentAudioDevice() != nullptr; }, 60000))
        return 1;

    if (auto* device = view.deviceManager.getCurrentAudioDevice())
        std::printf ("device %s: %d samples a block at %.0f Hz, %d of output latency\n", device->getName().toRawUTF8(), device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate(), device->getOutputLatencyInSamples());

    // The rendered WAV's samples are the reference that the recording is measured against.
    const auto wav = Recorded::samplesOf (juce::File (view.wavHandler->wavPath));

    // Every core kept busy: a long song sung over and over in this process, as the embedded
    // service does, and as many spinning threads elsewhere as there are cores.
    std::atomic<bool> busy { true };
    std::vector<std::thread> load;
    createVocalRequest song;
    song.metadata.numberOfBars = 400;

    // 1600 notes of 400 ticks, a beat apart, fill the 400 bars set above.
    for (int i = 0; i < 1600; ++i)
        song.instruments.getReference (0).notes.add ({ i * 480, i * 480 + 400, juce::String::charToString (text[i % text.length()]), pitches[i % 12] });

    // One thread renders the long song over and over until busy is cleared.
    load.emplace_back ([&busy, &song] {
        while (busy)
        {
            juce::AudioBuffer<float> vocal;
            VocalRenderer::render (song, vocal);
        }
    });

    // At least two spinning threads, or one per core where there are more; the inner loop checks
    // busy, so each stops soon after it clears.
    for (unsigned core = 0; core < std::max (2u, std::thread::hardware_concurrency()); ++core)
        load.emplace_back ([&busy] {
            while (busy)
            {
                // volatile keeps the square-root sum from being optimised away.
                volatile double x = 0.0;

                for (int i = 0; i < 10000000 && busy; ++i)
                    x = x + std::sqrt ((double) i);
            }
        });

    sink.startRecording();
    view.wavPlayer.playOrPause.triggerClick();
    // The clock starts once the transport reports playing, not at the click.
    BenchWindow::pumpUntil ([&] { return view.wavPlayer.transportSource.isPlaying(); }, 2000);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    double shownAt30 = -1.0;
    // Reads the play head once, the first time 30 s have passed, then waits up to 120 s for
    // playback to stop.
    BenchWindow::pumpUntil ([&] {
        if (shownAt30 < 0.0 && juce::Time::getMillisecondCounterHiRes() - started > 30000.0)
            shownAt30 = view.wavPlayer.transportSource.getCurrentPosition();

        return ! view.wavPlayer.transportSource.isPlaying();
    },
                            120000);
    const auto played = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // Keeps the loop running 300 ms more so the end of the song reaches the sink before recording
    // stops.
    BenchWindow::pumpUntil ([] { return false; }, 300);
    const auto recorded = sink.stopRecording();
    // The load is stopped only after recording, so it lasts through the whole playback.
    busy = false;

    for (auto& thread : load)
        thread.join();

    // The song's first sound in the recording, then every 10 ms where the render sings and
    // the recording is (nearly) silent.
    const auto window10 = (size_t) (0.01 * NullSink::rate);
    // first and voice are the first samples louder than 0.01 in the recording and in the WAV;
    // their difference lines the two up.
    size_t first = 0;

    while (first < recorded.size() && std::abs (recorded[first]) < 0.01f)
        ++first;

    size_t voice = 0;

    while (voice < wav.size() && std::abs (wav[voice]) < 0.01f)
        ++voice;

    // A WAV index plus start gives the same moment in the recording: with sound at recorded sample
    // 12000 and WAV sample 2000, WAV sample 5000 maps to 15000.
    const auto start = (std::ptrdiff_t) first - (std::ptrdiff_t) voice;
    double longest = 0.0, gapStart = -1.0, total = 0.0;

    for (size_t at = window10; at + window10 < wav.size(); at += window10)
    {
        const auto there = (std::ptrdiff_t) at + start;

        if (there < 0)
            continue;

        const auto expected = Recorded::rms (wav, at, window10);
        const auto heard = Recorded::rms (recorded, (size_t) there, window10);
        // A window counts as silent only where the render is audible (RMS over 0.02) and the
        // recording holds less than a tenth of it.
        const auto silent = expected > 0.02 && heard < 0.1 * expected;

        if (silent && gapStart < 0.0)
            gapStart = (double) at / NullSink::rate;

        // A gap ends at the first window heard again; its length adds to the total and may set the
        // longest. A gap still open when the loop ends is not counted.
        if (! silent && gapStart >= 0.0)
        {
            const auto length = (double) at / NullSink::rate - gapStart;
            longest = std::max (longest, length);
            total += length;
            gapStart = -1.0;
        }
    }

    // With VOXLET_KEEP_RECORDING naming a file, writes a 16-bit stereo WAV with the recording on
    // channel 0 and the aligned render on channel 1.
    if (const char* keep = std::getenv ("VOXLET_KEEP_RECORDING"))
    {
        juce::AudioBuffer<float> both (2, (int) recorded.size());
        both.clear();
        both.copyFrom (0, 0, recorded.data(), (int) recorded.size());

        // Only render samples that land inside the recording once shifted are copied.
        for (size_t i = 0; i < wav.size(); ++i)
            if ((std::ptrdiff_t) i + start >= 0 && (std::ptrdiff_t) i + start < (std::ptrdiff_t) recorded.size())
                both.setSample (1, (int) ((std::ptrdiff_t) i + start), wav[i]);

        if (auto out = juce::File (keep).createOutputStream())
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.release(), NullSink::rate, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (both, 0, both.getNumSamples());
        }
    }

    std::printf ("played %.1f s of a %.1f s song in %.1f s, the play head at %.2f s after 30 s; longest gap %.0f ms, gaps %.0f ms in all\n",
                 (double) wav.size() / NullSink::rate,
                 (double) wav.size() / NullSink::rate,
                 played,
                 shownAt30,
                 longest * 1000.0,
                 total * 1000.0);
    // The exit code counts only message boxes; gaps are printed, never failed.
    return window.failures == 0 ? 0 : 1;
}
