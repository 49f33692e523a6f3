/*
 * Controls a vocal render with play/pause, stop and replay buttons around a
 * juce::AudioTransportSource whose source is a CrossfadeSource, which plays an
 * AudioFormatReaderSource owned here. setReader installs a render from its start; swapReader
 * replaces it in place, crossfading when the rate matches, and keeps the replaced source alive in
 * outgoingSource while the crossfade may still read it. startPosition, set by moveTo, is where
 * play and replay begin; pausedPosition holds a pause point until the next play. A timer watches
 * for the end of the render.
 */
#include "WavPlayer.h"

#include "style/StyleResources.h"

namespace
{
struct Icon
{
    std::unique_ptr<juce::Drawable> normal, over;
};

// The icon and its hover copy, with the icon colour replaced.
Icon iconFrom (const char* data, int size)
{
    // Two drawables from the same data, so the hover copy can be recoloured without touching the
    // normal one.
    Icon icon { StyleResources::drawable (data, size), StyleResources::drawable (data, size) };

    if (icon.over != nullptr)
        icon.over->replaceColour (juce::Colour (WavPlayer::iconColour), juce::Colour (WavPlayer::hoverColour));

    return icon;
}
} // namespace

WavPlayer::WavPlayer()
{
    const auto play = iconFrom (BinaryData::play_svg, BinaryData::play_svgSize);
    const auto pause = iconFrom (BinaryData::pause_svg, BinaryData::pause_svgSize);
    const auto stopIcon = iconFrom (BinaryData::stop_svg, BinaryData::stop_svgSize);
    const auto redoIcon = iconFrom (BinaryData::redo_svg, BinaryData::redo_svgSize);

    // The toggled-on images are the pause icon, so the button shows pause while playing.
    playOrPause.setImages (play.normal.get(), play.over.get(), nullptr, nullptr, pause.normal.get(), pause.over.get());
    stop.setImages (stopIcon.normal.get(), stopIcon.over.get());
    redo.setImages (redoIcon.normal.get(), redoIcon.over.get());

    for (auto* button : { &playOrPause, &stop, &redo })
    {
        addAndMakeVisible (*button);
        // All three stay disabled until setButtonsEnabled (true).
        button->setEnabled (false);
    }

    playOrPause.onClick = [this] { playOrPauseClicked(); };
    stop.onClick = [this] { stopClicked(); };
    redo.onClick = [this] { redoClicked(); };

    // About 30 checks a second for the end of the render.
    startTimer (33);
}

WavPlayer::~WavPlayer()
{
    // The timer stops and the transport lets go of the crossfade before the members are destroyed.
    stopTimer();
    transportSource.setSource (nullptr);
}

void WavPlayer::resized()
{
    // Three equal buttons with 15-pixel gaps: a width of 300 gives 80-pixel buttons at x 0, 95 and
    // 190.
    const auto a = (getWidth() - 60) / 3;
    playOrPause.setBounds (0, 0, a, getHeight());
    stop.setBounds (a + 15, 0, a, getHeight());
    redo.setBounds (2 * a + 30, 0, a, getHeight());
}

void WavPlayer::setReader (juce::AudioFormatReader* reader)
{
    // `true` makes the source own the reader and delete it with itself.
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    source->setLooping (false);

    // The transport swaps sources under its own lock; the old one may go only afterwards.
    transportSource.setSource (nullptr);
    crossfade.swapTo (source.get(), transportSource.isPlaying());
    // The new render starts at its beginning; the jump also ends any fade swapTo began.
    crossfade.setNextReadPosition (0);
    // Giving the reader's rate lets the transport resample to the device rate when the two differ.
    transportSource.setSource (&crossfade, 0, nullptr, reader->sampleRate);
    outgoingSource = nullptr;
    // The previous source is destroyed only now, after the transport was detached and the
    // crossfade moved on.
    readerSource = std::move (source);
}

void WavPlayer::swapReader (juce::AudioFormatReader* reader)
{
    // Only a render at the same rate can carry on from the same sample.
    if (readerSource == nullptr || readerSource->getAudioFormatReader()->sampleRate != reader->sampleRate)
    {
        // setReader rewinds to 0 and detaches the transport, so the position and playing state are
        // saved here and restored after.
        const auto position = transportSource.getCurrentPosition();
        const auto playing = transportSource.isPlaying();
        setReader (reader);
        transportSource.setPosition (position);

        if (playing)
            transportSource.start();

        return;
    }

    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    source->setLooping (false);

    // The new source is prepared at the crossfade's settings before it goes live; before the
    // crossfade is prepared, it is left unprepared.
    if (crossfade.preparedRate() > 0.0)
        source->prepareToPlay (crossfade.preparedBlockSize(), crossfade.preparedRate());

    crossfade.swapTo (source.get(), transportSource.isPlaying());

    // The crossfade now holds the old source as its outgoing one, and the one before no more.
    outgoingSource = std::move (readerSource);
    readerSource = std::move (source);
}

void WavPlayer::clear()
{
    transportSource.stop();
    transportSource.setSource (nullptr);
    crossfade.swapTo (nullptr, false);
    // The sources are freed only after the transport and crossfade have let go of them.
    readerSource = nullptr;
    outgoingSource = nullptr;
    playOrPause.setToggleState (false, juce::dontSendNotification);
    setButtonsEnabled (false);
}

void WavPlayer::moveTo (double seconds)
{
    startPosition = seconds;
    // A new start point drops any pause point, so the next play starts here.
    pausedPosition = 0.0;
    transportSource.setPosition (seconds);
}

void WavPlayer::setButtonsEnabled (bool enabled)
{
    for (auto* button : { &playOrPause, &stop, &redo })
        button->setEnabled (enabled);
}

void WavPlayer::playOrPauseClicked()
{
    const auto wasPlaying = playOrPause.getToggleState();
    playOrPause.setToggleState (! wasPlaying, juce::dontSendNotification);

    if (wasPlaying)
    {
        pausedPosition = transportSource.getCurrentPosition();
        transportSource.stop();
        return;
    }

    // A pause point above zero resumes there; otherwise play starts from startPosition.
    if (pausedPosition > 0.0)
    {
        transportSource.setPosition (pausedPosition);
        pausedPosition = 0.0;
    }
    else
    {
        transportSource.setPosition (startPosition);
    }

    transportSource.start();
}

void WavPlayer::stopClicked()
{
    // Stop resets the start point to the song's beginning as well as the play head.
    startPosition = 0.0;
    transportSource.setPosition (0.0);

    if (transportSource.isPlaying())
        transportSource.stop();

    playOrPause.setToggleState (false, juce::dontSendNotification);

    if (onStop)
        onStop();
}

void WavPlayer::redoClicked()
{
    // Replay starts from startPosition whatever the pause point.
    transportSource.setPosition (startPosition);
    transportSource.start();
    playOrPause.setToggleState (true, juce::dontSendNotification);
}

void WavPlayer::timerCallback()
{
    if (transportSource.getTotalLength() == 0 || readerSource == nullptr)
        return;

    // Once the read position is more than one past the render's length and it is not looping, the
    // transport is put back at startPosition and the button shows play.
    if (readerSource->getNextReadPosition() > readerSource->getTotalLength() + 1 && ! readerSource->isLooping())
    {
        transportSource.setPosition (startPosition);
        playOrPause.setToggleState (false, juce::dontSendNotification);
    }
}
