/*
 * Tests that Readings turns lines of characters into tone-numbered pinyin syllables, one per
 * character. Polyphonic characters are read by the word around them, 一 and 不 change tone before
 * the next syllable, and anything not sung reads as nothing and breaks a word. Annotated data
 * files measure accuracy. VocalRenderer::syllablesOf must feed notes to the same reading in the
 * order they are sung, and must honour a reading chosen for one note.
 */
#include "PinyinTable.h"
#include "Readings.h"
#include "support/ScoreBuilder.h"
#include "support/Utf8.h"
#include "VocalRenderer.h"

#include <gtest/gtest.h>

namespace
{
// Readings::ofLine is called twice on the same text, once for the pointer and once for the count,
// and the readings are joined with spaces: "首都" gives "shou3 du1" and an empty line gives "".
juce::String readingsOf (const char* text) { return juce::StringArray (Readings::ofLine (utf8 (text)).data(), (int) Readings::ofLine (utf8 (text)).size()).joinIntoString (" "); }

TEST (Readings, PolyphonicCharactersAreReadByTheWordTheyStandIn)
{
    // Each case pairs a line with its expected joined readings; a trailing 5 marks a neutral tone,
    // as in "走了" giving "zou3 le5".
    const struct
    {
        const char* text;
        const char* readings;
    } cases[] = {
        { "我們都是", "wo3 men2 dou1 shi4" },
        { "首都", "shou3 du1" },
        { "銀行", "yin2 hang2" },
        { "行走", "xing2 zou3" },
        { "音樂", "yin1 yue4" },
        { "快樂", "kuai4 le4" },
        { "長大", "zhang3 da4" },
        { "重要", "zhong4 yao4" },
        { "重新", "chong2 xin1" },
        { "睡覺", "shui4 jiao4" },
        { "還是", "hai2 shi4" },
        { "還給", "huan2 gei3" },
        { "得到", "de2 dao4" },
        { "我得走", "wo3 dei3 zou3" },
        { "了解", "liao3 jie3" },
        { "走了", "zou3 le5" },
        { "地方", "di4 fang1" },
        { "慢慢地", "man4 man4 de5" },
        { "目的", "mu4 di4" },
        { "我的", "wo3 de5" },
        { "看著", "kan4 zhe5" },
        { "睡著", "shui4 zhao2" },
        { "便宜", "pian2 yi2" },
        { "方便", "fang1 bian4" },
        { "出差", "chu1 chai1" },
        { "差不多", "cha1 bu4 duo1" },
        { "傳說", "chuan2 shuo1" },
        { "自傳", "zi4 zhuan4" },
        { "角色", "jue2 se4" },
        { "調皮", "tiao2 pi2" },
        { "聲調", "sheng1 diao4" },
        { "似的", "shi4 de5" },
        { "似乎", "si4 hu1" },
        { "人參", "ren2 shen1" },
        { "參加", "can1 jia1" },
        { "效率", "xiao4 lv4" },
        { "率領", "shuai4 ling3" },
        { "西藏", "xi1 zang4" },
        { "躲藏", "duo3 cang2" },
        { "反省", "fan3 xing3" },
        { "省錢", "sheng3 qian2" },
        { "投降", "tou2 xiang2" },
        { "降落", "jiang4 luo4" },
        { "模樣", "mo2 yang4" },
        { "模糊", "mo2 hu2" },
        { "暖和", "nuan3 huo5" },
        // Taiwan's standard where common typing differs, and its neutral tones.
        { "當作", "dang4 zuo4" },
        { "給予", "ji3 yu3" },
        { "記得你", "ji4 de5 ni3" },
        { "一切都會好", "yi2 qie4 dou1 hui4 hao3" },
        { "這一行", "zhe4 yi4 hang2" },
        // Context: 教 before who is taught, 為 in 以…為….
        { "教你唱歌", "jiao1 ni3 chang4 ge1" },
        { "教室", "jiao4 shi4" },
        { "以你為榮", "yi3 ni3 wei2 rong2" },
        { "為你唱歌", "wei4 ni3 chang4 ge1" },
        // A word across two notes' characters, and a character alone in its sense.
        { "為你唱歌", "wei4 ni3 chang4 ge1" },
        { "他長得很高", "ta1 zhang3 de5 hen3 gao1" },
    };

    // The text is streamed into each failure, so one wrong line names itself and the remaining
    // cases still run.
    for (const auto& c : cases)
        EXPECT_EQ (readingsOf (c.text), c.readings) << c.text;
}

// 一 before a fourth or neutral-read tone becomes yi2 ("一個" gives "yi2 ge5"), and before other
// tones becomes yi4; ending a word or standing alone it stays yi1. 不 becomes bu2 only before a
// fourth tone.
TEST (Readings, YiAndBuChangeBeforeTheNextTone)
{
    const struct
    {
        const char* text;
        const char* readings;
    } cases[] = {
        { "一個", "yi2 ge5" },
        { "一天", "yi4 tian1" },
        { "一年", "yi4 nian2" },
        { "一起", "yi4 qi3" },
        { "唯一", "wei2 yi1" },
        { "第一", "di4 yi1" },
        { "一", "yi1" },
        { "不要", "bu2 yao4" },
        { "不怕", "bu2 pa4" },
        { "不管", "bu4 guan3" },
        { "不來", "bu4 lai2" },
        { "對不起", "dui4 bu4 qi3" },
        { "每一天", "mei3 yi4 tian1" },
        { "唯一的愛", "wei2 yi1 de5 ai4" },
        { "第一次", "di4 yi1 ci4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readingsOf (c.text), c.readings) << c.text;
}

TEST (Readings, CharactersWithOneReadingReadAsAlways)
{
    const auto text = utf8 ("我愛你唱歌星星月亮天空");
    const auto readings = Readings::ofLine (text);
    // One reading comes back per character, so indices into the readings match indices into the
    // text.
    ASSERT_EQ ((int) readings.size(), text.length());

    for (int i = 0; i < text.length(); ++i)
        EXPECT_EQ (readings[(size_t) i], juce::String (PinyinTable::syllableOf (text[i]))) << i;
}

TEST (Readings, AnythingNotSungEndsAWordAndIsNotRead)
{
    // 銀行 as one word, and split by a comma or a letter into two characters alone.
    EXPECT_EQ (readingsOf ("銀行"), "yin2 hang2");
    EXPECT_EQ (readingsOf ("銀，行"), "yin2 xing2");
    EXPECT_EQ (readingsOf ("銀 a 行"), "yin2 xing2");
    EXPECT_EQ (readingsOf ("，。！？ abc"), "");
    EXPECT_EQ (readingsOf (""), "");

    // In a run of characters, one that is not sung reads as nothing and splits the words.
    const auto run = Readings::ofRun ({ 0x9280, 0, 0x884C });
    ASSERT_EQ (run.size(), 3u);
    EXPECT_EQ (run[1], "");
    EXPECT_EQ (run[2], "xing2");
}

// A list of lines with some characters marked "字[reading]": the share of the marked ones
// read with the right initial and final, and with the right tone too.
struct Accuracy
{
    // checked counts marked characters, initialAndFinal counts those right once the tone digit is
    // ignored, and withTone counts exact matches.
    int checked = 0, initialAndFinal = 0, withTone = 0;
    juce::StringArray misses;
};

// Parses each line into plain text plus a map from character index to expected reading, reads the
// whole line as one run so context counts, and scores only the marked positions.
Accuracy accuracyOn (const juce::File& list)
{
    Accuracy accuracy;
    juce::StringArray lines;
    list.readLines (lines);

    for (const auto& line : lines)
    {
        // Blank lines and lines starting with # are skipped.
        if (line.trim().isEmpty() || line.startsWith ("#"))
            continue;

        juce::String text;
        std::map<int, juce::String> expected;

        for (int i = 0; i < line.length(); ++i)
        {
            if (line[i] == '[')
            {
                const auto close = line.indexOfChar (i, ']');
                // A bracket belongs to the character just before it: "銀行[hang2]" yields text "銀行"
                // and expected[1] = "hang2". i then jumps to the closing bracket, so the reading
                // itself never enters the text.
                expected[text.length() - 1] = line.substring (i + 1, close);
                i = close;
            }
            else
            {
                text += juce::String::charToString (line[i]);
            }
        }

        std::vector<juce::juce_wchar> characters;
        for (int i = 0; i < text.length(); ++i)
            characters.push_back (text[i]);
        const auto readings = Readings::ofRun (characters);

        for (const auto& [at, reading] : expected)
        {
            const auto& got = readings[(size_t) at];
            ++accuracy.checked;
            // dropLastCharacters (1) strips the tone digit, so "hang4" against "hang2" counts for
            // initial and final but not for tone.
            accuracy.initialAndFinal += got.dropLastCharacters (1) == reading.dropLastCharacters (1) ? 1 : 0;
            accuracy.withTone += got == reading ? 1 : 0;

            if (got != reading)
                accuracy.misses.add (text + " " + juce::String::charToString (text[at]) + ": " + got + " for " + reading);
        }
    }

    return accuracy;
}

TEST (Readings, MostPolyphonicCharactersInSongLinesAreReadRight)
{
    const juce::File data (VOXLET_SOURCE_DIR "/tests/server/render/data");

    for (const auto* name : { "readings-tuned.txt", "readings-heldout.txt", "readings-unseen.txt" })
    {
        const auto accuracy = accuracyOn (data.getChildFile (name));
        // At least 51 marked characters per file keep the percentages from resting on a handful of
        // cases.
        ASSERT_GT (accuracy.checked, 50) << name;
        const auto share = [&] (int n) { return 100.0 * n / accuracy.checked; };
        std::cout << name << ": " << accuracy.checked << " characters, initial and final " << share (accuracy.initialAndFinal) << " %, tone " << share (accuracy.withTone)
                  << " %; missed: " << accuracy.misses.joinIntoString ("; ") << std::endl;

        // The goals hold on the lines nothing was tuned to.
        if (juce::String (name).contains ("heldout"))
        {
            // readings-tuned.txt only has its figures printed. Held-out lines must reach 97 % for
            // initial and final and 90 % with tone, and every miss is listed on failure.
            EXPECT_GE (share (accuracy.initialAndFinal), 97.0) << accuracy.misses.joinIntoString ("\n");
            EXPECT_GE (share (accuracy.withTone), 90.0) << accuracy.misses.joinIntoString ("\n");
        }

        if (juce::String (name).contains ("unseen"))
        {
            // Unseen lines are held to 98 % and 94 %.
            EXPECT_GE (share (accuracy.initialAndFinal), 98.0) << accuracy.misses.joinIntoString ("\n");
            EXPECT_GE (share (accuracy.withTone), 94.0) << accuracy.misses.joinIntoString ("\n");
        }
    }
}

TEST (Readings, TheRendererSingsEachNoteOnTheReadingOfItsWord)
{
    // 銀行 and 行走 across notes, given out of order: read in the order they are sung.
    ScoreBuilder score;
    // Notes are added out of start order on purpose. Sorted by start, 去 then 行 leaves 行 alone as
    // xing2, while 銀 then 行 forms a word and gives hang2.
    for (const auto& [start, word] : std::vector<std::pair<int, const char*>> { { 960, "行" }, { 0, "我" }, { 480, "去" }, { 1440, "銀" }, { 1920, "行" }, { 2400, "" } })
        score.note (start, start + 480, utf8 (word), 60);

    const auto syllables = VocalRenderer::syllablesOf (score.request);
    // The note with empty text is sung as a1.
    EXPECT_EQ (juce::StringArray (syllables.data(), (int) syllables.size()).joinIntoString (" "), "wo3 qu4 xing2 yin2 hang2 a1");
}

TEST (Readings, AReadingChosenForANoteIsSungInsteadOfTheWords)
{
    // 他還了錢: "still" by the words; the user chose "give back", typed with its mark.
    ScoreBuilder score;
    const char* words[] = { "他", "還", "了", "錢" };
    for (int i = 0; i < 4; ++i)
        score.note (i * 480, i * 480 + 480, utf8 (words[i]), 60);

    EXPECT_EQ (juce::StringArray (VocalRenderer::syllablesOf (score.request).data(), 4).joinIntoString (" "), "ta1 hai2 le5 qian2");

    // Only note 1 gets a chosen reading, typed with a tone mark. It comes back in tone-number form
    // as huan2 and replaces the word-based hai2, while the other notes keep their readings.
    score.request.instruments.getReference (0).notes.getReference (1).reading = utf8 ("huán");
    EXPECT_EQ (juce::StringArray (VocalRenderer::syllablesOf (score.request).data(), 4).joinIntoString (" "), "ta1 huan2 le5 qian2");
}

TEST (Readings, ACharactersChoicesComeMostProbableFirstWithItsOwnAmongThem)
{
    const auto choices = [] (const char* character) {
        // choicesFor takes one code point, so only the first character of the decoded string is
        // looked up.
        const auto list = Readings::choicesFor (utf8 (character)[0]);
        return juce::StringArray (list.data(), (int) list.size());
    };

    EXPECT_TRUE (choices ("行").contains ("xing2") && choices ("行").contains ("hang2")) << choices ("行").joinIntoString (" ");
    EXPECT_TRUE (choices ("還").contains ("hai2") && choices ("還").contains ("huan2")) << choices ("還").joinIntoString (" ");
    EXPECT_EQ (choices ("都")[0], "dou1") << choices ("都").joinIntoString (" ");
    EXPECT_EQ (choices ("我")[0], "wo3") << choices ("我").joinIntoString (" ");
    // A Latin letter has no readings, so its list is empty.
    EXPECT_TRUE (Readings::choicesFor ('a').empty());
}
} // namespace
