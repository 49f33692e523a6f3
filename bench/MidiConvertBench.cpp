#include "MidiScoreConverter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::string vlq (unsigned value)
{
    std::string out (1, (char) (value & 0x7f));

    while ((value >>= 7) != 0)
        out.insert (out.begin(), (char) (0x80 | (value & 0x7f)));

    return out;
}

std::string be32 (unsigned v) { return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v }; }

// About 1 MiB: 20 000 tempo changes in one track, 200 000 notes in another (running
// status, so each note is a few bytes, as real files are written).
std::string largeFile()
{
    std::string tempos;

    for (int i = 0; i < 20000; ++i)
        tempos += vlq (i == 0 ? 0 : 240) + std::string ("\xff\x51\x03", 3) + std::string { (char) 0x07, (char) (0xa1 + i % 40), (char) 0x20 };

    tempos += std::string ("\x00\xff\x2f\x00", 4);

    std::string notes = std::string ("\x00\x90", 2);

    for (int i = 0; i < 200000; ++i)
    {
        const auto pitch = (char) (48 + i % 24);
        notes += (i == 0 ? std::string() : vlq (0)) + std::string { pitch, (char) 100 } + vlq (24) + std::string { pitch, (char) 0 };
    }

    notes += std::string ("\x00\xff\x2f\x00", 4);

    return "MThd" + be32 (6) + std::string ("\x00\x01\x00\x02\x01\xe0", 6) + "MTrk" + be32 ((unsigned) tempos.size()) + tempos + "MTrk"
           + be32 ((unsigned) notes.size()) + notes;
}

// Converts `file` over and over; the last score is left for the counters.
midiConverterResult convertEachRound (benchmark::State& state, const std::string& file)
{
    midiConverterResult score;

    for (auto _ : state)
    {
        score = {};
        benchmark::DoNotOptimize (MidiScoreConverter::convert (file.data(), file.size(), score));
    }

    state.counters["bytes"] = (double) file.size();
    state.counters["notes"] = score.instruments.isEmpty() ? 0.0 : (double) score.instruments[0].notes.size();
    return score;
}

void convertLargeMidiFile (benchmark::State& state)
{
    const auto score = convertEachRound (state, largeFile());
    state.counters["tempos"] = (double) score.metadata.tempoChanges.size();
}

// Files made to be slow, each just under the service's 2 MiB: 32767 ticks a beat with a
// lyric and a note on every tick, in one track (`lyricsInTheirTrack` 0) or in a track of
// their own beside the notes' (1), or notes on all 16 channels of one track with a lyric
// on every tick (2).
std::string craftedFile (int kind)
{
    const std::string character ("\xe5\x95\x8a", 3); // 啊
    const auto limit = (size_t) 2 * 1024 * 1024 - 4096;
    std::string notes, lyrics;

    // Each tick: its lyric, a note on, and the note off a tick later.
    for (unsigned tick = 0; notes.size() + lyrics.size() < limit; ++tick)
    {
        const auto channel = kind == 2 ? (char) (tick % 16) : (char) 0;
        const auto pitch = (char) (48 + tick % 24);

        if (kind == 1)
            lyrics += vlq (tick == 0 ? 0 : 1) + std::string ("\xff\x05\x03", 3) + character;
        else
            notes += vlq (0) + std::string ("\xff\x05\x03", 3) + character;

        notes += vlq (0) + std::string { (char) (0x90 | channel), pitch, (char) 100 } + vlq (1) + std::string { (char) (0x80 | channel), pitch, (char) 0 };
    }

    notes += std::string ("\x00\xff\x2f\x00", 4);
    const auto tracks = kind == 1 ? 2u : 1u;
    auto file = "MThd" + be32 (6) + std::string { 0, 1, 0, (char) tracks, 0x7f, (char) 0xff } + "MTrk" + be32 ((unsigned) notes.size()) + notes;

    if (kind == 1)
        file += "MTrk" + be32 ((unsigned) (lyrics.size() + 4)) + lyrics + std::string ("\x00\xff\x2f\x00", 4);

    return file;
}

void convertCraftedMidiFile (benchmark::State& state) { convertEachRound (state, craftedFile ((int) state.range (0))); }

BENCHMARK (convertLargeMidiFile)->Unit (benchmark::kMillisecond);
BENCHMARK (convertCraftedMidiFile)->ArgName ("kind")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
} // namespace
