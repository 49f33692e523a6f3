#include "Pinyin.h"

#include <set>
#include <string>

namespace
{
// The syllables of standard Mandarin without their tones, as the usual pinyin table lists
// them (the Hanyu Pinyin scheme's syllable chart, with the Taiwan dictionary's "shei" and
// "zhei"), ü written "v". Written out because no Debian package holds the list alone.
const std::set<std::string>& syllableSet()
{
    static const std::set<std::string> all = [] {
        const char* const text =
            "a ai an ang ao "
            "ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu "
            "ca cai can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chua chuai "
            "chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo "
            "da dai dan dang dao de dei den deng di dia dian diao die ding diu dong dou du duan dui dun duo "
            "e ei en eng er "
            "fa fan fang fei fen feng fo fou fu "
            "ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo "
            "ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo "
            "ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun "
            "ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo "
            "la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo lv lve "
            "ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu "
            "na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nou nu nuan nuo nv nve "
            "o ou "
            "pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu "
            "qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun "
            "ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo "
            "sa sai san sang sao se sen seng sha shai shan shang shao she shei shen sheng shi shou shu shua shuai "
            "shuan shuang shui shun shuo si song sou su suan sui sun suo "
            "ta tai tan tang tao te tei teng ti tian tiao tie ting tong tou tu tuan tui tun tuo "
            "wa wai wan wang wei wen weng wo wu "
            "xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun "
            "ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun "
            "za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu "
            "zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo";

        std::set<std::string> set;
        for (const auto& syllable : juce::StringArray::fromTokens (text, " ", ""))
            set.insert (syllable.toStdString());
        return set;
    }();

    return all;
}

// The vowels with their four tone marks, in the order of `vowels`.
const char* const vowels = "aeiouv";

const juce::String& markedVowels()
{
    static const juce::String marked (juce::CharPointer_UTF8 ("āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜ"));
    return marked;
}

struct Marked
{
    juce::juce_wchar base;
    int tone;
};

// A vowel with a tone mark: its letter (ü as "v") and tone; tone 0 for any other character.
Marked unmark (juce::juce_wchar c)
{
    if (const auto at = markedVowels().indexOfChar (c); at >= 0)
        return { (juce::juce_wchar) vowels[at / 4], at % 4 + 1 };

    return { c, 0 };
}
} // namespace

juce::String Pinyin::toNumbered (const juce::String& typed)
{
    auto text = typed.trim().toLowerCase();
    int tone = 0;

    if (text.isNotEmpty() && juce::CharacterFunctions::isDigit (text.getLastCharacter()))
    {
        tone = text.getLastCharacter() - '0';
        text = text.dropLastCharacters (1);

        if (tone == 0)
            tone = 5;
        else if (tone > 5)
            return {};
    }

    std::string letters;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto [base, mark] = unmark (c);

        if (mark != 0)
        {
            // One tone a syllable: a mark and a number, or two marks, is no reading.
            if (tone != 0)
                return {};

            tone = mark;
        }

        if (base == 0xFC) // ü
            letters += 'v';
        else if (base == ':' && ! letters.empty() && letters.back() == 'u')
            letters.back() = 'v';
        else if (base >= 'a' && base <= 'z')
            letters += (char) base;
        else
            return {};
    }

    // After j, q, x and y, ü is written u; "lue" and "nue" are common for lüe and nüe.
    if (letters.size() >= 2 && std::string ("jqxy").find (letters[0]) != std::string::npos)
        for (auto& c : letters)
            if (c == 'v')
                c = 'u';

    if (letters == "lue" || letters == "nue")
        letters[1] = 'v';

    if (syllableSet().count (letters) == 0)
        return {};

    return juce::String (letters) + juce::String (tone == 0 ? 5 : tone);
}

bool Pinyin::isNumbered (const juce::String& reading) { return reading.isNotEmpty() && toNumbered (reading) == reading; }

juce::String Pinyin::withToneMark (const juce::String& numbered)
{
    if (! isNumbered (numbered))
        return numbered;

    const auto tone = numbered.getLastCharacter() - '0';
    const auto letters = numbered.dropLastCharacters (1);

    // The mark goes on a or e, else on the o of "ou", else on the last vowel.
    auto at = letters.indexOfAnyOf ("ae");

    if (at < 0)
        at = letters.indexOf ("ou");

    if (at < 0)
        at = letters.lastIndexOfAnyOf ("iouv");

    juce::String shown;

    for (int i = 0; i < letters.length(); ++i)
    {
        const auto c = letters[i];

        if (i == at && tone >= 1 && tone <= 4)
            shown << juce::String::charToString (markedVowels()[juce::String (vowels).indexOfChar (c) * 4 + tone - 1]);
        else
            shown << juce::String::charToString (c == 'v' ? (juce::juce_wchar) 0xFC : c);
    }

    return shown;
}

juce::StringArray Pinyin::syllables()
{
    juce::StringArray all;

    for (const auto& syllable : syllableSet())
        all.add (juce::String (syllable));

    return all;
}
