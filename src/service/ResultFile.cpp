#include "ResultFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

juce::File ResultFile::claim (const Settings& settings, const juce::String& extension)
{
    // On a first start the folder may not exist yet (it is made at start only once a score
    // was saved), and the first result must not fail for it.
    Settings::resolve (settings.resultFolder).createDirectory();

    // Each lost race means another editor took a number, so this ends within the numbers.
    for (int attempt = 0; attempt <= 1000; ++attempt)
    {
        const auto candidate = settings.nextResultFile (extension);
        const auto fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            ::close (fd);
            return candidate;
        }

        if (errno != EEXIST)
            break;
    }

    return {};
}
