#pragma once

#include "score/ProjectVersion.h"

#include <juce_core/juce_core.h>

// How a service is started: from the command line or by a program embedding it.
struct ServiceOptions
{
    juce::String host { "127.0.0.1" };
    int port = 18622;
    juce::File dataDir;
    int workers = 0; // 0: one per core
    // The threads a render's notes are shaped on, 0: one per core. --workers N sets it to
    // N too, so nodes sharing a machine keep to their share of it; an embedded service
    // leaves it, so its one user's render has every core.
    int shapingThreads = 0;
    juce::String minClientVersion { projectVersion };
    int maxQueued = 64;

    // A live job nobody created or polled for this long is cancelled.
    double abandonSeconds = 120.0;
    // Finished jobs and their WAVs are removed this long after they ended...
    double keepHours = 24.0;
    // ...and, oldest first, whenever their WAVs would take more than this.
    juce::int64 maxStorageMb = 2048;
    // A Host name accepted besides the loopback ones (empty: loopback only).
    juce::String publicHost;
    // Where the jobs live (see JobStore::open): empty for SQLite in the data folder.
    juce::String store;

    // Three dot-separated numbers of at most 9 digits each, as the version route reads them.
    static bool readVersion (const juce::String& text, juce::Array<int>& parts);

    // The default data folder, $XDG_DATA_HOME (or ~/.local/share) then voxlet-server.
    static juce::File defaultDataDir();

    // Reads command-line arguments over the defaults. False with `error` set on a bad
    // option; `helpWanted` when --help was given.
    static bool parse (const juce::StringArray& args, ServiceOptions& options, juce::String& error, bool& helpWanted);

    static juce::String helpText();
};
