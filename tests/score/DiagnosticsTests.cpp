/*
 * Checks that Diagnostics::write sends each message to standard error as exactly one
 * newline-terminated line, and that lines written from several threads at once come out whole.
 */
#include "score/Diagnostics.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST (Diagnostics, WritesOneFlushedLineToStandardError)
{
    testing::internal::CaptureStderr();
    Diagnostics::write ("[CreateVocalApi] start");
    // Inside a message, a line feed, a CR LF pair and a lone CR each become the two characters
    // backslash and n, so the message stays on one line; multi-byte UTF-8 passes unchanged.
    Diagnostics::write (juce::String (juce::CharPointer_UTF8 ("failed to parse to json, str: {\n  \"a\":\r\n \"\xe5\xa4\xa9\"\r}")));
    const auto output = testing::internal::GetCapturedStderr();

    EXPECT_EQ (output, "[CreateVocalApi] start\nfailed to parse to json, str: {\\n  \"a\":\\n \"\xe5\xa4\xa9\"\\n}\n");
}

TEST (Diagnostics, LinesFromManyThreadsStayWhole)
{
    constexpr int threads = 4;
    constexpr int linesEach = 300;

    testing::internal::CaptureStderr();
    {
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back ([t] {
                for (int i = 0; i < linesEach; ++i)
                    Diagnostics::write ("[Worker" + juce::String (t) + "] line " + juce::String (i) + " of a long enough diagnostic text");
            });

        for (auto& writer : writers)
            writer.join();
    }
    // trimEnd drops the final newline so fromLines adds no empty entry; a torn or merged line
    // would change the count or fail the prefix and suffix check.
    const auto lines = juce::StringArray::fromLines (juce::String (testing::internal::GetCapturedStderr()).trimEnd());

    ASSERT_EQ (lines.size(), threads * linesEach);
    for (const auto& line : lines)
        EXPECT_TRUE (line.startsWith ("[Worker") && line.endsWith (" of a long enough diagnostic text")) << line;
}
