/*
 * Exercises conversion between tone-marked and tone-numbered pinyin. toNumbered turns case,
 * padding, the ü spellings (ü, v, u:) and a missing or zero tone into one lowercase form with a
 * trailing digit 1 to 5, and gives an empty string for anything that is no Mandarin syllable.
 * withToneMark goes the other way, and the last test checks that each of its results converts back
 * to the same numbered form.
 */
#include "score/Pinyin.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

TEST (Pinyin, EveryCommonWayOfTypingAReadingGivesTheRenderersForm)
{
    const std::pair<const char*, const char*> cases[] = {
        { "hang2", "hang2" },
        { "háng", "hang2" },
        { "HANG2", "hang2" },
        { " hang2 ", "hang2" },
        { "lü4", "lv4" },
        { "lǜ", "lv4" },
        { "lv4", "lv4" },
        { "lu:4", "lv4" },
        { "nüè", "nve4" },
        { "lue4", "lve4" },
        { "xué", "xue2" },
        { "jv1", "ju1" },
        { "ma", "ma5" },
        { "ma0", "ma5" },
        { "ma5", "ma5" },
        { "zhèi", "zhei4" },
        { "er2", "er2" },
        { "shéi", "shei2" },
    };

    for (const auto& [typed, numbered] : cases)
        EXPECT_EQ (Pinyin::toNumbered (utf8 (typed)), numbered) << typed;
}

TEST (Pinyin, WhatMandarinDoesNotHaveIsRefused)
{
    // Refused inputs include a digit outside 1 to 5, two digits, a mark plus a digit, trailing
    // letters, syllables Mandarin lacks, a Han character, an inner space and the empty string.
    for (const auto* typed : { "", "hang6", "hang22", "háng2", "hǎng2", "xiang2x", "bia1", "gi2", "hello", "lü4x", "行", "ha ng", "2", "fong1", "-" })
        EXPECT_EQ (Pinyin::toNumbered (utf8 (typed)), "") << typed;

    EXPECT_TRUE (Pinyin::isNumbered ("hang2"));
    EXPECT_FALSE (Pinyin::isNumbered ("háng"));
    EXPECT_FALSE (Pinyin::isNumbered ("hang"));
    EXPECT_FALSE (Pinyin::isNumbered ("bia1"));
}

TEST (Pinyin, TheMarkSitsWhereTheSchemePutsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        { "hang2", "háng" },
        { "hao3", "hǎo" },
        { "dou1", "dōu" },
        { "liu4", "liù" },
        { "gui4", "guì" },
        { "lv4", "lǜ" },
        { "nve4", "nüè" },
        { "xue2", "xué" },
        { "de5", "de" },
        { "shei2", "shéi" },
        { "er2", "ér" },
        { "yi1", "yī" },
        { "wo3", "wǒ" },
        { "jiong3", "jiǒng" },
    };

    // From the cases: the mark goes on a, otherwise on o or e, otherwise on the second vowel of iu
    // or ui, otherwise on the single vowel. Tone 5 takes no mark.
    for (const auto& [numbered, marked] : cases)
    {
        EXPECT_EQ (Pinyin::withToneMark (numbered), utf8 (marked)) << numbered;
        EXPECT_EQ (Pinyin::toNumbered (Pinyin::withToneMark (numbered)), numbered) << numbered;
    }
}
