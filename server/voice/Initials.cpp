#include "Initials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct Initial
{
    const char* letters;
    Initials::Kind kind;
    // Sung length at 120 bpm: from measurements of sung Mandarin (fricatives and
    // affricates 80 to 150 ms, aspirated ones the longest), stops by their closure.
    double seconds;
    // The noise's level against the vowel, dB, as a singer carries it through the line:
    // sibilants some 6 to 10 dB under it (the retroflex and palatal ones, whose noise lies
    // lowest, the loudest), the labiodental and velar fricatives softer. A syllable read
    // alone holds them further under its vowel.
    double level = 0.0;
};

// Two-letter initials first, so "zh" is not taken for "z".
constexpr Initial initials[] = {
    { "zh", Initials::Kind::affricate, 0.10, -6.0 },
    { "ch", Initials::Kind::affricate, 0.13, -6.0 },
    { "sh", Initials::Kind::fricative, 0.13, -6.0 },
    { "b", Initials::Kind::stop, 0.06 },
    { "p", Initials::Kind::stop, 0.09 },
    { "m", Initials::Kind::voiced, 0.08 },
    { "f", Initials::Kind::fricative, 0.11, -16.0 },
    { "d", Initials::Kind::stop, 0.06 },
    { "t", Initials::Kind::stop, 0.09 },
    { "n", Initials::Kind::voiced, 0.08 },
    { "l", Initials::Kind::voiced, 0.07 },
    { "g", Initials::Kind::stop, 0.06 },
    { "k", Initials::Kind::stop, 0.09 },
    { "h", Initials::Kind::fricative, 0.09, -14.0 },
    { "j", Initials::Kind::affricate, 0.10, -7.0 },
    { "q", Initials::Kind::affricate, 0.13, -8.0 },
    { "x", Initials::Kind::fricative, 0.13, -9.0 },
    { "r", Initials::Kind::voiced, 0.09 },
    { "z", Initials::Kind::affricate, 0.10, -10.0 },
    { "c", Initials::Kind::affricate, 0.13, -10.0 },
    { "s", Initials::Kind::fricative, 0.13, -10.0 },
};

constexpr double referenceBeat = 0.5;

const Initial* find (const juce::String& pinyin)
{
    for (const auto& initial : initials)
    {
        const auto length = (int) std::strlen (initial.letters);

        if (pinyin.startsWith (initial.letters) && pinyin.length() > length && juce::String ("aeiouv").containsChar (pinyin[length]))
            return &initial;
    }

    return nullptr;
}
} // namespace

juce::String Initials::of (const juce::String& pinyin)
{
    const auto* found = find (pinyin);
    return found != nullptr ? juce::String (found->letters) : juce::String();
}

Initials::Kind Initials::kindOf (const juce::String& pinyin)
{
    const auto* found = find (pinyin);
    return found != nullptr ? found->kind : Kind::none;
}

double Initials::sungSeconds (const juce::String& pinyin, double beatSeconds)
{
    const auto* found = find (pinyin);

    if (found == nullptr)
        return 0.0;

    // Slower songs lengthen consonants, less than they lengthen the notes.
    return found->seconds * std::clamp (std::sqrt (beatSeconds / referenceBeat), 0.8, 1.25);
}

std::optional<double> Initials::sungLevel (const juce::String& pinyin)
{
    const auto* found = find (pinyin);

    if (found == nullptr || (found->kind != Kind::fricative && found->kind != Kind::affricate))
        return std::nullopt;

    return found->level;
}
