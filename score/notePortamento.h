#pragma once

// How long a note's pitch takes to glide in from the note before and out to the next, in
// milliseconds. A note without it glides as the voice does by itself.
struct notePortamento
{
    static constexpr double maxMs = 300.0;
    // The voice's own glide: most of it before the join, the rest after.
    static constexpr double defaultIn = 25.0, defaultOut = 65.0;

    double in = defaultIn;
    double out = defaultOut;
};
