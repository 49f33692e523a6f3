#include "GlottalSource.h"

#include <algorithm>
#include <cmath>

namespace
{
// At tension 0.5: the glottal formant at this share of the fundamental with this
// quality, and the return phase's corner.
constexpr double formantShare = 0.9;
constexpr double formantQuality = 0.8;
constexpr double cornerHz = 2000.0;
// A speaking voice's envelopes already carry its fall above the lowest harmonics, so the
// source's own fall stops at this frequency (or this many times the fundamental).
constexpr double shelfHz = 600.0, shelfShare = 2.5;
// From tension 0 to 1 the corner moves this many times either way, the formant half as many.
constexpr double cornerRange = 3.0;
} // namespace

void GlottalSource::spectrum (double f0, double tension, double lowpass, double binHz, int bins, std::complex<float>* out)
{
    const auto t = std::clamp (tension, 0.0, 1.0) - 0.5;
    const auto formant = f0 * formantShare * std::pow (cornerRange, t);
    const auto corner = cornerHz * std::pow (cornerRange, 2.0 * t);

    // Written out rather than with complex divisions, which cost more than the rest of a pulse.
    const auto toX = (float) (binHz / formant), toU = (float) (binHz / corner), toV = lowpass > 0.0 ? (float) (binHz / lowpass) : 0.0f;
    const auto toS = (float) (binHz / std::max (shelfHz, shelfShare * f0));
    const auto q = (float) (1.0 / formantQuality);

    for (int k = 0; k < bins; ++k)
    {
        // glottal = 1 / (a - jb), the anticausal resonance (the conjugate of the causal
        // one), times the derivative jx, times the tilt 1 / (1 + ju) and the low-pass.
        const auto x = (float) k * toX, u = (float) k * toU, v = (float) k * toV, w = (float) k * toS;
        const auto a = 1.0f - x * x, b = x * q;
        const auto scale = x / ((a * a + b * b) * (1.0f + u * u) * (1.0f + v * v) * (1.0f + v * v));
        // (a + jb) j = -b + ja, then times (1 - ju), twice (1 - jv), and the shelf's (1 + jw).
        const auto re1 = -b + a * u, im1 = a + b * u;
        const auto re2 = re1 + im1 * v, im2 = im1 - re1 * v;
        const auto re3 = re2 + im2 * v, im3 = im2 - re2 * v;
        out[k] = { scale * (re3 - im3 * w), scale * (im3 + re3 * w) };
    }
}
