#pragma once

#include "score/vocalNote.h"

#include <optional>

// One note before and after an edit, named by its id: no `before` when the edit made it,
// no `after` when the edit removed it. Words are not kept: notes take theirs from the lyrics.
struct NoteChange
{
    int id = 0;
    std::optional<vocalNote> before;
    std::optional<vocalNote> after;
};
