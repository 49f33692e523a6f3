#include "PhraseCache.h"
#include "Readings.h"
#include "RecordedVoice.h"
#include "ShapingPool.h"
#include "VocalRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace
{
const juce::String lyric (juce::CharPointer_UTF8 ("天上的星星不說話地上的娃娃想媽媽天上的眼睛眨呀眨媽媽的心呀魯冰花家鄉的茶園開滿花"
                                                  "媽媽的心肝在天涯夜夜想起媽媽的話閃閃的淚光魯冰花"));

// A legato song at 120 bpm in 4/4: a quarter note a beat, back to back, with an eighth's
// breath at the end of every `barsPerPhrase` bars; words from a lyric with many different
// syllables, pitches within both voices' range.
createVocalRequest legato (const juce::String& model, int bars, int barsPerPhrase)
{
    const int pitches[] = { 60, 62, 64, 65, 67, 69, 67, 64, 62, 60, 57, 59 };
    createVocalRequest request;
    request.model = model;
    request.metadata.numberOfBars = bars;

    for (int i = 0; i < bars * 4; ++i)
    {
        const auto breath = (i + 1) % (barsPerPhrase * 4) == 0 ? 240 : 0;
        request.instruments.getReference (0).notes.add ({ i * 480, i * 480 + 480 - breath, juce::String::charToString (lyric[i % lyric.length()]), pitches[i % 12] });
    }

    return request;
}

double audioSecondsOf (const createVocalRequest& request)
{
    return request.instruments[0].notes.getLast().end / 960.0 + VocalRenderer::tailSeconds;
}

// 32 bars, 128 notes, sung from nothing (no phrase kept), on one core and on every core.
// rtf: render time over audio length.
void renderThirtyTwoBars (benchmark::State& state, const char* model)
{
    const auto request = legato (model, 32, 8);
    ShapingPool pool ((int) state.range (0));
    RenderOptions options;
    options.pool = &pool;
    juce::AudioBuffer<float> vocal;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (VocalRenderer::render (request, vocal, nullptr, options));
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    state.counters["rtf"] = seconds / (double) state.iterations() / audioSecondsOf (request);
}

// The song sung once with the phrase cache, then again and again after `edit` changes it
// (told how many times it has before).
void singAgainAfterEdits (benchmark::State& state, createVocalRequest request, const std::function<void (createVocalRequest&, int)>& edit)
{
    const auto folder = juce::File::createTempFile ("phrases");
    PhraseCache cache (folder, (juce::int64) 1024 * 1024 * 1024);
    RenderOptions options;
    options.cache = &cache;
    juce::AudioBuffer<float> vocal;
    VocalRenderer::render (request, vocal, nullptr, options);
    int edits = 0;

    for (auto _ : state)
    {
        edit (request, edits++);
        benchmark::DoNotOptimize (VocalRenderer::render (request, vocal, nullptr, options));
    }

    folder.deleteRecursively();
}

// 64 bars, again and again with one note changed each time: only that note's phrase is
// sung anew. Compare with renderSixtyFourBarsWhole.
void renderSixtyFourBarsAfterAnEdit (benchmark::State& state, const char* model)
{
    singAgainAfterEdits (state, legato (model, 64, 4), [] (createVocalRequest& request, int edit) {
        // A different note of a different phrase each time, to a pitch not sung before.
        request.instruments.getReference (0).notes.getReference ((edit * 37) % (64 * 4)).pitch = 48 + edit % 30;
    });
}

// The same song with curves drawn over all of it (pitch, loudness, breath), again and again
// with one loudness point moved each time, in the middle of a different phrase: only the
// phrase under it is sung anew. Compare with renderSixtyFourBarsWhole.
void renderSixtyFourBarsAfterACurveEdit (benchmark::State& state, const char* model)
{
    auto request = legato (model, 64, 4);
    const auto bar = 4 * request.metadata.ticksPerBeat;

    for (int b = 0; b < 64; ++b)
    {
        request.curves.loudness.add ({ b * bar, b % 2 == 0 ? -2.0 : 2.0 });
        request.curves.pitch.add ({ b * bar + bar / 2, b % 3 == 0 ? 30.0 : 0.0 });
        request.curves.breathiness.add ({ b * bar, 0.4 + 0.05 * (b % 4) });
    }

    singAgainAfterEdits (state, request, [] (createVocalRequest& edited, int edit) {
        // The second bar of a four-bar phrase, to a level not sung before.
        edited.curves.loudness.getReference (((edit * 5) % 16) * 4 + 1).value = -6.0 + 0.01 * edit;
    });
}

// The whole song sung from nothing, as the first time it is generated: no phrase kept.
// Compare with renderSixtyFourBarsAfterAnEdit.
void renderSixtyFourBarsWhole (benchmark::State& state, const char* model)
{
    const auto request = legato (model, 64, 4);
    juce::AudioBuffer<float> vocal;

    for (auto _ : state)
        benchmark::DoNotOptimize (VocalRenderer::render (request, vocal));
}

// Reading the recorded voice out of the program, as the first render does: every syllable's
// envelopes, noise and consonant. voice_MB: the memory it then takes.
void loadTheVoice (benchmark::State& state)
{
    size_t bytes = 0;

    for (auto _ : state)
    {
        const auto voice = RecordedVoice::fromProgram();
        bytes = voice->bytes();
        benchmark::DoNotOptimize (voice->error());
    }

    state.counters["voice_MB"] = (double) bytes / 1.0e6;
}

// Many notes: 10 000 notes of 42 ms (about seven minutes of audio), and 10 000 notes all
// at one tick, which one voice sings as one note. Their cost follows the audio, not the
// notes' summed lengths. s_per_audio_s: render time over audio length.
void renderTenThousandNotes (benchmark::State& state, bool atOneTick)
{
    createVocalRequest request;
    const auto words = lyric;

    for (int i = 0; i < 10000; ++i)
    {
        const auto start = atOneTick ? 0 : i * 40; // 40 ticks at 120 bpm: 42 ms
        request.instruments.getReference (0).notes.add ({ start, atOneTick ? 960 : start + 40, juce::String::charToString (words[i % words.length()]), 55 + i % 12 });
    }

    juce::AudioBuffer<float> vocal;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (VocalRenderer::render (request, vocal));
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    state.counters["audio_s"] = vocal.getNumSamples() / VocalRenderer::outputSampleRate;
    state.counters["s_per_audio_s"] = seconds / (double) state.iterations() / (vocal.getNumSamples() / VocalRenderer::outputSampleRate);
}

// The readings of 10 000 sung characters: song lines one after the other, as the notes of a
// long score are read.
void readTenThousandCharacters (benchmark::State& state)
{
    const juce::String lines (juce::CharPointer_UTF8 ("我們都是追夢的人你說過會陪我走到最後長長的路上只有我一個人風吹過了山頂吹過了海重來一次我還是會愛你"
                                                      "睡不著的夜裡想著你這首歌的音樂讓我快樂慢慢地走不要回頭銀行門口的長椅首都的夜晚很長"));
    std::vector<juce::juce_wchar> run;

    while (run.size() < 10000)
        run.push_back (lines[(int) (run.size() % (size_t) lines.length())]);

    for (auto _ : state)
        benchmark::DoNotOptimize (Readings::ofRun (run));
}

const auto cores = juce::SystemStats::getNumCpus();

BENCHMARK (readTenThousandCharacters)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderTenThousandNotes, of42ms, false)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK_CAPTURE (renderTenThousandNotes, atOneTick, true)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

BENCHMARK_CAPTURE (renderThirtyTwoBars, male, kDefaultVoiceModel)->Arg (1)->Arg (cores)->Unit (benchmark::kMillisecond)->MinTime (3.0)->UseRealTime();
BENCHMARK_CAPTURE (renderThirtyTwoBars, female, kFemaleVoiceModel)->Arg (1)->Arg (cores)->Unit (benchmark::kMillisecond)->MinTime (3.0)->UseRealTime();
BENCHMARK_CAPTURE (renderSixtyFourBarsWhole, male, kDefaultVoiceModel)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (renderSixtyFourBarsAfterAnEdit, male, kDefaultVoiceModel)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (renderSixtyFourBarsAfterACurveEdit, male, kDefaultVoiceModel)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (renderSixtyFourBarsWhole, female, kFemaleVoiceModel)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (renderSixtyFourBarsAfterAnEdit, female, kFemaleVoiceModel)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (renderSixtyFourBarsAfterACurveEdit, female, kFemaleVoiceModel)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK (loadTheVoice)->Unit (benchmark::kMillisecond);
} // namespace
