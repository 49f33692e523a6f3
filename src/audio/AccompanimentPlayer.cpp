#include "AccompanimentPlayer.h"

#include "score/Diagnostics.h"
#include "score/TempoMap.h"

#include <fluidsynth.h>

// The synthesiser and the settings it was made with, freed in that order.
struct AccompanimentPlayer::Engine
{
    explicit Engine (double sampleRate)
    {
        settings = new_fluid_settings();
        fluid_settings_setnum (settings, "synth.sample-rate", sampleRate);
        // The level is set by the mix; FluidSynth's own default is quiet.
        fluid_settings_setnum (settings, "synth.gain", 0.5);
        fluid_settings_setint (settings, "synth.reverb.active", 1);
        synth = new_fluid_synth (settings);
    }

    ~Engine()
    {
        if (synth != nullptr)
            delete_fluid_synth (synth);

        if (settings != nullptr)
            delete_fluid_settings (settings);
    }

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    double rate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

AccompanimentPlayer::AccompanimentPlayer()
    : juce::Thread ("Accompaniment loader")
{
    // FluidSynth's own messages are not the program's to print.
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function (level, nullptr, nullptr);
}

AccompanimentPlayer::~AccompanimentPlayer() { stopThread (-1); }

juce::File AccompanimentPlayer::soundFont()
{
    for (const auto* path : { "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2" })
        if (juce::File (path).existsAsFile())
            return juce::File (path);

    return {};
}

std::vector<AccompanimentPlayer::Event> AccompanimentPlayer::eventsOf (const juce::Array<accompanimentPart>& parts, const vocalMetadata& header, int (&madePrograms)[16])
{
    std::vector<Event> made;

    if (header.ticksPerBeat > 0)
    {
        const auto map = TempoMap::build (header.ticksPerBeat, header.tempoChanges);

        for (const auto& part : parts)
        {
            const auto channel = juce::jlimit (0, 15, part.channel - 1);
            madePrograms[channel] = part.program;

            for (const auto& note : part.notes)
            {
                made.push_back ({ TempoMap::secondsAtTick (map, note.start, header.ticksPerBeat), channel, note.pitch, juce::jlimit (1, 127, note.velocity) });
                made.push_back ({ TempoMap::secondsAtTick (map, note.end, header.ticksPerBeat), channel, note.pitch, 0 });
            }
        }
    }

    // A note let go before one struck at the same moment, so a repeated pitch sounds again.
    std::stable_sort (made.begin(), made.end(), [] (const Event& a, const Event& b) { return a.seconds < b.seconds || (a.seconds == b.seconds && a.velocity == 0 && b.velocity > 0); });
    return made;
}

void AccompanimentPlayer::setParts (const juce::Array<accompanimentPart>& parts, const vocalMetadata& header)
{
    int madePrograms[16] {};
    auto made = eventsOf (parts, header, madePrograms);

    // The song is settled after every edit: parts that play as before go on sounding
    // rather than start again from the play head. Only this thread writes the list.
    if (made == events && std::equal (std::begin (madePrograms), std::end (madePrograms), std::begin (programs)))
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    events.swap (made);
    std::copy (std::begin (madePrograms), std::end (madePrograms), std::begin (programs));
    eventsChanged = true;
    // The old list is freed on this thread, once the lock is let go.
}

void AccompanimentPlayer::prepare (double sampleRate, int blockSize)
{
    preparedBlock = juce::jmax (1, blockSize);
    scratch.setSize (2, preparedBlock * 2);
    rate = sampleRate;
    wantedRate = sampleRate;
    eventsChanged = true;

    if (! isThreadRunning())
        startThread();
}

bool AccompanimentPlayer::isReady() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return engine != nullptr && engine->rate == wantedRate.load();
}

void AccompanimentPlayer::run()
{
    // Loading a SoundFont reads megabytes: done here, never where it would hold the
    // window or the output.
    const auto font = soundFont();

    if (font == juce::File())
    {
        Diagnostics::write ("[AccompanimentPlayer] no General MIDI SoundFont installed");
        return;
    }

    // Loaded again when the output's rate changed meanwhile.
    for (auto loadRate = 0.0; loadRate != wantedRate.load() && ! threadShouldExit();)
    {
        loadRate = wantedRate.load();
        auto loaded = std::make_unique<Engine> (loadRate);
        loaded->rate = loadRate;

        if (loaded->synth == nullptr || fluid_synth_sfload (loaded->synth, font.getFullPathName().toRawUTF8(), 1) == FLUID_FAILED)
        {
            Diagnostics::write ("[AccompanimentPlayer] cannot load " + font.getFullPathName());
            return;
        }

        // The engine replaced two loads ago is surely out of the audio thread's hands.
        std::unique_ptr<Engine> old;
        const juce::SpinLock::ScopedLockType hold (lock);
        old = std::move (retired);
        retired = std::move (engine);
        engine = std::move (loaded);
        eventsChanged = true;
    }
}

void AccompanimentPlayer::strike (Engine& on, const Event& e)
{
    if (e.velocity > 0)
        fluid_synth_noteon (on.synth, e.channel, e.pitch, e.velocity);
    else
        fluid_synth_noteoff (on.synth, e.channel, e.pitch);
}

void AccompanimentPlayer::allNotesOff()
{
    for (int channel = 0; channel < 16; ++channel)
        fluid_synth_all_notes_off (engine->synth, channel);
}

void AccompanimentPlayer::render (const juce::AudioSourceChannelInfo& info, int from, int count)
{
    const auto gain = muted.load() ? 0.0f : volume.load();

    for (int done = 0; done < count;)
    {
        const auto length = juce::jmin (count - done, scratch.getNumSamples());
        fluid_synth_write_float (engine->synth, length, scratch.getWritePointer (0), 0, 1, scratch.getWritePointer (1), 0, 1);

        if (gain > 0.0f)
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->addFrom (c, info.startSample + from + done, scratch, juce::jmin (c, 1), 0, length, gain);

        done += length;
    }
}

void AccompanimentPlayer::addTo (const juce::AudioSourceChannelInfo& info, double startSeconds, bool playing)
{
    const juce::SpinLock::ScopedTryLockType hold (lock);

    // The list or the synthesiser is being replaced: this block goes without.
    if (! hold.isLocked() || engine == nullptr || engine->rate != rate)
        return;

    if (! playing)
    {
        // Stopped: the notes let go ring out for a while, then the synthesiser rests
        // (idle, its reverb only breathes values too small to hear).
        if (wasPlaying)
        {
            allNotesOff();
            ringing = (int) (releaseSeconds * rate);
        }

        wasPlaying = false;
        lastEnd = -1.0;

        if (ringing > 0)
        {
            render (info, 0, info.numSamples);
            ringing -= info.numSamples;
        }

        return;
    }

    const auto endSeconds = startSeconds + info.numSamples / rate;

    // A start, a seek or new parts: from the notes due from here on, with their programs.
    if (! wasPlaying || eventsChanged || std::abs (startSeconds - lastEnd) > 0.005)
    {
        allNotesOff();

        for (int channel = 0; channel < 16; ++channel)
            if (channel != 9)
                fluid_synth_program_change (engine->synth, channel, programs[channel]);

        next = (size_t) (std::lower_bound (events.begin(), events.end(), startSeconds, [] (const Event& e, double s) { return e.seconds < s; }) - events.begin());
        eventsChanged = false;
    }

    wasPlaying = true;
    lastEnd = endSeconds;

    // Rendered up to each event's sample, so every note starts exactly where it falls.
    int done = 0;

    while (done < info.numSamples)
    {
        while (next < events.size() && (int) std::floor ((events[next].seconds - startSeconds) * rate) <= done)
        {
            strike (*engine, events[next++]);
        }

        auto upTo = info.numSamples;

        if (next < events.size())
            upTo = juce::jlimit (done + 1, info.numSamples, (int) std::floor ((events[next].seconds - startSeconds) * rate));

        render (info, done, upTo - done);
        done = upTo;
    }
}

juce::AudioBuffer<float> AccompanimentPlayer::renderWhole (const juce::Array<accompanimentPart>& parts, const vocalMetadata& header, double sampleRate, double seconds)
{
    int programs[16] {};
    const auto events = eventsOf (parts, header, programs);
    const auto font = soundFont();
    Engine engine (sampleRate);

    if (font == juce::File() || engine.synth == nullptr || fluid_synth_sfload (engine.synth, font.getFullPathName().toRawUTF8(), 1) == FLUID_FAILED)
        return {};

    for (int channel = 0; channel < 16; ++channel)
        if (channel != 9)
            fluid_synth_program_change (engine.synth, channel, programs[channel]);

    // The last note rings on for its release.
    const auto end = juce::jmax (seconds, events.empty() ? 0.0 : events.back().seconds + releaseSeconds);
    juce::AudioBuffer<float> out (2, (int) std::ceil (end * sampleRate));
    out.clear();
    int done = 0;
    size_t next = 0;

    while (done < out.getNumSamples())
    {
        while (next < events.size() && (int) std::floor (events[next].seconds * sampleRate) <= done)
        {
            strike (engine, events[next++]);
        }

        auto upTo = out.getNumSamples();

        if (next < events.size())
            upTo = juce::jlimit (done + 1, out.getNumSamples(), (int) std::floor (events[next].seconds * sampleRate));

        upTo = juce::jmin (upTo, done + 4096);
        fluid_synth_write_float (engine.synth, upTo - done, out.getWritePointer (0), done, 1, out.getWritePointer (1), done, 1);
        done = upTo;
    }

    return out;
}
