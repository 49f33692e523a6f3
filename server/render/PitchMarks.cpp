#include "PitchMarks.h"

#include <algorithm>
#include <cmath>

namespace
{
// Unvoiced stretches are cut into 5 ms grains, half-overlapping, which add up to the
// original when put back at their own places.
constexpr double unvoicedHopSeconds = 0.005;
// A stretch is voiced where two periods repeat this well a period later, and a voiced
// stretch goes on while each next period resembles the last this well.
constexpr double periodicEnough = 0.6;
constexpr double similarEnough = 0.5;

double correlation (const std::vector<float>& x, int a, int b, int length)
{
    if (a < 0 || b < 0 || a + length > (int) x.size() || b + length > (int) x.size())
        return 0.0;

    double sum = 0.0, ea = 0.0, eb = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto p = (double) x[(size_t) (a + i)], q = (double) x[(size_t) (b + i)];
        sum += p * q;
        ea += p * p;
        eb += q * q;
    }

    return sum / std::sqrt (ea * eb + 1.0e-12);
}

float rmsOf (const std::vector<float>& x, int from, int length)
{
    double sum = 0.0;
    int count = 0;

    for (int i = std::max (0, from); i < std::min ((int) x.size(), from + length); ++i, ++count)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    return count > 0 ? (float) std::sqrt (sum / count) : 0.0f;
}

// The loudest positive sample in [from, to).
int peakIn (const std::vector<float>& x, int from, int to)
{
    from = std::max (0, from);
    to = std::min ((int) x.size(), to);
    auto best = from;

    for (int i = from; i < to; ++i)
        if (x[(size_t) i] > x[(size_t) best])
            best = i;

    return best;
}

// The position about one period from `mark` (`direction` +1 or -1) whose period looks most
// like the one around `mark`, so the marks keep one phase of the wave; -1 when none looks
// alike enough.
int nextMark (const std::vector<float>& x, int mark, int period, int direction)
{
    const auto half = period / 2;
    auto best = -1;
    auto bestScore = similarEnough;

    for (int c = mark + direction * (period - period / 4); direction > 0 ? c <= mark + period + period / 4 : c >= mark - period - period / 4; c += direction)
        if (const auto score = correlation (x, mark - half, c - half, period); score > bestScore)
        {
            bestScore = score;
            best = c;
        }

    return best;
}
} // namespace

std::vector<PitchMarks::Mark> PitchMarks::find (const std::vector<float>& x, double period, double sampleRate)
{
    std::vector<Mark> marks;
    const auto total = (int) x.size();
    const auto hop = std::max (8, (int) std::lround (unvoicedHopSeconds * sampleRate));
    const auto P = std::max (8, (int) std::lround (period));

    for (int at = 0; at < total;)
    {
        if (correlation (x, at, at + P, 2 * P) < periodicEnough)
        {
            marks.push_back ({ at, hop, false, 0.0f });
            at += hop;
            continue;
        }

        // A voiced stretch: its marks follow the pulses, first back to where the voice set
        // in (the test above needs a few periods), then on to where it ends.
        std::vector<int> stretch { peakIn (x, at, at + P) };

        for (auto back = nextMark (x, stretch.front(), P, -1); back >= P / 2 && (marks.empty() || back > marks.back().position - hop); back = nextMark (x, back, P, -1))
        {
            stretch.insert (stretch.begin(), back);

            while (! marks.empty() && ! marks.back().voiced && marks.back().position > back - hop / 2)
                marks.pop_back();
        }

        for (auto next = nextMark (x, stretch.back(), P, 1); next > 0 && next + P < total; next = nextMark (x, next, P, 1))
            stretch.push_back (next);

        for (size_t i = 0; i < stretch.size(); ++i)
        {
            const auto width = std::max (8, i + 1 < stretch.size() ? stretch[i + 1] - stretch[i] : (i > 0 ? stretch[i] - stretch[i - 1] : P));
            marks.push_back ({ stretch[i], width, true, rmsOf (x, stretch[i] - width / 2, width) });
        }

        at = stretch.back() + P;
    }

    if (marks.empty())
        marks.push_back ({ 0, hop, false, 0.0f });

    return marks;
}

size_t PitchMarks::nearest (const std::vector<Mark>& marks, double position)
{
    const auto after = std::lower_bound (marks.begin(), marks.end(), position, [] (const Mark& m, double p) { return m.position < p; });

    if (after == marks.begin())
        return 0;

    if (after == marks.end())
        return marks.size() - 1;

    const auto before = after - 1;
    return (size_t) ((position - before->position <= after->position - position ? before : after) - marks.begin());
}
