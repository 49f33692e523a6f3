#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Which characters of the lyrics text are sung (one per note) and which may appear at all.

// The punctuation a lyrics text may hold, as the main view shows it when the text holds
// anything else. UTF-8 text: build a string from it with juce::CharPointer_UTF8.
extern const char* const kLyricsHintLine;

// Whether a character is sung: one of U+4E00..U+9FA5.
bool isSungCharacter (juce::juce_wchar c);

// A character that takes a note and leaves it without a word: "_" or "＿" (U+FF3F).
bool isWordGap (juce::juce_wchar c);

// A held syllable: "-" or "－" (U+FF0D) takes a note and sings on the previous note's
// vowel, gliding to its own pitch without a new consonant.
bool isContinuation (juce::juce_wchar c);

// The word a continuation is kept and sent as.
inline const char* const kContinuationWord = "-";

// The words of the notes in turn, in text order: each sung character as a string of its
// own, an empty string for each word gap and "-" for each continuation. A sung character may be followed by its
// reading in parentheses, ASCII or full-width ("行(hang2)", "行（háng）"): the mark is
// neither sung nor counted, and only a Mandarin syllable makes one.
juce::StringArray splitLyrics (const juce::String& text);

// The readings marked in the text, one for each word of splitLyrics() in turn: numbered
// pinyin ("hang2"), or empty where none is marked.
juce::StringArray lyricReadings (const juce::String& text);

// The text with its words from the `index`th on (0-based, as splitLyrics() counts them)
// replaced by `words` in turn; every other word, mark and punctuation stays where it was.
// A replaced word loses its reading mark; words past the end follow gaps up to `index`.
juce::String replaceWords (const juce::String& text, int index, const juce::StringArray& words);

// The text with its words (as splitLyrics() counts them) in a new order: `order` names, for
// each word of the result in turn, the word of the text it is (0-based), or -1 for a word
// gap ("＿"). A word of the text not named is taken out with its reading mark. The places
// of the words named stay where they were and take the words in their new order; a gap goes
// just before the word that follows it, or at the end. Everything else stays as it is.
juce::String arrangeWords (const juce::String& text, const std::vector<int>& order);

// How many characters of the text are sung, continuations included.
int countSung (const juce::String& text);

// Where the text holds a character that is neither sung nor allowed punctuation (reading
// marks aside), as character positions.
std::vector<int> invalidLyricsPositions (const juce::String& text);

// A character as the user is told of it: quoted when any font shows it, named with its
// code otherwise (an emoji, a character beyond the sung range, a control character).
juce::String describeCharacter (juce::juce_wchar c);

// True when the text holds a character that is neither sung nor allowed punctuation.
bool containsInvalidLyricsChar (const juce::String& text);
