#include "app/EmbeddedService.h"
#include "app/MainView.h"
#include "service/ServiceUrl.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/NullSink.h"
#include "support/Recorded.h"
#include "support/ScopedHome.h"
#include "support/Utf8.h"
#include "support/X11Session.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
constexpr double rate = NullSink::rate;

// The program's own window with its own service, playing into a null sink whose output
// is recorded: what a user would hear, measured.
struct SoundTest : public testing::Test
{
    SoundTest()
    {
        unsetenv (ServiceUrl::overrideVariable);

        if (sink.problem().isNotEmpty() || ! service.start (EmbeddedService::defaultDataDir()))
            return;

        view = std::make_unique<MainView> ([this] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message, std::function<void()>) { shown.add (title + ": " + message); });
        view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        view->setVisible (true);
        pumpMessagesUntil ([this] { return view->deviceManager.getCurrentAudioDevice() != nullptr && ! view->versionDialog->isVisible(); }, 10000);
        view->newSong();
    }

    ~SoundTest() override { view = nullptr; }

    void SetUp() override
    {
        ASSERT_TRUE (session.problem().isEmpty()) << session.problem();
        ASSERT_TRUE (sink.problem().isEmpty()) << sink.problem();
        ASSERT_NE (view, nullptr) << "the service did not start";
        ASSERT_NE (view->deviceManager.getCurrentAudioDevice(), nullptr) << "no output device";
    }

    // A press and release in draw mode, as the pencil draws a note.
    void drawAt (int tick, int pitch)
    {
        view->modeController.editorButton.triggerClick();
        pumpMessagesFor (20);
        auto& panel = *view->midiRegion->notePanel;
        const auto row = rowOfPitch (view->keyboard, pitch);
        const juce::Point<float> at ((float) panel.xAtTick (tick) + 2.0f, row.getStart() + row.getLength() / 2);
        panel.mouseDown (mouseEventOn (panel, at));
        panel.mouseUp (mouseEventOn (panel, at));
        pumpMessagesFor (20);
    }

    void type (const char* words)
    {
        view->lyricsEditor.setText (utf8 (words), true);
        pumpMessagesFor (30);
    }

    bool upToDate() const { return view->wavHandler->wavReady && ! view->wavHandler->isOutOfDate() && ! view->liveRender->isWorking(); }

    // Plays from the start until the audio ends, and returns what was recorded.
    std::vector<float> playRecorded (std::function<void()> whilePlaying = {})
    {
        EXPECT_TRUE (sink.startRecording());
        view->wavPlayer.playOrPause.triggerClick();
        pumpMessagesUntil ([this] { return view->wavPlayer.transportSource.isPlaying(); }, 2000);

        if (whilePlaying)
            whilePlaying();

        pumpMessagesUntil ([this] { return ! view->wavPlayer.transportSource.isPlaying(); }, 15000);
        pumpMessagesFor (300);
        return sink.stopRecording();
    }

    static std::vector<float> samplesOf (const juce::File& wav) { return Recorded::samplesOf (wav); }

    // Where `part` best matches `whole`, searching lags from..to (in samples of `whole`),
    // and how well: the normalised correlation (1 the same waveform, at any level).
    static std::pair<int, double> bestMatch (const std::vector<float>& whole, const std::vector<float>& part, int from, int to, int step = 1)
    {
        std::pair<int, double> best { -1, -1.0 };
        double partEnergy = 0.0;
        for (const auto x : part)
            partEnergy += (double) x * x;

        for (int lag = juce::jmax (0, from); lag <= to && lag + (int) part.size() <= (int) whole.size(); lag += step)
        {
            double product = 0.0, energy = 0.0;
            for (size_t i = 0; i < part.size(); ++i)
            {
                product += (double) whole[(size_t) lag + i] * part[i];
                energy += (double) whole[(size_t) lag + i] * whole[(size_t) lag + i];
            }
            const auto value = energy > 0.0 && partEnergy > 0.0 ? product / std::sqrt (energy * partEnergy) : 0.0;
            if (value > best.second)
                best = { lag, value };
        }

        return best;
    }

    static std::vector<float> slice (const std::vector<float>& samples, double fromSeconds, double toSeconds)
    {
        const auto from = juce::jlimit ((size_t) 0, samples.size(), (size_t) (fromSeconds * rate));
        const auto to = juce::jlimit (from, samples.size(), (size_t) (toSeconds * rate));
        return { samples.begin() + (std::ptrdiff_t) from, samples.begin() + (std::ptrdiff_t) to };
    }

    static double rms (const std::vector<float>& samples, size_t from, size_t count) { return Recorded::rms (samples, from, count); }

    // Where the song's first sound is in a recording: the rendered WAV's first 0.3 s of
    // voice found in it.
    static int songStartIn (const std::vector<float>& recorded, const std::vector<float>& wav)
    {
        size_t voice = 0;
        while (voice < wav.size() && std::abs (wav[voice]) < 0.01f)
            ++voice;
        const auto part = slice (wav, (double) voice / rate, (double) voice / rate + 0.3);
        const auto coarse = bestMatch (recorded, part, 0, (int) recorded.size(), 8);
        const auto fine = bestMatch (recorded, part, coarse.first - 16, coarse.first + 16);
        return fine.first - (int) voice;
    }

    ScopedHome home;
    NullSink sink { home.get() };
    X11Session session;
    EmbeddedService service;
    std::unique_ptr<MainView> view;
    juce::StringArray shown;
};
} // namespace

// Notes drawn and words typed are sung back without generate: the vocal of the last edit
// is in the player within a second, and playing it sounds the very render.
TEST_F (SoundTest, TheLastEditIsHeardWithoutPressingGenerate)
{
    ASSERT_TRUE (view->switches->live.getToggleState());
    const int pitches[] = { 60, 62, 64, 65 };
    for (int i = 0; i < 4; ++i)
        drawAt (i * 480, pitches[i]);

    type ("我愛你們");
    const auto edited = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return upToDate(); }, 5000));
    const auto waited = juce::Time::getMillisecondCounterHiRes() - edited;
    EXPECT_LT (waited, 1000.0) << "the vocal of the last edit took " << waited << " ms";
    EXPECT_TRUE (shown.isEmpty()) << shown.joinIntoString ("\n");

    const juce::File wav (view->wavHandler->wavPath);
    EXPECT_TRUE (wav.isAChildOf (home.file (".quillo/live")));
    const auto rendered = samplesOf (wav);
    ASSERT_FALSE (rendered.empty());

    const auto recorded = playRecorded();
    const auto start = songStartIn (recorded, rendered);
    ASSERT_GE (start, 0);

    // The whole sung second, heard as rendered.
    const auto sung = slice (rendered, 0.1, 1.9);
    const auto match = bestMatch (recorded, sung, start + (int) (0.1 * rate) - 8, start + (int) (0.1 * rate) + 8);
    EXPECT_GT (match.second, 0.9) << "what was heard is not the render";
}

// An edit while the song plays is heard in the same playing, from the same place, with
// no gap at the swap.
TEST_F (SoundTest, AnEditWhilePlayingIsHeardWithoutAGap)
{
    // Eight legato notes: one unbroken line, four seconds long.
    const int pitches[] = { 60, 62, 64, 65, 67, 65, 64, 62 };
    for (int i = 0; i < 8; ++i)
        drawAt (i * 480, pitches[i]);
    type ("天上的星星不說話");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return upToDate(); }, 5000));
    const auto first = view->wavHandler->wavPath;
    const auto before = samplesOf (juce::File (first));

    juce::String swappedTo;
    double swappedAt = 0.0;
    const auto recorded = playRecorded ([&] {
        pumpMessagesFor (300);

        // The last two notes an octave up, with the keys, as the song plays.
        auto& panel = *view->midiRegion->notePanel;
        panel.noteBox.selectInRange (6 * 480, 8 * 480, 0, 127);
        panel.grabKeyboardFocus();
        ASSERT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), &panel));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return view->wavHandler->wavPath != first && upToDate(); }, 5000));
        swappedTo = view->wavHandler->wavPath;
        swappedAt = view->wavPlayer.transportSource.getCurrentPosition();
        EXPECT_TRUE (view->wavPlayer.transportSource.isPlaying());
    });

    const auto after = samplesOf (juce::File (swappedTo));
    ASSERT_FALSE (after.empty());
    ASSERT_LT (swappedAt, 2.5) << "the new render came too late to be heard in this playing";

    const auto start = songStartIn (recorded, before);
    ASSERT_GE (start, 0);

    // The changed notes are heard as the new render sings them, not the old.
    const auto changed = slice (after, 3.1, 3.8);
    const auto heardNew = bestMatch (recorded, changed, start + (int) (3.1 * rate) - 441, start + (int) (3.1 * rate) + 441);
    const auto heardOld = bestMatch (recorded, slice (before, 3.1, 3.8), start + (int) (3.1 * rate) - 441, start + (int) (3.1 * rate) + 441);
    EXPECT_GT (heardNew.second, 0.9);
    EXPECT_GT (heardNew.second, heardOld.second + 0.3);

    // From the same place: the new render lines up with the song's start within 10 ms.
    EXPECT_NEAR (heardNew.first - (int) (3.1 * rate), start, 0.01 * rate);

    // No gap: wherever either render sings, 20 ms at a time, the recording is not silent.
    const auto window = (size_t) (0.02 * rate);
    for (size_t at = (size_t) (0.2 * rate); at + window < juce::jmin (before.size(), after.size()) && at < (size_t) (3.8 * rate); at += window)
    {
        const auto expected = juce::jmin (rms (before, at, window), rms (after, at, window));
        if (expected > 0.02)
        {
            ASSERT_GT (rms (recorded, (size_t) start + at, window), expected * 0.3) << "a gap at " << (double) at / rate << " s";
        }
    }
}

// A drawn note sounds its pitch through the device, and the metronome clicks the beats,
// the bar's louder; each stays silent once switched off.
TEST_F (SoundTest, PreviewAndMetronomeAreHeardUntilSwitchedOff)
{
    // The preview: A4 drawn, 440 Hz heard.
    ASSERT_TRUE (sink.startRecording());
    drawAt (0, 69);
    pumpMessagesFor (600);
    auto recorded = sink.stopRecording();

    // The loudest sample of samples [from, to), and where it is.
    const auto loudest = [] (const std::vector<float>& samples, size_t from = 0, size_t to = std::numeric_limits<size_t>::max()) {
        float most = 0.0f;
        size_t at = from;
        for (auto i = from; i < samples.size() && i < to; ++i)
            if (std::abs (samples[i]) > most)
                most = std::abs (samples[(at = i)]);
        return std::make_pair (at, most);
    };

    const auto [peakAt, peak] = loudest (recorded);
    ASSERT_GT (peak, 0.05f) << "the drawn note was not heard";
    int crossings = 0;
    for (auto i = peakAt + 1; i < peakAt + (size_t) (0.1 * rate) && i < recorded.size(); ++i)
        crossings += (recorded[i - 1] < 0.0f) != (recorded[i] < 0.0f) ? 1 : 0;
    EXPECT_NEAR (crossings / 0.1 / 2.0, 440.0, 40.0);

    view->switches->preview.setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (sink.startRecording());
    drawAt (480, 69);
    pumpMessagesFor (600);
    EXPECT_LT (loudest (sink.stopRecording()).second, 0.01f) << "heard with the switch off";

    // The metronome, with the vocal turned down to nothing: eight beats at 120 bpm.
    type ("啊啊");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return upToDate(); }, 5000));
    view->metadata.numberOfBars = 2;
    view->scoreChanged();
    view->settle();
    view->volumeEditor->onVolumeChange (0.0f);
    view->switches->metronome.setToggleState (true, juce::sendNotificationSync);
    recorded = playRecorded();

    std::vector<std::pair<double, float>> clicks;
    for (size_t i = 0; i < recorded.size(); ++i)
    {
        if (std::abs (recorded[i]) > 0.05f)
        {
            clicks.push_back ({ (double) i / rate, loudest (recorded, i, i + (size_t) (0.03 * rate)).second });
            i += (size_t) (0.2 * rate);
        }
    }

    // The WAV of two notes plays a little over a second: the beats within it are heard.
    ASSERT_GE (clicks.size(), 2u);
    for (size_t c = 1; c < clicks.size(); ++c)
        EXPECT_NEAR (clicks[c].first - clicks[c - 1].first, 0.5, 0.01) << c;
    EXPECT_GT (clicks[0].second, 1.3f * clicks[1].second) << "the bar's first beat is not louder";

    view->switches->metronome.setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (loudest (playRecorded()).second, 0.01f) << "clicks with the switch off";
}

// A dropped file's chords and drums play with the vocal: what is heard besides the
// rendered vocal is the accompaniment, each drum hit within 10 ms of where the file's
// tempo map puts it, and the switch silences it while the vocal goes on.
TEST_F (SoundTest, ADroppedFilesAccompanimentIsHeardWithTheVocalInStep)
{
    // A melody with words, chords of strings and a kit, and the tempo slowing after a bar.
    juce::MidiMessageSequence conductor, voice, chords, drums;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (750000), 1920);
    const juce::String words (juce::CharPointer_UTF8 ("天上的星星不說話"));
    const int pitches[] = { 60, 62, 64, 65, 67, 65, 64, 62 };
    for (int i = 0; i < 8; ++i)
    {
        voice.addEvent (juce::MidiMessage::textMetaEvent (5, words.substring (i, i + 1)), i * 480);
        voice.addEvent (juce::MidiMessage::noteOn (1, pitches[i], (juce::uint8) 100), i * 480);
        voice.addEvent (juce::MidiMessage::noteOff (1, pitches[i]), i * 480 + 480);
    }
    chords.addEvent (juce::MidiMessage::programChange (2, 48), 0);
    for (const auto pitch : { 48, 52, 55 })
    {
        chords.addEvent (juce::MidiMessage::noteOn (2, pitch, (juce::uint8) 80), 0);
        chords.addEvent (juce::MidiMessage::noteOff (2, pitch), 1920);
    }
    std::vector<int> hits;
    for (int tick = 0; tick < 3840; tick += 480)
    {
        hits.push_back (tick);
        drums.addEvent (juce::MidiMessage::noteOn (10, 37, (juce::uint8) 127), tick);
        drums.addEvent (juce::MidiMessage::noteOff (10, 37), tick + 60);
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    for (auto* track : { &conductor, &voice, &chords, &drums })
    {
        track->updateMatchedPairs();
        file.addTrack (*track);
    }
    const auto midi = home.file ("band.mid");
    {
        juce::FileOutputStream out (midi);
        ASSERT_TRUE (file.writeTo (out));
    }

    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return view->state.get() == StateController::loaded && view->document.accompaniment.size() == 2; }, 10000));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return upToDate(); }, 5000));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return view->playback.accompaniment.isReady(); }, 10000));
    EXPECT_TRUE (view->switches->accompaniment.isEnabled());
    const auto vocal = samplesOf (juce::File (view->wavHandler->wavPath));
    ASSERT_FALSE (vocal.empty());

    // What is heard, less the vocal lined up with it: the accompaniment alone.
    const auto besidesTheVocal = [&] (const std::vector<float>& recorded) {
        const auto start = songStartIn (recorded, vocal);
        std::vector<float> rest;
        for (size_t i = 0; start >= 0 && (size_t) start + i < recorded.size() && i < vocal.size(); ++i)
            rest.push_back (recorded[(size_t) start + i] - vocal[i]);
        return rest;
    };

    const auto rest = besidesTheVocal (playRecorded());
    ASSERT_GT (rest.size(), (size_t) (4.0 * rate));
    EXPECT_GT (rms (rest, 0, rest.size()), 0.005) << "no accompaniment heard";

    // Drum hits: the sample-to-sample steps of the rest leave the held chords quiet and
    // the side-stick's crack loud. They start where the tempo map puts their ticks (120 bpm,
    // then 80 from the second bar).
    const auto secondsOf = [] (int tick) { return tick < 1920 ? tick / 960.0 : 2.0 + (tick - 1920) / 640.0; };
    std::vector<float> steps (rest.size(), 0.0f);
    for (size_t i = 1; i < rest.size(); ++i)
        steps[i] = rest[i] - rest[i - 1];
    const auto window = (size_t) (0.005 * rate);
    std::vector<double> found;
    for (size_t at = 0; at + window < steps.size() && found.size() < hits.size(); at += window / 4)
        if (rms (steps, at, window) > 0.006)
        {
            auto first = at;
            while (first < at + window && std::abs (steps[first]) < 0.02f)
                ++first;
            found.push_back ((double) first / rate);
            at += (size_t) (0.25 * rate);
        }
    ASSERT_EQ (found.size(), hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        EXPECT_NEAR (found[i], secondsOf (hits[i]), 0.01) << "hit " << i;

    // Switched off: the vocal alone. Each quarter second is lined up on its own, so a
    // dropout of the loaded sound server, which shifts all that follows it, is not taken
    // for something heard.
    view->switches->accompaniment.setToggleState (false, juce::sendNotificationSync);
    const auto besidesTheVocalPiecewise = [&] (const std::vector<float>& recorded) {
        const auto piece = (size_t) (0.25 * rate);
        const auto reach = (int) (0.08 * rate);
        auto shift = songStartIn (recorded, vocal);
        std::vector<float> heard;

        for (size_t from = 0; shift >= 0 && from + piece <= vocal.size(); from += piece)
        {
            const std::vector<float> part (vocal.begin() + (long) from, vocal.begin() + (long) (from + piece));
            auto at = shift + (int) from;

            if (rms (part, 0, piece) > 0.01)
            {
                const auto coarse = bestMatch (recorded, part, at - reach, at + reach, 4);
                at = bestMatch (recorded, part, coarse.first - 4, coarse.first + 4).first;
                shift = at - (int) from;
            }

            for (size_t i = 0; i < piece && at >= 0 && (size_t) at + i < recorded.size(); ++i)
                heard.push_back (recorded[(size_t) at + i] - part[i]);
        }

        return heard;
    };
    const auto muted = besidesTheVocalPiecewise (playRecorded());
    ASSERT_GT (muted.size(), (size_t) (4.0 * rate));
    EXPECT_LT (rms (muted, 0, muted.size()), 0.002) << "the accompaniment is heard with its switch off";
}
