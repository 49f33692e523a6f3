/*
 * Formats job timestamps and picks the store kind from a --store value.
 */
#include "JobStore.h"

#include "PostgresJobStore.h"
#include "SqliteJobStore.h"

#include <ctime>

juce::String JobStore::timestamp (juce::int64 milliseconds)
{
    const auto seconds = (time_t) (milliseconds / 1000);
    std::tm utc {};
    gmtime_r (&seconds, &utc);
    char text[96];
    // Example: 1500 ms gives "1970-01-01T00:00:01.500Z".
    std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, (int) (milliseconds % 1000));
    return text;
}

std::unique_ptr<JobStore> JobStore::open (const juce::String& url, const juce::File& dataDir)
{
    if (url.startsWith ("postgresql://") || url.startsWith ("postgres://"))
        return std::make_unique<PostgresJobStore> (url);

    // Any value not naming PostgreSQL opens SQLite: at the path after "sqlite:" within the data
    // folder, or at jobs.sqlite3 there when that path is empty or the prefix is absent.
    const auto path = url.startsWith ("sqlite:") ? url.fromFirstOccurrenceOf ("sqlite:", false, false) : juce::String();
    return std::make_unique<SqliteJobStore> (path.isNotEmpty() ? dataDir.getChildFile (path) : dataDir.getChildFile ("jobs.sqlite3"));
}
