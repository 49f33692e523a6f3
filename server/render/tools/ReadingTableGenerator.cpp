// Build-time tool: the renderer's reading tables. Each sung character's own reading comes
// from Unihan's kMandarin (the Taiwanese one where two are given; the text on stdin); the
// readings of words come from libchewing's phrase dictionary (Taiwanese phrases with their
// Zhuyin and frequencies), turned into numbered pinyin (tone 1..5) as the renderer sings it.
//
// usage: reading-table OUT.cpp CHEWING_DICTIONARY CHEWING_INDEX_TREE < Unihan_Readings.txt
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr unsigned firstCode = 0x4E00, lastCode = 0x9FA5;

struct Marked
{
    const char* utf8;
    char base;
    int tone;
};

// Every tone-marked letter kMandarin uses; "v" stands for ü as the renderer's pinyin writes it.
const Marked markedLetters[] = {
    { "ā", 'a', 1 },
    { "á", 'a', 2 },
    { "ǎ", 'a', 3 },
    { "à", 'a', 4 },
    { "ē", 'e', 1 },
    { "é", 'e', 2 },
    { "ě", 'e', 3 },
    { "è", 'e', 4 },
    { "ī", 'i', 1 },
    { "í", 'i', 2 },
    { "ǐ", 'i', 3 },
    { "ì", 'i', 4 },
    { "ō", 'o', 1 },
    { "ó", 'o', 2 },
    { "ǒ", 'o', 3 },
    { "ò", 'o', 4 },
    { "ū", 'u', 1 },
    { "ú", 'u', 2 },
    { "ǔ", 'u', 3 },
    { "ù", 'u', 4 },
    { "ǖ", 'v', 1 },
    { "ǘ", 'v', 2 },
    { "ǚ", 'v', 3 },
    { "ǜ", 'v', 4 },
    { "ü", 'v', 5 },
    { "ḿ", 'm', 2 },
    { "ń", 'n', 2 },
    { "ň", 'n', 3 },
    { "ǹ", 'n', 4 },
    { "ê", 'e', 5 },
};

// "hǎo" -> "hao3"; empty when the reading holds a letter the table does not know.
std::string numbered (const std::string& reading)
{
    std::string plain;
    int tone = 5;

    for (size_t i = 0; i < reading.size();)
    {
        const auto c = (unsigned char) reading[i];

        if (c < 0x80)
        {
            if (c < 'a' || c > 'z')
                return {};

            plain += (char) c;
            ++i;
            continue;
        }

        bool known = false;

        for (const auto& m : markedLetters)
        {
            const std::string letter (m.utf8);

            if (reading.compare (i, letter.size(), letter) == 0)
            {
                plain += m.base;
                tone = m.tone != 5 ? m.tone : tone;
                i += letter.size();
                known = true;
                break;
            }
        }

        if (! known)
            return {};
    }

    return plain.empty() ? std::string() : plain + std::to_string (tone);
}

// libchewing's phone key: initial (5 bits), medial (2), final (4), tone (3), each an index
// into Zhuyin's order. Written out here because no packaged library turns Zhuyin into pinyin.
std::string pinyinOfPhone (unsigned key)
{
    static const char* const initials[] = { "", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s" };
    static const char* const finals[] = { "", "a", "o", "e", "e", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er" };

    const auto initialIndex = (key >> 9) & 0x1F, medial = (key >> 7) & 0x3, finalIndex = (key >> 3) & 0xF, toneIndex = key & 0x7;

    if (initialIndex > 21 || finalIndex > 13 || toneIndex > 4)
        return {};

    const std::string initial = initials[initialIndex];
    const std::string final = finals[finalIndex];
    const auto jqx = initial == "j" || initial == "q" || initial == "x";
    std::string body;

    if (medial == 0)
    {
        if (finalIndex == 0)
            body = initial == "zh" || initial == "ch" || initial == "sh" || initial == "r" || initial == "z" || initial == "c" || initial == "s" ? "i" : "";
        else
            body = final;
    }
    else if (medial == 1) // ㄧ
    {
        static const std::map<std::string, std::pair<const char*, const char*>> forms {
            { "", { "i", "yi" } },
            { "a", { "ia", "ya" } },
            { "o", { "io", "yo" } },
            { "e", { "ie", "ye" } },
            { "ai", { "iai", "yai" } },
            { "ao", { "iao", "yao" } },
            { "ou", { "iu", "you" } },
            { "an", { "ian", "yan" } },
            { "en", { "in", "yin" } },
            { "ang", { "iang", "yang" } },
            { "eng", { "ing", "ying" } },
        };
        const auto form = forms.find (final);

        if (form == forms.end())
            return {};

        body = initial.empty() ? form->second.second : form->second.first;
    }
    else if (medial == 2) // ㄨ
    {
        static const std::map<std::string, std::pair<const char*, const char*>> forms {
            { "", { "u", "wu" } },
            { "a", { "ua", "wa" } },
            { "o", { "uo", "wo" } },
            { "ai", { "uai", "wai" } },
            { "ei", { "ui", "wei" } },
            { "an", { "uan", "wan" } },
            { "en", { "un", "wen" } },
            { "ang", { "uang", "wang" } },
            { "eng", { "ong", "weng" } },
        };
        const auto form = forms.find (final);

        if (form == forms.end())
            return {};

        body = initial.empty() ? form->second.second : form->second.first;
    }
    else // ㄩ: written u after j, q and x, v (ü) after n and l
    {
        static const std::map<std::string, std::pair<const char*, const char*>> forms {
            { "", { "v", "yu" } },
            { "e", { "ve", "yue" } },
            { "an", { "van", "yuan" } },
            { "en", { "vn", "yun" } },
            { "eng", { "iong", "yong" } },
        };
        const auto form = forms.find (final);

        if (form == forms.end())
            return {};

        body = initial.empty() ? form->second.second : form->second.first;

        if (jqx && body[0] == 'v')
            body[0] = 'u';
    }

    if (initial.empty() && body.empty())
        return {};

    static const int tones[] = { 1, 5, 2, 3, 4 };
    return initial + body + std::to_string (tones[toneIndex]);
}

std::vector<char> readAll (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

unsigned field16 (const std::vector<char>& data, size_t at) { return (unsigned) (unsigned char) data[at] | (unsigned) (unsigned char) data[at + 1] << 8; }

unsigned field24 (const std::vector<char>& data, size_t at) { return field16 (data, at) | (unsigned) (unsigned char) data[at + 2] << 16; }

// UTF-8 to code points; empty when a character is outside the sung range.
std::u32string sungCharacters (const std::string& utf8)
{
    std::u32string result;

    for (size_t i = 0; i < utf8.size();)
    {
        const auto c = (unsigned char) utf8[i];

        if ((c & 0xF0) != 0xE0 || i + 2 >= utf8.size())
            return {};

        const auto point = (char32_t) ((c & 0x0F) << 12 | ((unsigned char) utf8[i + 1] & 0x3F) << 6 | ((unsigned char) utf8[i + 2] & 0x3F));

        if (point < firstCode || point > lastCode)
            return {};

        result += point;
        i += 3;
    }

    return result;
}

struct Phrase
{
    std::vector<std::string> readings;
    unsigned frequency = 0;
};

// The dictionary's tree: 8-byte nodes of a phone key and either a child range (inner
// nodes) or a phrase's offset in the dictionary and its frequency (leaves, key 0).
// Every reading the dictionary gives a character on its own, with its frequency.
using Alone = std::map<char32_t, std::vector<std::pair<unsigned, std::string>>>;

void walk (const std::vector<char>& tree, const std::vector<char>& dictionary, size_t node, std::vector<unsigned>& phones, std::map<std::u32string, Phrase>& phrases, Alone& alone)
{
    const auto at = node * 8;

    if (at + 8 > tree.size())
        return;

    const auto key = field16 (tree, at), first = field24 (tree, at + 2), second = field24 (tree, at + 5);

    if (key == 0 && node != 0)
    {
        if (phones.empty() || first >= dictionary.size())
            return;

        const auto text = sungCharacters (std::string (&dictionary[first]));

        if (phones.size() == 1)
        {
            if (text.size() == 1 && ! pinyinOfPhone (phones[0]).empty())
                alone[text[0]].push_back ({ second, pinyinOfPhone (phones[0]) });

            return;
        }

        if (text.size() != phones.size())
            return;

        Phrase phrase { {}, second };

        for (const auto phone : phones)
        {
            phrase.readings.push_back (pinyinOfPhone (phone));

            if (phrase.readings.back().empty())
                return;
        }

        // Of two readings of one phrase the more frequent wins; the first on a tie.
        auto [entry, added] = phrases.emplace (text, phrase);

        if (! added && phrase.frequency > entry->second.frequency)
            entry->second = phrase;

        return;
    }

    for (auto child = first; child < second; ++child)
    {
        if (node != 0)
            phones.push_back (key);

        walk (tree, dictionary, child, phones, phrases, alone);

        if (node != 0)
            phones.pop_back();
    }
}
} // namespace

// Words whose reading in Taiwan's standard (the Ministry of Education's revised Mandarin
// dictionary, 教育部《重編國語辭典修訂本》) differs from libchewing's commonest, or which
// libchewing lacks and a singer reads as one word: neutral tones of the standard (記得,
// 覺得, 力量), senses that common typing gets wrong (當作 dàng, 角色 jué, 給予 jǐ), and
// pairs whose second character a longer phrase would otherwise take (都會 in 一切都會,
// 很長). Written by hand from that dictionary's entries; each is a phrase of its own at
// least `correctionFrequency` times.
struct Correction
{
    const char* text;
    const char* readings;
};

const Correction corrections[] = {
    { "當作", "dang4 zuo4" },
    { "當成", "dang4 cheng2" },
    { "角色", "jue2 se4" },
    { "主角", "zhu3 jue2" },
    { "配角", "pei4 jue2" },
    { "給予", "ji3 yu3" },
    { "強迫", "qiang3 po4" },
    { "勉強", "mian3 qiang3" },
    { "教授", "jiao4 shou4" },
    { "很長", "hen3 chang2" },
    { "記得", "ji4 de5" },
    { "覺得", "jue2 de5" },
    { "曉得", "xiao3 de5" },
    { "懂得", "dong3 de5" },
    { "值得", "zhi2 de5" },
    { "力量", "li4 liang5" },
    { "睡不著", "shui4 bu5 zhao2" },
    { "都會", "dou1 hui4" },
    { "上當", "shang4 dang4" },
    { "中了", "zhong4 le5" },
    { "兩行", "liang3 hang2" },
    { "這一行", "zhe4 yi4 hang2" },
    { "穿著", "chuan1 zhe5" },
    { "轉個", "zhuan4 ge5" },
    { "調配", "tiao2 pei4" },
    { "調和", "tiao2 he2" },
    { "教會", "jiao1 hui4" },
    { "以為", "yi3 wei2" },
};

constexpr unsigned correctionFrequency = 4000;

std::vector<std::string> splitWords (const std::string& text)
{
    std::istringstream in (text);
    return { std::istream_iterator<std::string> (in), std::istream_iterator<std::string>() };
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: reading-table OUT.cpp CHEWING_DICTIONARY CHEWING_INDEX_TREE < Unihan_Readings.txt\n";
        return 2;
    }

    std::vector<std::string> readingOf (lastCode - firstCode + 1);
    std::string line;

    while (std::getline (std::cin, line))
    {
        std::istringstream fields (line);
        std::string code, key, value;

        if (! std::getline (fields, code, '\t') || ! std::getline (fields, key, '\t') || key != "kMandarin" || ! std::getline (fields, value))
            continue;

        const auto point = std::stoul (code.substr (2), nullptr, 16);

        if (point < firstCode || point > lastCode)
            continue;

        // The second of two readings is the one used in Taiwan.
        std::istringstream readings (value);
        std::string reading, chosen;
        int count = 0;

        while (readings >> reading && count < 2)
        {
            chosen = reading;
            ++count;
        }

        readingOf[point - firstCode] = numbered (chosen);
    }

    const auto dictionary = readAll (argv[2]), tree = readAll (argv[3]);

    if (dictionary.empty() || tree.size() < 8)
    {
        std::cerr << "reading-table: cannot read libchewing's dictionary\n";
        return 1;
    }

    std::map<std::u32string, Phrase> phrases;
    Alone alone;
    std::vector<unsigned> phones;
    walk (tree, dictionary, 0, phones, phrases, alone);

    for (const auto& correction : corrections)
    {
        const auto text = sungCharacters (correction.text);
        const auto readings = splitWords (correction.readings);

        if (text.size() != readings.size())
        {
            std::cerr << "reading-table: a correction whose readings do not fit its text: " << correction.text << "\n";
            return 1;
        }

        auto& phrase = phrases[text];
        phrase.readings = readings;
        phrase.frequency = std::max (phrase.frequency, correctionFrequency);
    }

    std::map<std::string, int> indexOf;
    std::vector<std::string> syllables { "" };
    const auto indexFor = [&] (const std::string& s) {
        if (s.empty())
            return 0;

        const auto [entry, added] = indexOf.emplace (s, (int) syllables.size());

        if (added)
            syllables.push_back (s);

        return entry->second;
    };

    std::vector<int> characterIndex;

    for (const auto& r : readingOf)
        characterIndex.push_back (indexFor (r));

    double total = 0.0;

    for (const auto& [text, phrase] : phrases)
        total += phrase.frequency + 1.0;

    std::ofstream out (argv[1]);
    out << "// Generated at build time from Unihan_Readings.txt and libchewing's dictionary; do not edit.\n"
           "namespace ReadingTableData\n{\n";

    const auto list = [&out] (const char* type, const char* name, const auto& values) {
        out << "extern const " << type << " " << name << "[] = {\n";
        size_t i = 0;

        for (const auto& v : values)
            out << v << ((++i % 24) == 0 ? ",\n" : ",");

        out << "\n};\n";
    };

    list ("unsigned short", "characterReadings", characterIndex);

    // Each character's readings on its own, most frequent first: the choices of the
    // sung range's characters in order, where each one's start tells them apart.
    std::vector<unsigned> choices, choiceStarts { 0 };

    for (auto code = firstCode; code <= lastCode; ++code)
    {
        auto readings = alone[(char32_t) code];
        std::stable_sort (readings.begin(), readings.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });

        for (const auto& [frequency, reading] : readings)
        {
            const auto index = (unsigned) indexFor (reading);

            if (std::find (choices.begin() + choiceStarts.back(), choices.end(), index) == choices.end())
                choices.push_back (index);
        }

        choiceStarts.push_back ((unsigned) choices.size());
    }

    list ("unsigned short", "characterChoices", choices);
    list ("unsigned int", "characterChoiceStarts", choiceStarts);

    // Phrases in the order of their characters, so the phrases that start with a given run
    // of characters lie together.
    std::vector<unsigned> characters, readings, starts { 0 };
    std::vector<std::string> weights;

    for (const auto& [text, phrase] : phrases)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            characters.push_back ((unsigned) text[i]);
            readings.push_back ((unsigned) indexFor (phrase.readings[i]));
        }

        starts.push_back ((unsigned) characters.size());
        std::ostringstream weight;
        weight.setf (std::ios::fixed);
        weight.precision (4);
        weight << std::log (phrase.frequency + 1.0) << "f";
        weights.push_back (weight.str());
    }

    out << "extern const int phraseCount = " << phrases.size() << ";\n";
    out << "extern const double logTotalWeight = " << std::log (total) << ";\n";
    list ("unsigned short", "phraseCharacters", characters);
    list ("unsigned short", "phraseReadings", readings);
    list ("unsigned int", "phraseStarts", starts);
    list ("float", "phraseWeights", weights);

    // Every syllable the characters and the phrases use, numbered from 1.
    out << "extern const char* const syllables[] = {\n";

    for (const auto& s : syllables)
        out << "    \"" << s << "\",\n";

    out << "};\nextern const int syllableCount = " << syllables.size() << ";\n}\n";
    std::cerr << "reading-table: " << phrases.size() << " phrases, " << syllables.size() << " syllables\n";
    return out.good() ? 0 : 1;
}
