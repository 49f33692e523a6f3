#include "score/LyricRules.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray chars (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (const auto* item : items)
        result.add (utf8 (item));
    return result;
}

juce::String fromCodePoint (juce::juce_wchar c) { return juce::String::charToString (c); }
} // namespace

TEST (LyricRules, SplitsSungCharactersAndJudgesTheText)
{
    struct Case
    {
        juce::String text;
        juce::StringArray sung;
        bool invalid;
    };

    const Case cases[] = {
        { utf8 ("天空，好藍"), chars ({ "天", "空", "好", "藍" }), false },
        { utf8 ("天空, 好藍"), chars ({ "天", "空", "好", "藍" }), false },
        { utf8 ("好嗎？"), chars ({ "好", "嗎" }), false },
        { utf8 ("好嗎?"), chars ({ "好", "嗎" }), true },
        { utf8 ("你好 world 嗎？"), chars ({ "你", "好", "嗎" }), true },
        { utf8 ("第1首"), chars ({ "第", "首" }), true },
        { utf8 ("一\t二"), chars ({ "一", "二" }), true },
        { utf8 ("一-二"), chars ({ "一", "-", "二" }), false }, // a dash holds the syllable before
        { utf8 ("一\n二\r\n三\r四"), chars ({ "一", "二", "三", "四" }), false },
        { {}, {}, false },
        { utf8 ("、。﹐﹔﹕！＃＄％＆，．：；？＠「」『』"), {}, false },
        { utf8 (" .,;:!#$%&\"`@[]{}\n\r"), {}, false },
        { utf8 ("\xe4\xb8\x80\xe9\xbe\xa5"), chars ({ "一", "龥" }), false }, // U+4E00 and U+9FA5, the range ends
        { utf8 ("愛\xe9\xbe\xa6"), chars ({ "愛" }), true }, // U+9FA6, just above the range
        { fromCodePoint (0x4DFF) + utf8 ("愛"), chars ({ "愛" }), true }, // just below the range
        { fromCodePoint (0x3400) + fromCodePoint (0x4DBF), {}, true }, // extension A
        { fromCodePoint (0x20000) + utf8 ("字"), chars ({ "字" }), true }, // beyond the basic plane
        { utf8 ("（歌）"), chars ({ "歌" }), true }, // full-width brackets are not allowed
        { utf8 ("歌'"), chars ({ "歌" }), true },
        { utf8 ("歌?"), chars ({ "歌" }), true },
        // A gap takes a note and leaves it without a word.
        { utf8 ("一_二＿＿三"), chars ({ "一", "", "二", "", "", "三" }), false },
        { utf8 ("_ 好"), chars ({ "", "好" }), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (splitLyrics (c.text), c.sung) << c.text;
        EXPECT_EQ (containsInvalidLyricsChar (c.text), c.invalid) << c.text;
        EXPECT_EQ (countSung (c.text), (int) std::count_if (c.sung.begin(), c.sung.end(), [] (const auto& w) { return w.isNotEmpty(); })) << c.text;
    }
}

TEST (LyricRules, EveryHintCharacterIsAllowed)
{
    const auto hint = utf8 (kLyricsHintLine);

    EXPECT_EQ (hint.length(), 36);
    EXPECT_FALSE (containsInvalidLyricsChar (hint));
    EXPECT_TRUE (splitLyrics (hint).isEmpty());

    // Each printable allowed character appears in the hint exactly once.
    for (int i = 0; i < hint.length(); ++i)
        EXPECT_EQ (hint.indexOfChar (i + 1, hint[i]), -1) << i;
}

TEST (LyricRules, MalformedUtf8NeitherCrashesNorPasses)
{
    const char* const inputs[] = {
        "\xff\xfe",
        "\xe4\xbd", // a sequence cut off at the end
        "\xe4\xbd\xa0\xe5\xa5", // a whole character, then half of one
        "\xc0\xaf", // overlong '/'
        "\xed\xa0\x80", // an encoded surrogate
        "\x80\x80\x80", // continuation bytes alone
        "\xf4\x90\x80\x80", // beyond U+10FFFF
    };

    for (const auto* bytes : inputs)
    {
        const auto text = juce::String::fromUTF8 (bytes, (int) strlen (bytes));
        EXPECT_TRUE (containsInvalidLyricsChar (text)) << juce::String::toHexString (bytes, (int) strlen (bytes));
        for (const auto& sung : splitLyrics (text))
            EXPECT_EQ (sung.length(), 1);
    }

    // Valid characters around a broken byte are still found.
    const auto mixed = juce::String::fromUTF8 ("\xe4\xbd\xa0\xff\xe5\xa5\xbd");
    EXPECT_EQ (splitLyrics (mixed), chars ({ "你", "好" }));
    EXPECT_TRUE (containsInvalidLyricsChar (mixed));
}

TEST (LyricRules, AReadingMarkedAfterACharacterIsNeitherSungNorCounted)
{
    const auto text = utf8 ("這一行(hang2)很長（cháng）_好(hǎo) 行(xyz)");

    // The last mark is no syllable: its letters stay in the text, unsung and not allowed.
    EXPECT_EQ (splitLyrics (text).joinIntoString ("|"), utf8 ("這|一|行|很|長||好|行"));
    EXPECT_EQ (lyricReadings (text).joinIntoString ("|"), "||hang2||chang2||hao3|");
    EXPECT_EQ (countSung (text), 7);
    EXPECT_TRUE (containsInvalidLyricsChar (text));
    EXPECT_FALSE (containsInvalidLyricsChar (utf8 ("這一行(hang2)很長（cháng）")));

    // A mark needs its character and its closing parenthesis.
    EXPECT_TRUE (containsInvalidLyricsChar ("(hang2)"));
    EXPECT_TRUE (containsInvalidLyricsChar (utf8 ("行(hang2")));
    EXPECT_EQ (lyricReadings (utf8 ("行(hang2")).joinIntoString ("|"), "");
}

TEST (LyricRulesTest, ReplacingWordsKeepsEverythingElseInPlace)
{
    struct Case
    {
        const char* text;
        int index;
        std::vector<const char*> words;
        const char* expected;
    };

    const Case cases[] = {
        { "天空，好藍", 1, { "海" }, "天海，好藍" },
        { "天空，好藍", 1, { "海", "洋" }, "天海，洋藍" }, // the comma stays between its words
        { "天空", 1, { "海", "洋", "很" }, "天海洋很" }, // past the end: added
        { "天", 3, { "海" }, "天＿＿海" }, // gaps up to the note
        { "天＿空", 1, { "海" }, "天海空" },
        { "行(hang2)走", 0, { "行" }, "行(hang2)走" }, // the same word keeps its mark
        { "行(hang2)走", 0, { "跑" }, "跑走" }, // another word loses it
        { "天空", 0, { "" }, "＿空" }, // emptied: a gap holds its place
        { "天\n空", 1, { "海" }, "天\n海" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray words;
        for (const auto* word : c.words)
            words.add (juce::String (juce::CharPointer_UTF8 (word)));

        EXPECT_EQ (replaceWords (juce::String (juce::CharPointer_UTF8 (c.text)), c.index, words), juce::String (juce::CharPointer_UTF8 (c.expected))) << c.text;
    }
}

TEST (LyricRulesTest, WordsRearrangedKeepTheirMarksAndTheTextAroundThem)
{
    const struct
    {
        const char* text;
        std::vector<int> order;
        const char* expected;
    } cases[] = {
        { "天空，好藍", { 0, 1, 2, 3 }, "天空，好藍" },
        { "天空，好藍", { 0, -1, 1, 2, 3 }, "天＿空，好藍" }, // a gap goes before the word after it
        { "天空，好藍", { 0, 2, 3 }, "天，好藍" }, // a word taken out, its comma stays
        { "天空，好藍", { 1, 0, 2, 3 }, "空天，好藍" }, // two words swap places
        { "行(hang2)走", { 1, 0 }, "走行(hang2)" }, // a word moves with its mark
        { "天空", { 0, 1, -1 }, "天空＿" }, // a gap after them all
        { "天\n空", { 1 }, "\n空" },
        { "天＿空", { 0, 2 }, "天空" }, // a gap is a word like any other
    };

    for (const auto& c : cases)
        EXPECT_EQ (arrangeWords (juce::String (juce::CharPointer_UTF8 (c.text)), c.order), juce::String (juce::CharPointer_UTF8 (c.expected))) << c.text;
}

TEST (LyricRulesTest, ADashHoldsTheSyllableBeforeOnItsOwnNote)
{
    const auto text = juce::String (juce::CharPointer_UTF8 ("天-空－－，好(hao3)-"));

    EXPECT_EQ (splitLyrics (text).joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("天|-|空|-|-|好|-")));
    EXPECT_EQ (lyricReadings (text).joinIntoString ("|"), "|||||hao3|");
    EXPECT_EQ (countSung (text), 7);
    EXPECT_FALSE (containsInvalidLyricsChar (text));
}

TEST (LyricRulesTest, CharactersAreQuotedOrNamedAndFoundWhereTheyStand)
{
    const std::pair<juce::juce_wchar, const char*> cases[] = {
        { 'a', "「a」" },
        { 0x1F600, "表情符號 U+1F600" },
        { 0x2764, "表情符號 U+2764" },
        { '\t', "控制字元 U+0009" },
        { 0x3000, "空白字元 U+3000" },
        { 0x20000, "「\xf0\xa0\x80\x80」（超出可唱範圍的漢字 U+20000）" },
        { 0xE000, "字元 U+E000" },
    };

    for (const auto& [c, expected] : cases)
        EXPECT_EQ (describeCharacter (c), juce::String (juce::CharPointer_UTF8 (expected))) << (int) c;

    // Reading marks are no fault; what is outside them is found where it stands.
    const auto text = juce::String (juce::CharPointer_UTF8 ("行(hang2)a走?"));
    EXPECT_EQ (invalidLyricsPositions (text), (std::vector<int> { 8, 10 }));
}
