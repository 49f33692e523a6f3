/*
 * Builds four toggle buttons and a level slider. Each starts from a Settings field, writes its new
 * value back there when changed, and then calls its change callback. Initial states are set
 * without notification, so building the component fires no callbacks. setWorking() runs a 30 Hz
 * timer that turns an arc beside the live switch and repaints only that small area.
 */
#include "PlaybackSwitches.h"

PlaybackSwitches::PlaybackSwitches (Settings& s)
    : settings (s)
{
    // The click handler captures the button, the settings field and the callback member by
    // reference, so all of them must outlive the button. The callback is looked up at click time,
    // so it can be assigned after construction.
    const auto set = [this] (juce::ToggleButton& button, const char* text, const char* tip, bool& value, std::function<void()>& changed) {
        button.setButtonText (juce::String (juce::CharPointer_UTF8 (text)));
        button.setTooltip (juce::String (juce::CharPointer_UTF8 (tip)));
        button.setToggleState (value, juce::dontSendNotification);
        button.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffc0bcb7));
        button.onClick = [&button, &value, &changed] {
            value = button.getToggleState();

            if (changed)
                changed();
        };
        addAndMakeVisible (button);
    };

    set (live, "即時試聽", "每次修改後自動在背景重新生成歌聲，不必按「歌聲生成」", settings.liveRendering, onLiveChanged);
    set (preview, "試聽音符", "畫音符、移動音符或按琴鍵時，彈出那個音高", settings.notePreview, onPreviewChanged);
    set (metronome, "節拍器", "播放時每拍響一聲，小節第一拍較響", settings.metronome, onMetronomeChanged);
    set (accompaniment, "伴奏", "和歌聲一起播放 MIDI 檔的其他聲部", settings.accompanimentOn, onAccompanimentChanged);

    // An interval of 0 makes the level continuous between 0 and 1.
    accompanimentLevel.setRange (0.0, 1.0, 0.0);
    accompanimentLevel.setValue (settings.accompanimentVolume, juce::dontSendNotification);
    accompanimentLevel.setTooltip (juce::String (juce::CharPointer_UTF8 ("伴奏音量")));
    accompanimentLevel.onValueChange = [this] {
        settings.accompanimentVolume = accompanimentLevel.getValue();

        if (onAccompanimentChanged)
            onAccompanimentChanged();
    };
    addAndMakeVisible (accompanimentLevel);
    // The accompaniment controls start disabled until setHasAccompaniment (true) is called.
    setHasAccompaniment (false);
}

void PlaybackSwitches::setHasAccompaniment (bool has)
{
    accompaniment.setEnabled (has);
    accompanimentLevel.setEnabled (has);
    accompaniment.setTooltip (juce::String (juce::CharPointer_UTF8 (has ? "和歌聲一起播放 MIDI 檔的其他聲部" : "這首歌沒有伴奏：拖進有和弦、低音或鼓的 MIDI 檔就會有")));
}

void PlaybackSwitches::setWorking (bool isWorking)
{
    // A repeated call with the same state returns early, so the timer is not restarted and nothing
    // is repainted.
    if (working == isWorking)
        return;

    working = isWorking;
    live.setTooltip (juce::String (juce::CharPointer_UTF8 (working ? "正在背景更新歌聲" : "每次修改後自動在背景重新生成歌聲，不必按「歌聲生成」")));

    if (working)
        startTimerHz (30);
    else
        stopTimer();

    repaint();
}

void PlaybackSwitches::resized()
{
    const auto h = getHeight();
    accompaniment.setBounds (0, 0, 64, h);
    accompanimentLevel.setBounds (accompaniment.getRight(), 0, 90, h);

    // The rest keep to the right, beside the output list.
    metronome.setBounds (getWidth() - 80, 0, 80, h);
    // The preview button sits 8 px left of the metronome, and the live button leaves a 22 px gap
    // before preview to hold the turning mark.
    preview.setBounds (metronome.getX() - 104, 0, 96, h);
    live.setBounds (preview.getX() - 22 - 96, 0, 96, h);
}

juce::Rectangle<float> PlaybackSwitches::markArea() const
{
    // The mark's column is 16 px wide, starting 2 px right of the live button; centred to 14 by
    // 14, it ends 4 px short of the preview button.
    return juce::Rectangle<float> ((float) live.getRight() + 2.0f, 0.0f, 16.0f, (float) getHeight()).withSizeKeepingCentre (14.0f, 14.0f);
}

void PlaybackSwitches::paint (juce::Graphics& g)
{
    if (! working)
        return;

    // A turning arc: work under way, without a number that would pretend to know how far.
    const auto area = markArea();
    juce::Path arc;
    // The arc spans 1.4π radians (252 degrees), starting at the current angle.
    arc.addCentredArc (area.getCentreX(), area.getCentreY(), area.getWidth() / 2.0f, area.getHeight() / 2.0f, angle, 0.0f, juce::MathConstants<float>::pi * 1.4f, true);
    g.setColour (juce::Colour (0xffffa500));
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PlaybackSwitches::timerCallback()
{
    // Each tick adds 0.35 rad; at 30 Hz that is 10.5 rad a second, about 1.7 turns. fmod keeps the
    // angle below 2π.
    angle = std::fmod (angle + 0.35f, juce::MathConstants<float>::twoPi);
    // The repaint area is grown by 2 px so the stroke's width and its rounded ends are covered.
    repaint (markArea().expanded (2.0f).getSmallestIntegerContainer());
}
