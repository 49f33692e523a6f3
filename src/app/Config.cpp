/*
 * Loads and stores the settings kept in one folder: `config.json` for the choices and the song
 * file's state, and `midi.json` for the score. The constructor fixes the three paths under the
 * folder and loads at once; the destructor saves `config.json` again. `load` fills each field from
 * `config.json`, using a default for each missing key. It then reads `midi.json` into `score` and
 * makes the result folder. `save` and `saveScoreText` report each outcome to `noteWrite`, whose
 * set of failing paths is what `cannotKeep` tests.
 */
#include "Config.h"

#include "AtomicTextFile.h"
#include "score/Diagnostics.h"
#include "score/ScoreJson.h"
#include "service/ServiceUrl.h"

namespace
{
// The framework's parser takes only an object or an array at the top; a file holding a
// lone number or string is still valid JSON, and loads as empty values.
bool parseConfigText (const juce::String& text, juce::var& value)
{
    // A top-level object or array is taken here; anything else falls through to the looser reader.
    if (juce::JSON::parse (text, value).wasOk())
        return true;

    value = juce::JSON::fromString (text);
    // `fromString` yields a void var when it fails, but the literal `null` also yields void, so
    // only that text counts as success. For example, "42" gives a non-void number, and every
    // `getProperty` on it then returns its default.
    return ! value.isVoid() || text.trim() == "null";
}
} // namespace

bool readOrCreateTextFile (const juce::String& path, juce::String& text, const MessageBoxFunction& showMessage)
{
    const auto file = Settings::resolve (path);

    // `create` makes an empty file and its parent folders. A path that already exists is left
    // alone.
    if (! file.exists() && file.create().failed())
    {
        Diagnostics::write ("failed to create folder");
        showMessage ("Error", "Failed to create directory: " + path);
        return false;
    }

    // A path that exists but is a folder fails this test and ends in the "not found" message.
    if (file.existsAsFile())
    {
        text = file.loadFileAsString();
        return true;
    }

    Diagnostics::write ("config file not found");
    showMessage ("Error", "config file not found: " + path);
    return false;
}

Config::Config (MessageBoxFunction messageBox, const juce::String& folder)
    : showMessage (std::move (messageBox))
    , keptFolder (folder)
{
    // The folder is joined with a plain slash: "~/.quillo" gives "~/.quillo/config.json".
    configPath = folder + "/config.json";
    midiPath = folder + "/midi.json";
    workingCopyPath = folder + "/song.voxlet";
    baseUrl = ServiceUrl::defaultBaseUrl();
    load();
}

// The result of `save` is dropped here, but `save` has already logged a failure.
Config::~Config() { save(); }

void Config::load()
{
    juce::String text;

    // On failure the fields keep the values they had, and `midi.json` is not read.
    if (! readOrCreateTextFile (configPath, text, showMessage))
        return;

    juce::var values;

    if (! parseConfigText (text, values))
    {
        Diagnostics::write ("failed to load config");
        showMessage ("Error", "Failed to load config");
        return;
    }

    wavFile = values.getProperty ("wavFile", {}).toString();
    lyrics = values.getProperty ("lyrics", {}).toString();
    midiFile = values.getProperty ("midiFile", {}).toString();
    wavScore = values.getProperty ("wavScore", {}).toString();
    generatingJob = values.getProperty ("generatingJob", {}).toString();
    generatingScore = values.getProperty ("generatingScore", {}).toString();
    voice = values.getProperty ("voice", {}).toString();
    // A missing key gives an empty string for text fields and 0 for `grid`.
    grid = (int) values.getProperty ("grid", 0);
    editMode = values.getProperty ("editMode", {}).toString();
    liveRendering = (bool) values.getProperty ("liveRendering", true);
    notePreview = (bool) values.getProperty ("notePreview", true);
    metronome = (bool) values.getProperty ("metronome", false);
    // The stored key is "accompaniment", not the field's name, and `save` writes the same key.
    accompanimentOn = (bool) values.getProperty ("accompaniment", true);
    // The volume is clamped to 0–1: 1.5 is read as 1.0, and a missing key gives 0.7.
    accompanimentVolume = juce::jlimit (0.0, 1.0, (double) values.getProperty ("accompanimentVolume", 0.7));
    songFile = values.getProperty ("songFile", {}).toString();
    songSaved = values.getProperty ("songSaved", {}).toString();

    // `getArray` is null for a missing or non-array value, so nothing is added. Each entry is
    // appended in file order.
    if (const auto* recent = values.getProperty ("recentSongs", {}).getArray())
        for (const auto& path : *recent)
            recentSongs.add (path.toString());

    // The same buffer is reused. It is overwritten only when the read succeeds.
    if (! readOrCreateTextFile (midiPath, text, showMessage))
        return;

    // When the score cannot be read into `score`, the result folder is not made either.
    if (! jsonToMidiConverterResult (text, score))
        return;

    if (Settings::resolve (resultFolder).createDirectory().failed())
    {
        Diagnostics::write ("failed to load config");
        showMessage ("Error", "Failed to create result folder: " + resultFolder);
    }
}

bool Config::save()
{
    // The object is reference counted. Wrapping it in a `var` below gives that var ownership of
    // it.
    auto* values = new juce::DynamicObject();
    values->setProperty ("wavFile", wavFile);
    values->setProperty ("lyrics", lyrics);
    values->setProperty ("midiFile", midiFile);
    values->setProperty ("wavScore", wavScore);
    values->setProperty ("generatingJob", generatingJob);
    values->setProperty ("generatingScore", generatingScore);
    values->setProperty ("voice", voice);
    values->setProperty ("grid", grid);
    values->setProperty ("editMode", editMode);
    values->setProperty ("liveRendering", liveRendering);
    values->setProperty ("notePreview", notePreview);
    values->setProperty ("metronome", metronome);
    values->setProperty ("accompaniment", accompanimentOn);
    values->setProperty ("accompanimentVolume", accompanimentVolume);
    values->setProperty ("songFile", songFile);
    values->setProperty ("songSaved", songSaved);
    // `recentSongs` is kept in its own order, newest first, as a JSON array of strings.
    juce::Array<juce::var> recent;
    for (const auto& path : recentSongs)
        recent.add (path);
    values->setProperty ("recentSongs", recent);

    // `false` asks for multi-line JSON, not a single line.
    const auto written = AtomicTextFile::replace (Settings::resolve (configPath), juce::JSON::toString (juce::var (values), false));
    noteWrite (configPath, written);

    // A failed write is only logged. The message box is kept for failed reads.
    if (! written)
        Diagnostics::write ("Failed to save config: " + configPath);

    return written;
}

bool Config::saveScoreText (const juce::String& text)
{
    // Words, voice or a WAV may change and the score not: it is written only anew.
    if (text == savedScoreText)
        return true;

    if (AtomicTextFile::replace (Settings::resolve (midiPath), text))
    {
        // The text is remembered only after a successful write. After a failure the same text is
        // written again on the next call.
        savedScoreText = text;
        noteWrite (midiPath, true);
        return true;
    }

    noteWrite (midiPath, false);
    Diagnostics::write ("Failed to save config: " + midiPath);
    return false;
}

void Config::noteWrite (const juce::String& path, bool written)
{
    // Each path counts once: a failure adds it, and the next success on that path removes it. For
    // example, if `config.json` and `midi.json` both fail and `config.json` then succeeds,
    // `midi.json` remains and `cannotKeep` stays true.
    if (written)
        failingWrites.removeString (path);
    else
        failingWrites.addIfNotAlreadyThere (path);
}
