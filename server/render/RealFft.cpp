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
    fftwf_plan forward = nullptr, inverse = nullptr;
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

    // Planned on scratch arrays; FFTW_UNALIGNED lets them run on any caller's buffers.
    std::vector<float> time ((size_t) size);
    std::vector<std::complex<float>> spectrum ((size_t) size / 2 + 1);
    auto* complexData = reinterpret_cast<fftwf_complex*> (spectrum.data());
    const auto flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
    Plans made { fftwf_plan_dft_r2c_1d (size, time.data(), complexData, flags), fftwf_plan_dft_c2r_1d (size, complexData, time.data(), flags) };
    return plans.emplace (size, made).first->second;
}
} // namespace

RealFft::RealFft (int size)
    : points (std::max (2, size))
{
    const auto made = plansFor (points);
    forwardPlan = made.forward;
    inversePlan = made.inverse;
}

void RealFft::forward (const float* time, std::complex<float>* spectrum) const
{
    // FFTW's r2c leaves its input alone; its signature just is not const.
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (std::complex<float>* spectrum, float* time) const
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (spectrum), time);
    const auto scale = 1.0f / (float) points;

    for (int i = 0; i < points; ++i)
        time[i] *= scale;
}
