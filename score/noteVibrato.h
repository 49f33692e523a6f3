#pragma once

// A note's own vibrato, set by the user: half its peak-to-peak swing in cents (0 is none),
// its rate in Hz and where in the note it starts (a share of the note's length). A note
// without one sings the voice's own.
struct noteVibrato
{
    static constexpr double maxDepth = 100.0, minRate = 3.0, maxRate = 9.0;

    double depth = 40.0;
    double rate = 5.8;
    double start = 0.25;
};
