#include "HomeClaim.h"

#include "model/Settings.h"
#include "score/Diagnostics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// flock() by hand: the framework's InterProcessLock keeps its files in /var/tmp and uses
// record locks, which never conflict within one process, so two windows of one process
// (as the tests open) could not tell each other apart.
HomeClaim::HomeClaim (const juce::String& home)
    : claimed (home)
{
    for (int copy = 1; copy <= mostCopies; ++copy)
    {
        const auto path = copy == 1 ? home : home + "/copy-" + juce::String (copy);

        if (lock (path))
        {
            claimed = path;
            number = copy;
            break;
        }
    }

    if (number > 1)
        Diagnostics::write ("another copy holds " + home + "; this one keeps its song in " + claimed);
}

HomeClaim::~HomeClaim()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool HomeClaim::lock (const juce::String& path)
{
    const auto folder = Settings::resolve (path);

    // Nothing to lock in a folder that takes no files: it is used as it is.
    if (! folder.createDirectory() || ! folder.hasWriteAccess())
        return true;

    const auto file = folder.getChildFile (".lock");
    const auto handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (handle < 0)
        return true;

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return false;
    }

    descriptor = handle;
    return true;
}
