#include "RealFft.h"

#include <gtest/gtest.h>

#include <cmath>

// The spectrum of a tone, and the tone back, whether or not the caller's arrays are aligned
// as the fast plans need: each kind of array must run a plan made for it.
TEST (RealFft, AToneIsFoundAndGivenBackOnAlignedAndUnalignedArrays)
{
    constexpr int size = 1024, bin = 37;
    const RealFft fft (size);
    RealFft::Buffer<float> alignedTime (size + 1), back (size + 1);
    RealFft::Buffer<std::complex<float>> alignedSpectrum (size / 2 + 2);

    struct Case
    {
        const char* name;
        float* time;
        std::complex<float>* spectrum;
        float* inverse;
    };

    const Case cases[] = {
        { "aligned", alignedTime.data(), alignedSpectrum.data(), back.data() },
        { "time a float off", alignedTime.data() + 1, alignedSpectrum.data(), back.data() + 1 },
        { "spectrum a bin off", alignedTime.data(), alignedSpectrum.data() + 1, back.data() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int i = 0; i < size; ++i)
            c.time[i] = std::cos (2.0f * 3.14159265f * bin * i / size);

        fft.forward (c.time, c.spectrum);

        for (int k = 0; k < fft.bins(); ++k)
            EXPECT_NEAR (std::abs (c.spectrum[k]), k == bin ? size / 2.0f : 0.0f, 0.01f) << "bin " << k;

        fft.inverse (c.spectrum, c.inverse);

        for (int i = 0; i < size; ++i)
            ASSERT_NEAR (c.inverse[i], c.time[i], 1.0e-4f) << "sample " << i;
    }
}
