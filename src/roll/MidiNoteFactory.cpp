/*
 * Makes shared notes, each bound to the view and updater given here.
 */
#include "MidiNoteFactory.h"

MidiNoteFactory::MidiNoteFactory (NoteBoxUpdater& u, RollView& v)
    : updater (u)
    , view (v)
{
}

std::shared_ptr<MidiNote> MidiNoteFactory::create() { return std::make_shared<MidiNote> (view, updater); }
