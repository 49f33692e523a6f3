/*
 * Turns the command line into ServiceOptions. Each known option takes the next argument as its
 * value, and a small reader for that value's kind checks it: a whole number, a decimal, a version,
 * a host name or a store URL. Parsing stops at the first refused argument with a message naming
 * it, or at --help. Every option left out keeps its default, and the data folder's default comes
 * from the XDG data location.
 */
#include "ServiceOptions.h"

#include "score/XdgFolder.h"

namespace
{
// Only plain digits, at most 9 of them, so the value always fits an int before the range check. A
// sign, spaces or "1e3" are refused, and "70000" for a port passes the digit test but fails the
// 65535 bound.
bool readNumber (const juce::String& text, int lowest, int highest, int& result)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
        return false;

    result = text.getIntValue();
    return result >= lowest && result <= highest;
}

// A plain decimal number (digits with at most one point), from `lowest` up.
bool readDecimal (const juce::String& text, double lowest, double highest, double& result)
{
    // Digits and at most one point, in 15 characters at most. A lone "." is refused, while "5."
    // and ".5" read as 5 and 0.5; the range check then bounds the value.
    if (text.isEmpty() || text.length() > 15 || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.')
        || text == ".")
        return false;

    result = text.getDoubleValue();
    return result >= lowest && result <= highest;
}
} // namespace

bool ServiceOptions::readVersion (const juce::String& text, juce::Array<int>& parts)
{
    const auto fields = juce::StringArray::fromTokens (text, ".", {});

    if (fields.size() != 3)
        return false;

    for (const auto& field : fields)
    {
        if (field.isEmpty() || field.length() > 9 || ! field.containsOnly ("0123456789"))
            return false;

        parts.add (field.getIntValue());
    }

    return true;
}

juce::File ServiceOptions::defaultDataDir()
{
    return XdgFolder::of ("XDG_DATA_HOME", ".local/share").getChildFile ("voxlet-server");
}

bool ServiceOptions::parse (const juce::StringArray& args, ServiceOptions& options, juce::String& error, bool& helpWanted)
{
    // Reset first so a caller's earlier values don't linger. The data folder gets its default here
    // because it depends on the environment, not on a struct initialiser.
    helpWanted = false;
    options.dataDir = defaultDataDir();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& name = args[i];

        // --help wins only over what follows it. Options before it have already been checked, so
        // "--port x --help" still fails.
        if (name == "--help" || name == "-h")
        {
            helpWanted = true;
            return true;
        }

        static const juce::StringArray known { "--host", "--port", "--data-dir", "--workers", "--min-client-version", "--max-queued", "--abandon-seconds", "--keep-hours", "--max-storage-mb", "--public-host", "--store" };

        if (! known.contains (name))
        {
            error = name.startsWith ("-") ? "unknown option " + name : "unknown argument " + name;
            return false;
        }

        // Every known option takes a value, and the next argument is taken as that value whatever
        // it looks like.
        if (i + 1 >= args.size())
        {
            error = name + " needs a value";
            return false;
        }

        const auto value = args[++i];
        auto ok = true;

        // An empty host would listen on every address, an empty folder mean the current one.
        if (name == "--host")
            ok = (options.host = value.trim()).isNotEmpty();
        else if (name == "--port")
            ok = readNumber (value, 0, 65535, options.port);
        else if (name == "--data-dir")
        {
            ok = value.trim().isNotEmpty();
            // A relative path is resolved against the working directory; an absolute one stands as
            // given.
            options.dataDir = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (name == "--workers")
        {
            ok = readNumber (value, 1, 256, options.workers);
            // The shaping threads follow the same N, so --workers 4 gives four renders at once and
            // four shaping threads.
            options.shapingThreads = options.workers;
        }
        else if (name == "--min-client-version")
        {
            juce::Array<int> parts;
            // The version is only checked here. The text is stored after the check below, so a
            // refused version leaves the default in place.
            ok = readVersion (value, parts);
        }
        else if (name == "--max-queued")
            ok = readNumber (value, 1, 1000000, options.maxQueued);
        else if (name == "--abandon-seconds")
            ok = readDecimal (value, 0.1, 1.0e9, options.abandonSeconds);
        else if (name == "--keep-hours")
            ok = readDecimal (value, 0.0, 1.0e7, options.keepHours);
        else if (name == "--max-storage-mb")
        {
            int megabytes = 0;
            // Read as an int to reuse the digit check, then widened into the 64-bit field.
            ok = readNumber (value, 1, 100000000, megabytes);
            options.maxStorageMb = megabytes;
        }
        else if (name == "--public-host")
            ok = (options.publicHost = value.trim().toLowerCase()).isNotEmpty() && ! value.containsAnyOf (" /:@");
        else if (name == "--store")
            ok = (value.startsWith ("sqlite:") && value.length() > 7) || value.startsWith ("postgresql://") || value.startsWith ("postgres://");

        // The values read into place above may hold a refused value at this point, so a false
        // return can leave `options` partly filled.
        if (! ok)
        {
            error = "bad value for " + name + ": " + value;
            return false;
        }

        // These two are assigned only once their value passed, because their checks don't write
        // the field.
        if (name == "--min-client-version")
            options.minClientVersion = value;
        else if (name == "--store")
            options.store = value;
    }

    return true;
}

juce::String ServiceOptions::helpText()
{
    // The --min-client-version default is the built-in project version, joined into the text when
    // it is built.
    return "usage: voxlet-server [options]\n"
           "\n"
           "The local singing-voice service: renders sung Mandarin vocals from scores and\n"
           "converts MIDI files into scores, under http://HOST:PORT/music/api/plugin.\n"
           "\n"
           "  --host ADDRESS             address to listen on (default 127.0.0.1)\n"
           "  --port N                   port to listen on; 0 picks a free one (default 18622)\n"
           "  --data-dir DIR             where jobs and WAV files are kept\n"
           "                             (default ~/.local/share/voxlet-server)\n"
           "  --workers N                jobs rendered at once, each on at most N cores\n"
           "                             (default: one per core)\n"
           "  --min-client-version X.Y.Z oldest client version accepted (default "
           + juce::String (projectVersion) + ")\n"
                                             "  --max-queued N             pending and rendering jobs at most (default 64)\n"
                                             "  --abandon-seconds S        cancel a job nobody polled for this long (default 120)\n"
                                             "  --keep-hours H             remove finished jobs and their WAVs after this long\n"
                                             "                             (default 24; decimals allowed)\n"
                                             "  --max-storage-mb N         remove the oldest finished jobs when their WAVs would\n"
                                             "                             take more than this (default 2048)\n"
                                             "  --public-host NAME         a Host name to answer besides the loopback ones\n"
                                             "                             (requests naming any other host get 421)\n"
                                             "  --store URL                where the jobs live: sqlite:FILE (in the data folder;\n"
                                             "                             the default is sqlite:jobs.sqlite3), or a PostgreSQL\n"
                                             "                             URI, postgresql://USER@HOST:PORT/DBNAME, which many\n"
                                             "                             nodes can share (WAVs are kept in the database too)\n"
                                             "  --help                     this text\n";
}
