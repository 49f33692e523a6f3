#pragma once

#include <complex>
#include <cstddef>
#include <new>
#include <vector>

// Forward and inverse FFTs of real signals of one size, on FFTW (Debian's libfftw3) in
// single precision. The plans of each size are made once and shared: FFTW's planner may
// only run on one thread at a time, but a plan may be executed on any arrays from any
// thread, so every caller brings its own buffers.
class RealFft
{
public:
    // Storage aligned as FFTW's SIMD code wants it. Buffers of this kind run the fast
    // plans; any others run plans that make no assumption, several times slower.
    template <typename T>
    struct Allocator
    {
        using value_type = T;
        Allocator() = default;
        template <typename U>
        Allocator (const Allocator<U>&) noexcept
        {
        }
        T* allocate (std::size_t n) { return static_cast<T*> (allocateAligned (n * sizeof (T))); }
        void deallocate (T* p, std::size_t) noexcept { freeAligned (p); }
        template <typename U>
        bool operator== (const Allocator<U>&) const noexcept
        {
            return true;
        }
        template <typename U>
        bool operator!= (const Allocator<U>&) const noexcept
        {
            return false;
        }
    };

    template <typename T>
    using Buffer = std::vector<T, Allocator<T>>;

    explicit RealFft (int size);

    int size() const { return points; }
    int bins() const { return points / 2 + 1; }

    // `time` holds size() samples; `spectrum` receives bins() values.
    void forward (const float* time, std::complex<float>* spectrum) const;

    // The inverse, scaled so that inverse (forward (x)) gives x back. Overwrites `spectrum`.
    void inverse (std::complex<float>* spectrum, float* time) const;

private:
    static void* allocateAligned (std::size_t bytes);
    static void freeAligned (void* p) noexcept;

    int points = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    void* alignedForwardPlan = nullptr;
    void* alignedInversePlan = nullptr;
};
