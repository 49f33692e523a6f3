#pragma once

#include <juce_core/juce_core.h>

// Which settings folder this copy of the program keeps its song in. The first copy
// running with a home takes ~/.quillo; a second one, started while the first runs, takes
// a folder of its own inside it ("copy-2", ...), so neither rewrites the other's
// settings or working copy. Held until the copy ends.
class HomeClaim
{
public:
    static constexpr int mostCopies = 9;

    // Claims `home` ("~/.quillo") or, while another copy holds it, the first copy folder
    // free. A folder that cannot be locked (read-only) is used as it is.
    explicit HomeClaim (const juce::String& home = "~/.quillo");
    ~HomeClaim();

    // The folder claimed, in the settings' "~/" form.
    const juce::String& folder() const { return claimed; }

    // 1 for the first copy, 2 and on for the others.
    int copyNumber() const { return number; }

private:
    // An exclusive lock on the folder's lock file, held through the open descriptor;
    // false when another open of it (in any process) holds one.
    bool lock (const juce::String& path);

    juce::String claimed;
    int number = 1;
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (HomeClaim)
};
