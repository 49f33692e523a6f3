#include "Readings.h"

#include "PinyinTable.h"
#include "score/LyricRules.h"

#include <algorithm>
#include <limits>

namespace ReadingTableData
{
extern const char* const syllables[];
extern const int syllableCount;
extern const int phraseCount;
extern const double logTotalWeight;
extern const unsigned short phraseCharacters[];
extern const unsigned short phraseReadings[];
extern const unsigned int phraseStarts[];
extern const float phraseWeights[];
extern const unsigned short characterChoices[];
extern const unsigned int characterChoiceStarts[];
} // namespace ReadingTableData

namespace
{
namespace Table = ReadingTableData;

int lengthOf (int phrase) { return (int) (Table::phraseStarts[phrase + 1] - Table::phraseStarts[phrase]); }

// The character at `depth` of a phrase, or -1 when the phrase is no longer: the table is in
// the order of the characters, so among phrases sharing their first `depth` characters the
// ones that end there come first.
int characterAt (int phrase, int depth) { return depth < lengthOf (phrase) ? (int) Table::phraseCharacters[Table::phraseStarts[phrase] + (unsigned) depth] : -1; }

struct Range
{
    int first = 0, last = 0; // phrases [first, last)

    bool empty() const { return first >= last; }
};

// Of the phrases in `range`, which share their first `depth` characters, those whose next
// character is `c`.
Range narrow (Range range, int depth, juce::juce_wchar c)
{
    int low = range.first, high = range.last;

    while (low < high)
    {
        const auto middle = low + (high - low) / 2;

        if (characterAt (middle, depth) < (int) c)
            low = middle + 1;
        else
            high = middle;
    }

    Range narrowed { low, low };
    high = range.last;

    while (narrowed.last < high)
    {
        const auto middle = narrowed.last + (high - narrowed.last) / 2;

        if (characterAt (middle, depth) <= (int) c)
            narrowed.last = middle + 1;
        else
            high = middle;
    }

    return narrowed;
}

struct Word
{
    int start = 0, length = 1;
    int phrase = -1; // -1: a character on its own
};

// The most probable words for a run of sung characters: the phrases' frequencies as a
// unigram model, a character alone as rare as the rarest phrase.
std::vector<Word> wordsOf (const std::vector<juce::juce_wchar>& run, size_t from, size_t to)
{
    const auto n = to - from;
    const auto alone = -Table::logTotalWeight;
    std::vector<double> best (n + 1, -std::numeric_limits<double>::infinity());
    std::vector<Word> last (n + 1);
    best[0] = 0.0;

    const auto relax = [&] (size_t end, double score, const Word& word) {
        if (score > best[end])
        {
            best[end] = score;
            last[end] = word;
        }
    };

    for (size_t s = 0; s < n; ++s)
    {
        relax (s + 1, best[s] + alone, { (int) s, 1, -1 });
        Range range { 0, Table::phraseCount };

        for (size_t depth = 0; s + depth < n; ++depth)
        {
            range = narrow (range, (int) depth, run[from + s + depth]);

            if (range.empty())
                break;

            const auto length = (int) depth + 1;

            if (length >= 2 && lengthOf (range.first) == length)
                relax (s + (size_t) length, best[s] + Table::phraseWeights[range.first] - Table::logTotalWeight, { (int) s, length, range.first });
        }
    }

    std::vector<Word> words;

    for (auto end = n; end > 0; end -= (size_t) last[end].length)
        words.push_back (last[end]);

    std::reverse (words.begin(), words.end());
    return words;
}

int toneOf (const juce::String& reading) { return reading.isEmpty() ? 0 : reading.getLastCharacter() - '0'; }

juce::String withTone (const juce::String& reading, int tone) { return reading.dropLastCharacters (1) + juce::String (tone); }

// A character that is a word of its own in a sung line: the sense it has alone, where
// that differs from its commonest sense inside words (很長, 為你, 跑得快).
juce::String aloneReading (juce::juce_wchar c)
{
    switch (c)
    {
        case 0x9577:
            return "chang2"; // 長
        case 0x70BA:
            return "wei4"; // 為
        case 0x5F97:
            return "de5"; // 得
        case 0x90FD:
            return "dou1"; // 都: "all" alone, "capital" only in words (首都, 都市)
        default:
            return PinyinTable::syllableOf (c);
    }
}

// 為 is "to be, as" (wéi) in 以…為… (以你為榮, 以此為家): a 以 a few characters before it.
bool readsAsWei2 (const std::vector<juce::juce_wchar>& run, size_t from, size_t at)
{
    constexpr size_t reach = 4;

    for (auto k = at; k > from && at - k < reach;)
        if (run[--k] == 0x4EE5) // 以
            return true;

    return false;
}

void readRun (const std::vector<juce::juce_wchar>& run, size_t from, size_t to, std::vector<juce::String>& readings)
{
    std::vector<bool> alone (run.size(), false), endsWord (run.size(), false);

    for (const auto& word : wordsOf (run, from, to))
    {
        const auto at = from + (size_t) word.start;

        for (int k = 0; k < word.length; ++k)
            readings[at + (size_t) k] = word.phrase < 0 ? aloneReading (run[at])
                                                        : juce::String (Table::syllables[Table::phraseReadings[Table::phraseStarts[word.phrase] + (unsigned) k]]);

        alone[at] = word.phrase < 0;
        endsWord[at + (size_t) word.length - 1] = true;
    }

    for (auto i = from; i < to; ++i)
    {
        const auto c = run[i];
        auto& reading = readings[i];

        // The tone a change follows is the next syllable's own, also where a word makes
        // it neutral (一個).
        auto next = i + 1 < to ? toneOf (readings[i + 1]) : 0;

        if (next == 5)
            next = toneOf (PinyinTable::syllableOf (run[i + 1]));

        if (c == 0x4E0D && reading.startsWith ("bu") && (toneOf (reading) == 2 || toneOf (reading) == 4)) // 不
        {
            reading = withTone (reading, next == 4 ? 2 : 4);
        }
        else if (c == 0x4E00 && reading.startsWith ("yi") && toneOf (reading) != 5) // 一
        {
            // A number keeps its tone: last in the line or before a neutral syllable, counted
            // (第一) or meaning "one and only" (唯一, 統一, 萬一).
            const auto previous = i > from ? run[i - 1] : 0;
            const auto counted = juce::String (juce::CharPointer_UTF8 ("第唯統萬")).containsChar (previous);

            if (i + 1 >= to || counted || next == 0 || (endsWord[i] && toneOf (readings[i + 1]) == 5))
                reading = withTone (reading, 1);
            else
                reading = withTone (reading, next == 4 ? 2 : 4);
        }
        else if (c == 0x9577 && alone[i] && i + 1 < to && run[i + 1] == 0x5F97) // 長得
        {
            reading = "zhang3";
        }
        else if (c == 0x5730 && alone[i] && i >= from + 2 && run[i - 1] == run[i - 2]) // 慢慢地
        {
            reading = "de5";
        }
        else if (c == 0x5F97 && alone[i] && i > from && juce::String (juce::CharPointer_UTF8 ("我你他她它們咱也就都還")).containsChar (run[i - 1])) // 我得走
        {
            reading = "dei3";
        }
        else if (c == 0x6559 && alone[i] && i + 1 < to && juce::String (juce::CharPointer_UTF8 ("我你他她它們咱大家")).containsChar (run[i + 1])) // 教我唱
        {
            reading = "jiao1";
        }
        else if (c == 0x70BA && alone[i] && readsAsWei2 (run, from, i)) // 以你為榮
        {
            reading = "wei2";
        }
    }
}
} // namespace

std::vector<juce::String> Readings::ofRun (const std::vector<juce::juce_wchar>& run)
{
    // A held syllable ("-") is no word: the words on either side of it are read together,
    // as they are sung.
    std::vector<juce::juce_wchar> words;
    std::vector<size_t> places;

    for (size_t i = 0; i < run.size(); ++i)
    {
        if (! isContinuation (run[i]))
        {
            words.push_back (run[i]);
            places.push_back (i);
        }
    }

    std::vector<juce::String> read (words.size());

    for (size_t i = 0; i < words.size();)
    {
        if (! isSungCharacter (words[i]))
        {
            ++i;
            continue;
        }

        auto end = i;

        while (end < words.size() && isSungCharacter (words[end]))
            ++end;

        readRun (words, i, end, read);
        i = end;
    }

    std::vector<juce::String> readings (run.size());

    for (size_t k = 0; k < words.size(); ++k)
        readings[places[k]] = read[k];

    return readings;
}

std::vector<juce::String> Readings::choicesFor (juce::juce_wchar character)
{
    if (! isSungCharacter (character))
        return {};

    // The character's reading alone (Taiwan's, where Unihan gives two) leads: the phrase
    // table's frequencies of characters alone rank rare readings too high (我 as e3).
    const auto at = (unsigned) (character - PinyinTable::firstCharacter);
    std::vector<juce::String> choices;

    if (const auto own = aloneReading (character); own.isNotEmpty())
        choices.push_back (own);

    for (auto i = Table::characterChoiceStarts[at]; i < Table::characterChoiceStarts[at + 1]; ++i)
        if (const juce::String reading (Table::syllables[Table::characterChoices[i]]); std::find (choices.begin(), choices.end(), reading) == choices.end())
            choices.push_back (reading);

    return choices;
}

std::vector<juce::String> Readings::ofLine (const juce::String& line)
{
    std::vector<juce::juce_wchar> characters;

    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
        characters.push_back (*p);

    const auto all = ofRun (characters);
    std::vector<juce::String> sung;

    for (size_t i = 0; i < characters.size(); ++i)
        if (isSungCharacter (characters[i]))
            sung.push_back (all[i]);

    return sung;
}
