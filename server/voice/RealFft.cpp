#include "RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace
{
struct Plans
{
    fftwf_plan forward = nullptr, inverse = nullptr, alignedForward = nullptr, alignedInverse = nullptr;
};

// Made once per size for the whole process and never destroyed (threads may still use them
// while statics are torn down).
Plans plansFor (int size)
{
    static std::mutex lock;
    static std::map<int, Plans> plans;
    const std::lock_guard<std::mutex> hold (lock);

    if (auto found = plans.find (size); found != plans.end())
        return found->second;

    // Planned on scratch arrays from FFTW's own allocator, so the aligned plans may use SIMD;
    // FFTW_UNALIGNED lets the others run on any caller's buffers.
    auto* time = fftwf_alloc_real ((size_t) size);
    auto* spectrum = fftwf_alloc_complex ((size_t) size / 2 + 1);
    Plans made;

    for (const auto unaligned : { false, true })
    {
        const auto flags = FFTW_ESTIMATE | (unaligned ? FFTW_UNALIGNED : 0);
        (unaligned ? made.forward : made.alignedForward) = fftwf_plan_dft_r2c_1d (size, time, spectrum, flags);
        (unaligned ? made.inverse : made.alignedInverse) = fftwf_plan_dft_c2r_1d (size, spectrum, time, flags);
    }

    fftwf_free (time);
    fftwf_free (spectrum);
    return plans.emplace (size, made).first->second;
}

// FFTW's aligned plans may run only on arrays aligned as the ones they were made on.
bool aligned (const void* a, const void* b)
{
    return fftwf_alignment_of (static_cast<float*> (const_cast<void*> (a))) == 0 && fftwf_alignment_of (static_cast<float*> (const_cast<void*> (b))) == 0;
}
} // namespace

RealFft::RealFft (int size)
    : points (std::max (2, size))
{
    const auto made = plansFor (points);
    forwardPlan = made.forward;
    inversePlan = made.inverse;
    alignedForwardPlan = made.alignedForward;
    alignedInversePlan = made.alignedInverse;
}

void* RealFft::allocateAligned (std::size_t bytes)
{
    if (auto* p = fftwf_malloc (std::max<std::size_t> (bytes, 1)))
        return p;

    throw std::bad_alloc();
}

void RealFft::freeAligned (void* p) noexcept { fftwf_free (p); }

void RealFft::forward (const float* time, std::complex<float>* spectrum) const
{
    // FFTW's r2c leaves its input alone; its signature just is not const.
    const auto plan = aligned (time, spectrum) ? alignedForwardPlan : forwardPlan;
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (plan), const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (std::complex<float>* spectrum, float* time) const
{
    const auto plan = aligned (spectrum, time) ? alignedInversePlan : inversePlan;
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (plan), reinterpret_cast<fftwf_complex*> (spectrum), time);
    const auto scale = 1.0f / (float) points;

    for (int i = 0; i < points; ++i)
        time[i] *= scale;
}
