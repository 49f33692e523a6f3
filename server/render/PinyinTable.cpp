/*
 * Maps a character in the table's range to its numbered pinyin reading through an index into a
 * shared syllable list.
 */
#include "PinyinTable.h"

namespace ReadingTableData
{
extern const char* const syllables[];
extern const int syllableCount;
extern const unsigned short characterReadings[];
} // namespace ReadingTableData

const char* PinyinTable::syllableOf (juce::juce_wchar character)
{
    if (character < firstCharacter || character > lastCharacter)
        return "";

    const auto index = ReadingTableData::characterReadings[character - firstCharacter];
    // An index past the list means no reading.
    return index < ReadingTableData::syllableCount ? ReadingTableData::syllables[index] : "";
}
