#pragma once

#include "MelCepstrum.h"

#include <array>
#include <string>
#include <vector>

// One recorded syllable as the voice keeps it, analysed: where its parts lie, and frame by
// frame (every `hop` samples from its start) its spectral envelope, how much of its sound
// is noise in each band, its level and its pitch. An unvoiced initial's samples are kept as
// recorded; everything voiced is sung again from the envelopes.
struct RecordedSyllable
{
    // The bands the noise share is measured in (Hz), to the recordings' 16 kHz and above.
    static constexpr std::array<float, 9> bandEdges { 0.0f, 1000.0f, 2000.0f, 3000.0f, 4000.0f, 6000.0f, 8000.0f, 11000.0f, 16000.0f };
    static constexpr int bands = (int) bandEdges.size() - 1;

    std::string name; // toneless pinyin, "zhong"
    int initial = 0; // Initials::Kind
    bool voicedInitial = false;

    // Samples from the start of the initial (or of the voice) to the end of the sound, and
    // in them: where the glide or vowel begins, where the last vowel sound begins (after a
    // medial glide), where a final nasal begins (the length when there is none), and where
    // the vowel starts to fade.
    int length = 0, vowelStart = 0, mainVowelStart = 0, codaStart = 0, decayStart = 0;

    // The loudest 10 ms of the vowel and the median level of its steady part, as RMS.
    float level = 0.0f, sustainLevel = 0.0f;

    // Where the kept sound starts in the recording it was analysed from (not kept in the
    // voice file).
    int offset = 0;

    int hop = 1;
    std::vector<float> consonant; // an unvoiced initial's samples, [0, vowelStart)
    std::vector<float> cepstra; // MelCepstrum::size a frame
    std::vector<float> aperiodicity; // `bands` a frame, 0 periodic to 1 noise
    std::vector<float> levels; // RMS around each frame
    std::vector<float> frequencies; // Hz, 0 where unvoiced

    int frames() const { return (int) levels.size(); }
};
