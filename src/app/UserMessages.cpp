/*
 * Turns failure reasons into the text of the message boxes by matching their beginnings against
 * fixed tables. A reason that matches no row is passed through unchanged, which is how the
 * service's own reasons reach the user.
 */
#include "UserMessages.h"

namespace
{
struct Told
{
    const char* reason; // as the code gives it, or how it begins
    const char* text; // UTF-8
};

// Rows are tried in order and the first whose reason is a prefix wins. Longer reasons that begin
// the same way therefore keep the first matching row's text.
juce::String tell (const juce::String& reason, std::initializer_list<Told> table)
{
    for (const auto& told : table)
        if (reason.startsWith (told.reason))
            return juce::String (juce::CharPointer_UTF8 (told.text));

    return reason;
}

// Wraps the name in corner brackets.
juce::String quoted (const juce::String& name) { return juce::String (juce::CharPointer_UTF8 ("「")) + name + juce::String (juce::CharPointer_UTF8 ("」")); }
} // namespace

juce::String UserMessages::forGeneration (const juce::String& reason)
{
    return tell (reason,
                 {
                     { "fire create vocal request failed", "無法連線到歌聲服務，歌聲沒有生成。請確認服務正在執行，再按一次「歌聲生成」。" },
                     { "failed to parse create vocal result", "歌聲服務的回應無法讀取，歌聲沒有生成。請再生成一次；若一再發生，請重新啟動程式。" },
                     { "create vocal api result uid is empty", "歌聲服務沒有給這次生成編號，歌聲沒有生成。請再生成一次。" },
                     { "uid is empty", "這次生成沒有編號，無法取得結果。請再生成一次。" },
                     { "get vocal failed", "歌聲服務一直沒有回覆生成的進度。請確認服務正在執行，再生成一次。" },
                     { "get vocal receive error", "歌聲服務回報這次生成失敗。請再生成一次；若一再發生，請重新啟動程式。" },
                     { "download failed", "無法從歌聲服務下載生成的聲音檔。請確認服務正在執行，再生成一次。" },
                     { "wav file not found", "下載的聲音檔不見了，可能被移動或刪除。請再生成一次。" },
                     { "failed to create reader", "下載的聲音檔無法讀取，可能不完整。請再生成一次。" },
                 });
}

juce::String UserMessages::forConversion (const juce::String& reason, const juce::String& fileName)
{
    const auto text = tell (reason,
                            {
                                { "fire request failed", "無法連線到歌聲服務，檔案沒有轉換。請確認服務正在執行，再拖入一次。" },
                                { "failed to parse converter result", "歌聲服務的回應無法讀取，檔案沒有轉換。請再拖入一次；若一再發生，請重新啟動程式。" },
                                { "invalid score", "轉換出的樂譜無法使用（速度或拍號有誤）。請在其他編輯器檢查這個檔案的速度與拍號，再拖入一次。" },
                            });

    // The service's own words say what is wrong with the file; the box says which file,
    // and what it takes.
    if (fileName.isEmpty())
        return text;

    // The leading slash makes the bare name an absolute path, so its extension can be tested
    // without a real file.
    const auto midiName = juce::File::createFileWithoutCheckingPath ("/" + fileName).hasFileExtension (".mid;.midi;.kar");
    // The not-a-MIDI-file sentence is added only when the name lacks a MIDI extension and no row
    // matched. For example, "a.mp3" with an unmatched reason gets it, while "a.mid" does not.
    return quoted (fileName) + juce::String (juce::CharPointer_UTF8 ("：")) + text
           + (midiName || text != reason ? juce::String() : juce::String (juce::CharPointer_UTF8 ("。這不是 MIDI 檔案：請拖入 .mid 或 .midi 檔案（標準 MIDI 檔）。")));
}
