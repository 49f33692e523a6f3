#pragma once

#include <complex>
#include <vector>

// Forward and inverse FFTs of real signals of one size, on FFTW (Debian's libfftw3) in
// single precision. The plans of each size are made once and shared: FFTW's planner may
// only run on one thread at a time, but a plan may be executed on any arrays from any
// thread, so every caller brings its own buffers.
class RealFft
{
public:
    explicit RealFft (int size);

    int size() const { return points; }
    int bins() const { return points / 2 + 1; }

    // `time` holds size() samples; `spectrum` receives bins() values.
    void forward (const float* time, std::complex<float>* spectrum) const;

    // The inverse, scaled so that inverse (forward (x)) gives x back. Overwrites `spectrum`.
    void inverse (std::complex<float>* spectrum, float* time) const;

private:
    int points = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
