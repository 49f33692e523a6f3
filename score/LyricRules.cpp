/*
 * Reads lyric text as a row of words, the characters that take a note: sung characters, gaps and
 * continuations. A sung character may be followed by a reading mark in parentheses. tokensOf is
 * the shared parser, and splitting, readings, replacing and rearranging all walk its tokens, so
 * word indices line up across them and a mark travels with its word. The editing functions leave
 * every other character, punctuation included, where it stands. The checks flag any character that
 * is neither a word nor listed punctuation.
 */
#include "LyricRules.h"

#include "Pinyin.h"

namespace
{
// 、。﹐﹔﹕！＃＄％＆，．：；？＠「」『』
constexpr juce::juce_wchar fullWidthPunctuation[] = {
    0x3001,
    0x3002,
    0xFE50,
    0xFE54,
    0xFE55,
    0xFF01,
    0xFF03,
    0xFF04,
    0xFF05,
    0xFF06,
    0xFF0C,
    0xFF0E,
    0xFF1A,
    0xFF1B,
    0xFF1F,
    0xFF20,
    0x300C,
    0x300D,
    0x300E,
    0x300F
};

constexpr juce::juce_wchar halfWidthPunctuation[] = {
    ' ',
    '.',
    ',',
    ';',
    ':',
    '!',
    '#',
    '$',
    '%',
    '&',
    '"',
    '`',
    '@',
    '[',
    ']',
    '{',
    '}',
    '\n',
    '\r'
};

template <size_t size>
bool isOneOf (juce::juce_wchar c, const juce::juce_wchar (&set)[size])
{
    return std::find (std::begin (set), std::end (set), c) != std::end (set);
}

// The framework's UTF-8 reader stops at the terminator even inside a broken sequence,
// so malformed text yields stray code points, never a read past the end.
template <typename Visitor>
bool forEachCodePoint (const juce::String& text, Visitor&& visit)
{
    // Stops at the first code point `visit` rejects and returns false; returns true once the whole
    // text is walked.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! visit (p.getAndAdvance()))
            return false;

    return true;
}
} // namespace

// The printable characters of both punctuation sets, in the same order; space and line breaks are
// accepted but not listed.
const char* const kLyricsHintLine = "、。﹐﹔﹕！＃＄％＆，．：；？＠「」『』.,;:!#$%&\"`@[]{}";

// Only this block counts as sung; describeCharacter reports Han characters outside it as out of
// range.
bool isSungCharacter (juce::juce_wchar c) { return c >= 0x4E00 && c <= 0x9FA5; }

bool isWordGap (juce::juce_wchar c) { return c == '_' || c == 0xFF3F; }

bool isContinuation (juce::juce_wchar c) { return c == '-' || c == 0xFF0D; }

namespace
{
// Takes a note: a sung character, a gap or a continuation.
bool takesANote (juce::juce_wchar c) { return isSungCharacter (c) || isWordGap (c) || isContinuation (c); }
} // namespace

namespace
{
struct Token
{
    juce::juce_wchar character;
    juce::String reading; // marked after a sung character, numbered
    int begin = 0, end = 0; // in the text, the mark included
};

// The text's characters with the reading marks taken out and handed to the characters
// they follow.
std::vector<Token> tokensOf (const juce::String& text)
{
    // A reading is a syllable and its tone: a longer run is no mark.
    constexpr int longestMark = 12;
    std::vector<Token> tokens;
    tokens.reserve ((size_t) text.length());
    int index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Positions count code points, matching the String indices that replaceWords and
        // arrangeWords cut at.
        tokens.push_back ({ c, {}, index, index + 1 });
        ++index;

        // Only a sung character directly followed by an ASCII or full-width opening parenthesis
        // can carry a mark.
        if (! isSungCharacter (c) || (*p != '(' && *p != 0xFF08))
            continue;

        auto q = p + 1;
        juce::String inside;

        // Reads up to 13 characters, so that a run that is too long is seen and rejected below.
        while (! q.isEmpty() && *q != ')' && *q != 0xFF09 && inside.length() <= longestMark)
            inside += juce::String::charToString (q.getAndAdvance());

        // An unclosed or over-long run is no mark: its parenthesis and letters stay as tokens of
        // their own.
        if (q.isEmpty() || inside.length() > longestMark)
            continue;

        // Taken only when Pinyin::toNumbered accepts it; for a first character with a three-letter
        // mark, begin is 0 and end is 6, and p moves past the closing parenthesis.
        if (const auto numbered = Pinyin::toNumbered (inside); numbered.isNotEmpty())
        {
            tokens.back().reading = numbered;
            index += inside.length() + 2;
            tokens.back().end = index;
            p = q + 1;
        }
    }

    return tokens;
}
} // namespace

juce::StringArray splitLyrics (const juce::String& text)
{
    juce::StringArray sung;

    // Characters that take no note, such as punctuation, add nothing, so entry k is the k-th word.
    for (const auto& token : tokensOf (text))
        if (isSungCharacter (token.character))
            sung.add (juce::String::charToString (token.character));
        else if (isWordGap (token.character))
            sung.add ({});
        else if (isContinuation (token.character))
            sung.add (kContinuationWord);

    return sung;
}

juce::StringArray lyricReadings (const juce::String& text)
{
    juce::StringArray readings;

    // Same filter as splitLyrics, so each reading sits at its word's index; a word without a mark
    // gets an empty reading.
    for (const auto& token : tokensOf (text))
        if (takesANote (token.character))
            readings.add (token.reading);

    return readings;
}

juce::String replaceWords (const juce::String& text, int index, const juce::StringArray& words)
{
    std::vector<Token> wordTokens;

    for (const auto& token : tokensOf (text))
        if (takesANote (token.character))
            wordTokens.push_back (token);

    const auto gap = juce::String::charToString (0xFF3F);
    const auto existing = (int) wordTokens.size();
    auto result = text;
    juce::String tail;

    // From the last word back, so the places of the earlier ones still hold; words past
    // the text's last follow gaps up to `index`.
    for (int k = words.size() - 1; k >= 0; --k)
    {
        // An empty word is written as a full-width gap, so it still holds its note.
        const auto word = words[k].isEmpty() ? gap : words[k];

        // Words past the text's end gather in `tail`, built back to front so that they keep their
        // order.
        if (const auto at = index + k; at >= existing)
        {
            tail = word + tail;
        }
        else
        {
            const auto& token = wordTokens[(size_t) at];
            const auto same = juce::String::charToString (token.character) == word;
            // An unchanged character keeps its reading mark, because only the character itself is
            // replaced; a new word replaces both the character and its mark.
            result = result.replaceSection (token.begin, same ? 1 : token.end - token.begin, word);
        }
    }

    // Fills the distance to `index` with gaps: for three words, index 5 and two new words, the
    // result is the text, two gaps and both words.
    return result + juce::String::repeatedString (gap, juce::jmax (0, index - existing)) + tail;
}

juce::String arrangeWords (const juce::String& text, const std::vector<int>& order)
{
    std::vector<Token> words;

    for (const auto& token : tokensOf (text))
        if (takesANote (token.character))
            words.push_back (token);

    const auto count = (int) words.size();
    std::vector<bool> kept ((size_t) count, false);

    // Words not named in `order`, and indices at or past the count, are dropped.
    for (const auto index : order)
        if (index >= 0 && index < count)
            kept[(size_t) index] = true;

    // The words kept, in their new order; and the gaps before each of them (the last
    // entry: the gaps after them all).
    std::vector<int> survivors;
    std::vector<int> gapsBefore (1, 0);

    for (const auto index : order)
    {
        if (index >= 0 && index < count)
        {
            survivors.push_back (index);
            gapsBefore.push_back (0);
        }
        else if (index < 0)
        {
            // Each negative entry adds a gap before the next word kept, or after all of them when
            // it comes last.
            ++gapsBefore.back();
        }
    }

    const auto gap = juce::String::charToString (0xFF3F);
    juce::String result;
    int from = 0, slot = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& token = words[(size_t) i];
        // Text between words, punctuation included, stays in place; only the words move.
        result += text.substring (from, token.begin);
        from = token.end;

        if (! kept[(size_t) i])
            continue;

        // This place takes the next kept word in the new order.
        const auto& word = words[(size_t) survivors[(size_t) slot]];
        // With words A, B, C and order {2, -1, 0}: A's place takes C, B is dropped, and C's place
        // takes a gap and then A.
        result += juce::String::repeatedString (gap, gapsBefore[(size_t) slot]) + text.substring (word.begin, word.end);
        ++slot;
    }

    return result + text.substring (from) + juce::String::repeatedString (gap, gapsBefore.back());
}

int countSung (const juce::String& text)
{
    int count = 0;

    forEachCodePoint (text, [&] (juce::juce_wchar c) {
        // Gaps are not counted here, unlike in splitLyrics.
        count += isSungCharacter (c) || isContinuation (c) ? 1 : 0;
        return true;
    });

    return count;
}

std::vector<int> invalidLyricsPositions (const juce::String& text)
{
    std::vector<int> positions;

    for (const auto& token : tokensOf (text))
        if (! (isOneOf (token.character, fullWidthPunctuation) || isOneOf (token.character, halfWidthPunctuation) || takesANote (token.character)))
            positions.push_back (token.begin);

    return positions;
}

juce::String describeCharacter (juce::juce_wchar c)
{
    // At least four hex digits: 0x41 gives U+0041, and 0x1F600 gives U+1F600.
    const auto code = "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4);
    const auto named = [&] (const char* kind) { return juce::String (juce::CharPointer_UTF8 (kind)) + " " + code; };

    // Checked first, so a tab or a line break is reported as a control character rather than as
    // whitespace.
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
        return named ("控制字元");

    if (juce::CharacterFunctions::isWhitespace (c) || c == 0xa0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200b))
        return named ("空白字元");

    if ((c >= 0x1f000 && c <= 0x1faff) || (c >= 0x2600 && c <= 0x27bf) || c == 0xfe0f || c == 0x200d)
        return named ("表情符號");

    // Han characters outside the sung block are shown themselves, in quotes, together with their
    // code.
    if ((c >= 0x3400 && c <= 0x4dbf) || (c > 0x9fa5 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x3ffff))
        return juce::String (juce::CharPointer_UTF8 ("「")) + juce::String::charToString (c) + juce::String (juce::CharPointer_UTF8 ("」（")) + named ("超出可唱範圍的漢字")
               + juce::String (juce::CharPointer_UTF8 ("）"));

    // Other supplementary and private-use characters get only a label and their code, without the
    // character itself.
    if (c > 0xffff || (c >= 0xe000 && c <= 0xf8ff))
        return named ("字元");

    return juce::String (juce::CharPointer_UTF8 ("「")) + juce::String::charToString (c) + juce::String (juce::CharPointer_UTF8 ("」"));
}

bool containsInvalidLyricsChar (const juce::String& text) { return ! invalidLyricsPositions (text).empty(); }
