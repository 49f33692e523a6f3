#pragma once

#include "document/SongDocument.h"

#include <tuple>
#include <vector>

// A document's notes as (start, end, pitch), in start order, for comparing with a table.
using Shape = std::vector<std::tuple<int, int, int>>;

inline Shape shapeOf (const SongDocument& document)
{
    Shape shape;

    for (const auto& note : document.notesInOrder())
        shape.push_back ({ note.start, note.end, note.pitch });

    return shape;
}
