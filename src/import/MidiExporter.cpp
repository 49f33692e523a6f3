#include "MidiExporter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int channel = 1;
constexpr juce::uint8 velocity = 100;
constexpr int lyricEvent = 5;

// A curve written as controller steps: at each point, and along a slope every 32nd note,
// so the file rises and falls as the curve does.
template <typename ToMessage>
void addCurve (const juce::Array<curvePoint>& points, int ticksPerBeat, ToMessage toMessage, std::vector<std::pair<int, juce::MidiMessage>>& out)
{
    const auto step = juce::jmax (1, ticksPerBeat / 8);

    for (int i = 0; i < points.size(); ++i)
    {
        const auto& point = points.getReference (i);
        out.push_back ({ point.tick, toMessage (point.value) });

        if (i + 1 < points.size())
        {
            const auto& next = points.getReference (i + 1);

            if (next.value != point.value)
                for (auto tick = point.tick + step; tick < next.tick; tick += step)
                    out.push_back ({ tick, toMessage (point.value + (next.value - point.value) * (tick - point.tick) / (double) (next.tick - point.tick)) });
        }
    }
}

int bendOf (double cents) { return juce::jlimit (0, 16383, 8192 + juce::roundToInt (cents / (MidiExporter::bendSemitones * 100.0) * 8192.0)); }

// The expression value whose gain, as the renderer takes it ((value / 127)^2), is the
// loudness in dB.
int expressionOf (double decibels) { return juce::jlimit (0, 127, juce::roundToInt (127.0 * std::pow (10.0, decibels / 40.0))); }
} // namespace

MidiExporter::Clipped MidiExporter::clippedIn (const createVocalRequest& score)
{
    Clipped clipped;

    for (const auto& point : score.curves.pitch)
        if (std::abs (point.value) > bendSemitones * 100.0 + 0.5)
            ++clipped.bends;

    for (const auto& point : score.curves.loudness)
        if (point.value > 0.0)
            ++clipped.loudness;

    return clipped;
}

juce::MidiFile MidiExporter::toMidiFile (const createVocalRequest& score)
{
    juce::MidiMessageSequence conductor;

    for (const auto& change : score.metadata.tempoChanges)
        if (change.tempo > 0.0)
            conductor.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / change.tempo)), change.time);

    for (const auto& change : score.metadata.timeSignatureChanges)
        conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (change.numerator, change.denominator), change.time);

    conductor.sort();

    // At one tick, a note ends before the next one's lyric and start, so notes sung one
    // right after the other read back as they were.
    struct Event
    {
        int tick, order;
        juce::MidiMessage message;
    };

    std::vector<Event> events;

    if (! score.instruments.isEmpty())
    {
        for (const auto& note : score.instruments.getReference (0).notes)
        {
            const auto pitch = juce::jlimit (0, 127, note.pitch);

            // A chosen reading goes with its word, as "行(hang2)", or alone where the note
            // has only its reading.
            if (const auto lyric = note.reading.isEmpty() ? note.word : note.word.isEmpty() ? note.reading
                                                                                            : note.word + "(" + note.reading + ")";
                lyric.isNotEmpty())
                events.push_back ({ note.start, 1, juce::MidiMessage::textMetaEvent (lyricEvent, lyric) });

            events.push_back ({ note.start, 2, juce::MidiMessage::noteOn (channel, pitch, velocity) });
            // A note without length still ends after it starts.
            events.push_back ({ juce::jmax (note.start, note.end), note.end > note.start ? 0 : 3, juce::MidiMessage::noteOff (channel, pitch) });
        }
    }

    // The curves, before any note at their tick. The bend range first: 2 semitones.
    std::vector<std::pair<int, juce::MidiMessage>> curves;
    const auto ticksPerBeat = juce::jmax (1, score.metadata.ticksPerBeat);

    if (! score.curves.pitch.isEmpty())
    {
        for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 0 }, { 6, bendSemitones }, { 38, 0 } })
            curves.push_back ({ 0, juce::MidiMessage::controllerEvent (channel, number, value) });

        addCurve (
            score.curves.pitch, ticksPerBeat, [] (double cents) { return juce::MidiMessage::pitchWheel (channel, bendOf (cents)); }, curves);
    }

    addCurve (
        score.curves.loudness, ticksPerBeat, [] (double decibels) { return juce::MidiMessage::controllerEvent (channel, 11, expressionOf (decibels)); }, curves);

    for (const auto& [tick, message] : curves)
        events.push_back ({ tick, -1, message });

    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });

    juce::MidiMessageSequence melody;

    for (const auto& event : events)
        melody.addEvent (event.message, event.tick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (juce::jlimit (1, 32767, score.metadata.ticksPerBeat));
    file.addTrack (conductor);
    file.addTrack (melody);

    // Each part of the accompaniment goes back as a track of its own, named, on its own
    // channel and program, notes let go before others start at the same tick.
    for (const auto& part : score.accompaniment)
    {
        const auto partChannel = juce::jlimit (1, 16, part.channel);
        juce::MidiMessageSequence track;

        if (part.name.isNotEmpty())
            track.addEvent (juce::MidiMessage::textMetaEvent (3, part.name), 0);

        if (partChannel != accompanimentPart::drumChannel)
            track.addEvent (juce::MidiMessage::programChange (partChannel, juce::jlimit (0, 127, part.program)), 0);

        for (const auto& note : part.notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (partChannel, juce::jlimit (0, 127, note.pitch), (juce::uint8) juce::jlimit (1, 127, note.velocity)), note.start);
            track.addEvent (juce::MidiMessage::noteOff (partChannel, juce::jlimit (0, 127, note.pitch)), juce::jmax (note.start, note.end));
        }

        track.sort();
        file.addTrack (track);
    }

    return file;
}

juce::Result MidiExporter::write (const createVocalRequest& score, const juce::File& target)
{
    if (target.isDirectory())
        return juce::Result::fail (target.getFullPathName() + " is a folder");

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("cannot create " + target.getParentDirectory().getFullPathName());

    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! toMidiFile (score).writeTo (out, 1))
            return juce::Result::fail ("cannot write " + target.getFullPathName());

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    return juce::Result::ok();
}
