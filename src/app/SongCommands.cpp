/*
 * Carries out the song's file commands for MainView: new, open, open recent, save, save as and the
 * exports, reading and writing through the view's document, config and WAV handler. Whether the
 * song counts as modified rests on two digests: the one judge() records after each settled change,
 * and config.songSaved, set on saving and after loading. judge() also marks the working copy as
 * due, and writeWorkingCopy() writes it out later. Commands that would replace the song go through
 * whenLeaving(), which settles pending changes and asks about unsaved ones first.
 */
#include "SongCommands.h"

#include "MixExport.h"

#include "AtomicTextFile.h"
#include "import/MidiExporter.h"
#include "MainView.h"
#include "score/Diagnostics.h"
#include "service/ResultFile.h"

namespace
{
bool isMidiFile (const juce::File& file) { return file.hasFileExtension (".mid;.midi"); }
} // namespace

SongCommands::SongCommands (MainView& mainView)
    : view (mainView)
{
    // JUCE answers 1 for Save, 2 for Don't Save and 0 for Cancel, the values whenLeaving() acts
    // on.
    ask = [] (const juce::String& message, std::function<void (int)> answer) {
        juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Voxlet", message, "Save", "Don't Save", "Cancel", nullptr, juce::ModalCallbackFunction::create ([answer] (int result) { answer (result); }));
    };
    chooseFile = [this] (bool saving, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> chosen) {
        chooseWithDialog (saving, title, patterns, std::move (chosen));
    };
}

SongCommands::~SongCommands() = default;

juce::String SongCommands::name() const
{
    const auto& path = view.config.songFile;
    // A song never saved to a file is named "Untitled".
    return path.isEmpty() ? juce::String ("Untitled") : juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
}

juce::String SongCommands::title() const
{
    // A second copy says its song is kept apart from the first's.
    return juce::String (juce::CharPointer_UTF8 ("Voxlet \xe2\x80\x94 ")) + name() + (isModified() ? " *" : "")
           + (view.config.ownCopy() ? " (second copy, kept in " + view.config.folder() + ")" : juce::String());
}

juce::String SongCommands::savedDigest() const { return view.config.songSaved; }

SongFile::Contents SongCommands::contents() const
{
    SongFile::Contents song;
    // Every note, in the song's order, which the ids follow.
    song.score = view.buildRequest (true);

    // Ids and keys are pushed in the same order, so index i of each list refers to the same note;
    // restoreWorkingCopy() relies on this pairing.
    for (const auto id : view.document.idsInOrder())
    {
        song.ids.push_back (id);
        song.noteKeys.push_back (view.document.keysOf (id));
    }

    song.lyrics = view.document.lyrics();
    song.midiFile = view.config.midiFile;
    song.backingTrack = view.document.backingTrack;

    // A WAV is named in the file only when one is ready; otherwise both fields stay empty.
    if (view.wavHandler->wavReady)
    {
        song.wavFile = view.wavHandler->wavPath;
        song.wavScore = view.config.wavScore;
    }

    return song;
}

void SongCommands::songChanged() { view.songMayHaveChanged(); }

void SongCommands::settle() { view.settle(); }

// Everything a song file holds but the note ids and kept keys, which edits do not change
// without changing the notes too.
juce::String SongCommands::digestOf (const juce::String& requestText) const
{
    // The WAV counts by the score it was rendered from: written out of the cache into the
    // result folder it is the same WAV, and the song is no more changed than it was.
    const auto& handler = *view.wavHandler;
    // The handler's loaded digest is preferred to the WAV's path. With no ready WAV this part is
    // empty.
    const auto wav = handler.wavReady ? (handler.loadedDigest().isNotEmpty() ? handler.loadedDigest() : handler.wavPath) : juce::String();
    // The parts are joined by newlines and hashed to 64 bits in hex, so any change in the score,
    // lyrics, MIDI path or WAV changes the digest.
    const auto song = requestText + "\n" + view.document.lyrics() + "\n" + view.config.midiFile + "\n" + wav;
    return juce::String::toHexString (song.hashCode64());
}

void SongCommands::judge (const juce::String& requestText)
{
    digest = digestOf (requestText);

    // A song never saved and never marked (a first start, a settings file of before) is
    // taken as it is found.
    if (view.config.songSaved.isEmpty())
        view.config.songSaved = digest;

    // The working copy is only flagged here, so several judgements in one turn lead to a single
    // write.
    workingCopyDue = true;
    titleMayHaveChanged();
}

void SongCommands::writeWorkingCopy()
{
    if (! workingCopyDue)
        return;

    workingCopyDue = false;

    // The path is resolved through Settings, and the outcome is noted in the config whether it
    // succeeded or not.
    const auto written = AtomicTextFile::replace (Settings::resolve (view.config.workingCopyPath), SongFile::write (contents()));
    view.config.noteWrite (view.config.workingCopyPath, written);

    if (! written)
    {
        Diagnostics::write ("Failed to save config: " + view.config.workingCopyPath);
        // Tried again at the next turn: a folder made writable again keeps the song.
        workingCopyDue = true;
    }
}

void SongCommands::restoreWorkingCopy()
{
    SongFile::Contents kept;

    // read() returns a problem text, and any problem leaves the current song as it is.
    if (SongFile::read (Settings::resolve (view.config.workingCopyPath).loadFileAsString(), kept).isNotEmpty())
        return;

    auto& panel = *view.midiRegion->notePanel;
    const auto& keptNotes = kept.score.instruments.getReference (0).notes;

    // The kept notes are used only when they match the panel's notes one for one, in count, start,
    // end and pitch; otherwise the working copy belongs to another score and is ignored.
    if ((size_t) keptNotes.size() != panel.noteBox.notes.size())
        return;

    juce::Array<vocalNote> shown;

    for (int i = 0; i < keptNotes.size(); ++i)
    {
        const auto& a = keptNotes.getReference (i);
        const auto record = panel.noteBox.notes[(size_t) i]->toRecord();

        if (a.start != record.start || a.end != record.end || a.pitch != record.pitch)
            return;

        shown.add (record);
    }

    // The panel's own notes are shown again under the ids from last session, and the keys kept for
    // those ids are put back after them.
    panel.setNotes (shown, kept.ids);

    for (size_t i = 0; i < kept.ids.size(); ++i)
        view.document.setKeys (kept.ids[i], kept.noteKeys[i]);
}

void SongCommands::titleMayHaveChanged()
{
    // onTitleChanged fires only when the text actually differs.
    if (const auto now = title(); now != shownTitle)
    {
        shownTitle = now;

        if (onTitleChanged)
            onTitleChanged();
    }
}

void SongCommands::whenLeaving (std::function<void()> action)
{
    // Settling first gets pending changes judged before isModified() is read.
    settle();

    if (! isModified())
    {
        action();
        return;
    }

    // On Save, the action runs only if the save succeeds. Don't Save runs it at once, and Cancel
    // (0) does nothing.
    ask ("Save changes to " + name() + "?", [this, action] (int answer) {
        if (answer == 1)
            save (action);
        else if (answer == 2)
            action();
    });
}

void SongCommands::newSong()
{
    whenLeaving ([this] {
        // Clearing the song file and the saved digest makes the next judge() take the new, empty
        // song as saved, so it starts untitled and unmodified.
        view.newSong();
        view.config.songFile = {};
        view.config.songSaved = {};
        songChanged();
    });
}

void SongCommands::open()
{
    whenLeaving ([this] {
        chooseFile (false, "Open a song", "*.voxlet;*.mid;*.midi", [this] (const juce::File& file) {
            // A MIDI file goes through the drop path as if dropped at (0, 0); anything else is
            // read as a song file.
            if (isMidiFile (file))
                view.midiRegion->filesDropped ({ file.getFullPathName() }, 0, 0);
            else
                load (file);
        });
    });
}

void SongCommands::openFile (const juce::File& file)
{
    whenLeaving ([this, file] { load (file); });
}

void SongCommands::openRecent (const juce::File& file)
{
    // A recent entry whose file has gone is taken off the list and reported, and nothing is
    // opened.
    if (! file.existsAsFile())
    {
        view.config.recentSongs.removeString (file.getFullPathName());
        view.notify (juce::MessageBoxIconType::WarningIcon, "Open Recent", file.getFileNameWithoutExtension() + " is no longer at " + file.getFullPathName() + "; it has been taken off the list.", {});
        return;
    }

    openFile (file);
}

bool SongCommands::load (const juce::File& file)
{
    SongFile::Contents song;
    // A missing file is reported through the same problem text as a file that cannot be read.
    auto problem = file.existsAsFile() ? SongFile::read (file.loadFileAsString(), song) : juce::String ("There is no file at " + file.getFullPathName() + ".");

    if (problem.isEmpty())
    {
        midiConverterResult score;
        score.metadata = song.score.metadata;
        score.instruments = song.score.instruments;

        // The score is checked with MidiConverter's test before anything in the view is replaced.
        if (const auto unusable = MidiConverter::problemWith (score); unusable.isNotEmpty())
            problem = "Its score cannot be used: " + unusable + ".";
    }

    if (problem.isNotEmpty())
    {
        Diagnostics::write ("[open] " + file.getFullPathName() + ": " + problem);
        view.notify (juce::MessageBoxIconType::WarningIcon, "Cannot open " + file.getFileName(), problem, {});
        return false;
    }

    view.openSong (song);
    view.config.songFile = file.getFullPathName();
    remember (file);

    // The song as it stands once the views have followed (their change messages are
    // queued before the update) is the saved one.
    view.config.songSaved = {};
    // Because songSaved was cleared above, the judge() this triggers records the loaded song as
    // the saved one.
    songChanged();
    return true;
}

void SongCommands::save (std::function<void()> then)
{
    // A song with no file yet goes to Save As.
    if (view.config.songFile.isEmpty())
    {
        saveAs (std::move (then));
        return;
    }

    // `then` runs only after a successful write.
    if (write (juce::File (view.config.songFile)) && then)
        then();
}

void SongCommands::saveAs (std::function<void()> then)
{
    chooseFile (true, "Save the song", "*.voxlet", [this, then] (const juce::File& chosen) {
        // The chosen name gets the song file extension whatever was typed.
        if (write (chosen.withFileExtension (SongFile::extension)) && then)
            then();
    });
}

bool SongCommands::write (const juce::File& file)
{
    // Settling first brings `digest` up to date, since it becomes the saved digest below.
    settle();

    // A song file never names a cache file.
    view.wavHandler->keep();
    // The contents are built after keep(), so they name the WAV that keep() settled on.
    const auto text = SongFile::write (contents());

    if (! AtomicTextFile::replace (file, text))
    {
        const auto folder = file.getParentDirectory();
        const auto probe = folder.getNonexistentChildFile (".voxlet-probe", "", false);
        // A probe file is created and deleted to tell a folder that cannot be written from a
        // single file that failed; the reasons are checked in order: missing folder, folder not
        // writable, file not written.
        const auto writable = probe.create().wasOk() && probe.deleteFile();
        const auto why = ! folder.isDirectory() ? "The folder " + folder.getFullPathName() + " does not exist."
                         : ! writable           ? "The folder " + folder.getFullPathName() + " cannot be written to."
                                                : "The file " + file.getFullPathName() + " could not be written.";
        Diagnostics::write ("[save] " + file.getFullPathName() + ": " + why);
        view.notify (juce::MessageBoxIconType::WarningIcon, "Cannot save " + file.getFileName(), why + " The song is as it was, unsaved.", {});
        return false;
    }

    view.config.songFile = file.getFullPathName();
    // The digest judged for the song just settled is now the saved one, so the song stops counting
    // as modified.
    view.config.songSaved = digest;
    remember (file);
    titleMayHaveChanged();
    return true;
}

void SongCommands::remember (const juce::File& file)
{
    auto& recent = view.config.recentSongs;
    // The file is removed and put back first, so reopening it moves it to the top without a
    // duplicate; the list is then cut to recentKept entries.
    recent.removeString (file.getFullPathName());
    recent.insert (0, file.getFullPathName());
    recent.removeRange (recentKept, recent.size());
}

juce::StringArray SongCommands::recent() const { return view.config.recentSongs; }

bool SongCommands::canExportWav() const { return view.wavHandler->wavReady; }

// A mix needs a ready WAV plus either accompaniment parts or a backing track.
bool SongCommands::canExportMix() const { return canExportWav() && (! view.document.accompaniment.isEmpty() || view.document.backingTrack.isNotEmpty()); }

void SongCommands::exportMix()
{
    if (! canExportMix())
        return;

    // The sources are taken by value before the dialog opens, so the export uses the song as it
    // stood when the command was given.
    const MixExport::Sources sources { view.wavHandler->keep(), view.document.accompaniment, view.metadata, view.document.backingTrack, (float) view.config.accompanimentVolume };

    chooseFile (true, "Export WAV with Accompaniment", "*.wav", [this, sources] (const juce::File& chosen) {
        const auto target = chosen.withFileExtension (".wav");

        // An export onto the vocal file itself is dropped, since that file is read while the mix
        // is written.
        if (target == sources.vocal)
            return;

        exportInBackground (target, [sources, target] { return MixExport::write (sources, target).wasOk(); });
    });
}

void SongCommands::exportInBackground (const juce::File& target, std::function<bool()> write)
{
    // Seconds of work on a long song: off the message thread, told when done.
    juce::Thread::launch ([target, write, safe = juce::Component::SafePointer<MainView> (&view)] {
        const auto written = write();

        juce::MessageManager::callAsync ([safe, written, target] {
            if (safe == nullptr)
                return;

            if (written)
            {
                safe->exportedFile = target.getFullPathName();
                safe->repaint();
            }
            else
            {
                safe->notify (juce::MessageBoxIconType::WarningIcon, "Cannot export " + target.getFileName(), "The WAV could not be written to " + target.getFullPathName() + ".", {});
            }
        });
    });
}

// MIDI export is offered only in the loaded state.
bool SongCommands::canExportMidi() const { return view.state.get() == StateController::loaded; }

void SongCommands::exportWav()
{
    if (! canExportWav())
        return;

    const auto source = view.wavHandler->keep();

    // An empty File from keep() means there is no WAV to copy.
    if (source == juce::File())
        return;

    chooseFile (true, "Export WAV", "*.wav", [this, source] (const juce::File& chosen) {
        const auto target = chosen.withFileExtension (".wav");

        if (target == source)
            return;

        // A WAV may be tens of megabytes: copied beside its target, then renamed over it.
        exportInBackground (target, [source, target] {
            const auto part = target.getSiblingFile ("." + target.getFileName() + ".part");
            // A failed copy or a failed rename both delete the part file, so the target is either
            // the whole copy or untouched.
            const auto copied = source.copyFileTo (part) && part.moveFileTo (target);

            if (! copied)
                part.deleteFile();

            return copied;
        });
    });
}

void SongCommands::exportMidi()
{
    if (! canExportMidi())
        return;

    chooseFile (true, "Export MIDI", "*.mid", [this] (const juce::File& chosen) {
        const auto target = chosen.withFileExtension (".mid");
        writeMidi (target, "Cannot export " + target.getFileName());
    });
}

void SongCommands::exportMidiToResultFolder()
{
    if (view.state.get() != StateController::loaded)
        return;

    // The claimed file must exist afterwards; if it does not, the result folder could not be
    // written.
    const auto target = ResultFile::claim (view.config, ".mid");

    if (! target.existsAsFile())
    {
        const auto message = "cannot create a result file in " + Settings::resolve (view.config.resultFolder).getFullPathName();
        Diagnostics::write ("[export midi] " + message);
        view.notify (juce::MessageBoxIconType::WarningIcon, "Error", message, {});
        return;
    }

    // The claimed name is ours alone: a failed write leaves nothing behind.
    if (! writeMidi (target, "Error"))
        target.deleteFile();
}

bool SongCommands::writeMidi (const juce::File& target, const juce::String& errorTitle)
{
    // Every note is exported, including those without words.
    const auto score = view.buildRequest (true);
    const auto result = MidiExporter::write (score, target);

    if (result.failed())
    {
        Diagnostics::write ("[export midi] " + result.getErrorMessage());
        view.notify (juce::MessageBoxIconType::WarningIcon, errorTitle, result.getErrorMessage(), {});
        return false;
    }

    Diagnostics::write ("[export midi] wrote " + target.getFullPathName());
    view.exportedFile = target.getFullPathName();

    // What a MIDI file cannot hold is said beside where it went.
    const auto clipped = MidiExporter::clippedIn (score);
    juce::StringArray lost;

    // Each count of clipped points is appended to the exported file's line on the status line.
    if (clipped.bends > 0)
        lost.add (juce::String (clipped.bends) + " pitch points beyond " + juce::String (juce::CharPointer_UTF8 ("±")) + juce::String (MidiExporter::bendSemitones) + " semitones");

    if (clipped.loudness > 0)
        lost.add (juce::String (clipped.loudness) + " loudness points above 0 dB");

    if (! lost.isEmpty())
        view.exportedFile << " (clipped: " << lost.joinIntoString (", ") << ")";
    view.repaint();
    return true;
}

juce::File SongCommands::startFolder() const
{
    // The dialog starts in the song's folder, else the user's documents folder, else the home
    // folder.
    if (view.config.songFile.isNotEmpty())
        return juce::File (view.config.songFile).getParentDirectory();

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void SongCommands::chooseWithDialog (bool saving, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> chosen)
{
    // A name to write to starts as the song's, with the kind's extension.
    const auto start = saving ? startFolder().getChildFile (name() + patterns.fromFirstOccurrenceOf ("*", false, false).upToFirstOccurrenceOf (";", false, false)) : startFolder();
    dialog.choose (saving, title, start, patterns, std::move (chosen));
}
