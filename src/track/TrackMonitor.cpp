/*
 * Lays the position, tempo and meter fields side by side and routes what is typed into them. A
 * position goes to onSeek, while tempo and meter go to their editors, with atBarStart deciding
 * whether the edit gets a mark of its own. showPosition keeps the fields' ticks, atBarStart and
 * the read-outs current, so an entry commits at whatever position was shown last.
 */
#include "TrackMonitor.h"

TrackMonitor::TrackMonitor (vocalMetadata& s, TempoEditor& t, TimeSignatureEditor& m)
    : score (s)
    , tempoEditor (t)
    , timeSignatureEditor (m)
{
    barsController = std::make_unique<BarsController> (score, timeSignatureEditor);
    barsController->onPositionEntered = [this] (int tick) {
        if (onSeek)
            onSeek (tick);
    };
    addAndMakeVisible (*barsController);

    tempoController = std::make_unique<TempoController> (tempoEditor);
    // atBarStart is read when the entry is committed, not when the lambda is made, so it follows
    // the latest showPosition.
    tempoController->onTempoEntered = [this] (int tick, int bpm) { tempoEditor.setTempoAt (tick, bpm, atBarStart); };
    addAndMakeVisible (*tempoController);

    timeSignatureController = std::make_unique<TimeSignatureController> (timeSignatureEditor);
    timeSignatureController->onTimeSignatureEntered = [this] (int tick, int numerator, int denominator) {
        timeSignatureEditor.setTimeSignatureAt (tick, numerator, denominator, atBarStart);
    };
    addAndMakeVisible (*timeSignatureController);

    const auto tip = [] (InputLabel& field, const char* text) { field.setTooltip (juce::String (juce::CharPointer_UTF8 (text))); };
    tip (*barsController, "播放位置（小節:拍:十六分音符），按兩下輸入");
    tip (*tempoController, "速度（每分鐘拍數），按兩下輸入");
    tip (*timeSignatureController, "拍號（例如 3/4），按兩下輸入");

    // 160 by 30 is the sum of the three widths resized gives: 80 + 40 + 40.
    setSize (160, 30);
}

TrackMonitor::~TrackMonitor() = default;

void TrackMonitor::resized()
{
    barsController->setBounds (0, 0, 80, 30);
    tempoController->setBounds (80, 0, 40, 30);
    timeSignatureController->setBounds (120, 0, 40, 30);
}

void TrackMonitor::showPosition (int tick, const BarsData& position)
{
    barsController->setPosition (position.bar, position.beat, position.sixteenth);
    // This decides whether the next typed tempo or meter starts a mark at this tick or changes the
    // one in force.
    atBarStart = position.isBarStart;

    tempoController->tick = tick;
    // tempoAt returns a double, which is clamped to 0..1e9 before the int cast. A fractional tempo
    // is truncated, so 96.7 shows as 96.
    tempoController->setText (juce::String ((int) juce::jlimit (0.0, 1.0e9, tempoController->tempoEditor.tempoAt (tick))));

    timeSignatureController->tick = tick;
    const auto meter = timeSignatureController->timeSignatureEditor.meterAt (tick);
    timeSignatureController->setText (juce::String (meter.numerator) + "/" + juce::String (meter.denominator));
}
