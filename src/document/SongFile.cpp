/*
 * Saves and loads a song as JSON text. `write` turns the score into JSON, then matches each note
 * of the first instrument by position with the id and keys kept from reading. This keeps note keys
 * this version does not handle, and it adds the song's other fields and the unknown top keys kept
 * in `otherKeys`. `read` checks the format number, the score and the note ids and fills a fresh
 * `Contents`. It replaces the caller's only once every check has passed, so a file that is refused
 * leaves `contents` as it was.
 */
#include "SongFile.h"

#include "score/ScoreJson.h"

#include <set>

namespace
{
const juce::Identifier formatKey ("format"), scoreKey ("score"), lyricsKey ("lyrics"), midiFileKey ("midiFile"), wavKey ("wav"), pathKey ("path"),
    renderedFromKey ("renderedFrom"), idKey ("id"), backingKey ("backingTrack");

// These are the top keys `write` sets itself. Any other key is kept in `otherKeys` on reading and
// copied back on writing, and the filter in both places stops a kept value from overwriting a
// field this version owns.
bool isKnownTopKey (const juce::Identifier& name)
{
    return name == formatKey || name == scoreKey || name == lyricsKey || name == midiFileKey || name == wavKey || name == backingKey;
}

// The note as the score writes it, over the keys it was read with.
// The note keys this version reads and writes itself: what it writes is the whole truth of
// them (a reading set back to automatic is absent), so the file's old values never return.
bool isKnownNoteKey (const juce::Identifier& name)
{
    for (const auto* known : { "id", "start", "end", "word", "pitch", "breathiness", "tension", "gender", "reading", "vibrato", "portamento" })
        if (name.toString() == known)
            return true;

    return false;
}

// Built in three layers: first the read note's keys that are not in the known list, then the id,
// then every key of the written note. A later layer overwrites an earlier one, so the written note
// wins wherever both hold a key.
juce::var mergedNote (const juce::var& written, const juce::var& read, int id)
{
    auto* merged = new juce::DynamicObject();

    if (auto* old = read.getDynamicObject())
        for (const auto& [name, value] : old->getProperties())
            if (! isKnownNoteKey (name))
                merged->setProperty (name, value);

    merged->setProperty (idKey, id);

    for (const auto& [name, value] : written.getDynamicObject()->getProperties())
        merged->setProperty (name, value);

    return juce::var (merged);
}
} // namespace

juce::String SongFile::write (const Contents& contents)
{
    auto score = vocalRequestToJson (contents.score);
    const auto* instruments = score.getProperty ("instruments", {}).getArray();
    // Only the first instrument carries ids and kept keys, because `read` takes them from the same
    // place.
    auto* instrument = instruments != nullptr && ! instruments->isEmpty() ? instruments->getReference (0).getDynamicObject() : nullptr;
    auto* notes = instrument != nullptr ? instrument->getProperty ("notes").getArray() : nullptr;

    if (notes != nullptr)
        for (int i = 0; i < notes->size(); ++i)
        {
            // Notes are paired with ids and kept keys by position. A note past the end of `ids`
            // takes 0, and one past the end of `noteKeys` takes an empty var, which the branch
            // below treats as a note made here.
            const auto id = (size_t) i < contents.ids.size() ? contents.ids[(size_t) i] : 0;
            const auto read = (size_t) i < contents.noteKeys.size() ? contents.noteKeys[(size_t) i] : juce::var();

            // A note made here has no keys to keep: its own object takes the id.
            if (read.getDynamicObject() == nullptr)
                notes->getReference (i).getDynamicObject()->setProperty (idKey, id);
            else
                notes->set (i, mergedNote (notes->getReference (i), read, id));
        }

    auto* root = new juce::DynamicObject();
    root->setProperty (formatKey, format);
    root->setProperty (scoreKey, score);
    root->setProperty (lyricsKey, contents.lyrics);
    root->setProperty (midiFileKey, contents.midiFile);

    auto* wav = new juce::DynamicObject();
    wav->setProperty (pathKey, contents.wavFile);
    wav->setProperty (renderedFromKey, contents.wavScore);
    root->setProperty (wavKey, juce::var (wav));

    // Kept by path: the audio stays where the user keeps it.
    if (contents.backingTrack.isNotEmpty())
        root->setProperty (backingKey, contents.backingTrack);

    // Filtered again here as well, so a known key that found its way into `otherKeys` cannot
    // replace a field set above.
    for (const auto& [name, value] : contents.otherKeys)
        if (! isKnownTopKey (name))
            root->setProperty (name, value);

    // Written over several lines, with up to 15 decimal places for numbers.
    return juce::JSON::toString (juce::var (root), false, 15);
}

juce::String SongFile::read (const juce::String& text, Contents& contents)
{
    juce::var root;

    // Each refusal returns words for the user; `contents` is assigned only at the very end.
    if (parseJsonObjectQuietly (text, root).failed())
        return "It is not a song file: its text is not a JSON object.";

    const auto version = root.getProperty (formatKey, {});

    // The format must be a JSON number; a string such as "1" is refused.
    if (! version.isInt() && ! version.isInt64() && ! version.isDouble())
        return "It is not a song file: it has no format number.";

    // Compared as a double: format 2, or even 1.5, is refused as newer, while 1 and anything lower
    // is read.
    if ((double) version > format)
        return "It was saved by a newer version of Voxlet (song format " + version.toString() + "; this version reads format " + juce::String (format)
               + " and older).";

    const auto score = root.getProperty (scoreKey, {});

    if (score.getDynamicObject() == nullptr)
        return "It is not a song file: it has no score.";

    midiConverterResult read;
    readScore (score, read);

    // An empty instrument is added so `getReference (0)` below always exists. A score with no
    // notes then gives zero ids and zero notes, and the count check passes.
    if (read.instruments.isEmpty())
        read.instruments.add ({});

    Contents result;
    result.score.metadata = read.metadata;
    result.score.instruments = read.instruments;
    result.score.accompaniment = read.accompaniment;
    result.score.curves = read.curves;
    const auto model = score.getProperty ("voice", {}).getProperty ("model", {}).toString();
    result.score.model = model.isNotEmpty() ? model : juce::String (kDefaultVoiceModel);

    std::set<int> seen;

    const auto* instruments = score.getProperty ("instruments", {}).getArray();
    const auto firstInstrument = instruments != nullptr && ! instruments->isEmpty() ? instruments->getReference (0) : juce::var();

    if (const auto* notes = firstInstrument.getProperty ("notes", {}).getArray())
        for (const auto& note : *notes)
        {
            // A note without an id reads as 0 and is refused by the check below.
            const auto id = (int) note.getProperty (idKey, 0);

            // Ids name notes for whatever refers to them: each is a positive number, once.
            if (id <= 0 || ! seen.insert (id).second)
                return "It is damaged: its notes' ids are missing or given twice.";

            result.ids.push_back (id);
            result.noteKeys.push_back (note);
        }

    // The ids come from the raw JSON and the notes from `readScore`. If the counts differ, the
    // pairing by position that `write` relies on would join the wrong note to the wrong keys.
    if (result.ids.size() != (size_t) result.score.instruments.getReference (0).notes.size())
        return "It is damaged: its notes could not all be read.";

    result.lyrics = root.getProperty (lyricsKey, {}).toString();
    result.midiFile = root.getProperty (midiFileKey, {}).toString();
    const auto wav = root.getProperty (wavKey, {});
    result.wavFile = wav.getProperty (pathKey, {}).toString();
    result.wavScore = wav.getProperty (renderedFromKey, {}).toString();
    // Only a string is taken; with anything else the backing track stays empty.
    if (const auto backing = root.getProperty (backingKey, {}); backing.isString())
        result.backingTrack = backing.toString();

    // Every unknown top key, of any type, is kept for `write` to copy back.
    for (const auto& [name, value] : root.getDynamicObject()->getProperties())
        if (! isKnownTopKey (name))
            result.otherKeys.set (name, value);

    contents = std::move (result);
    return {};
}
