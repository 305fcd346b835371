#pragma once

#include <cstddef>
#include <vector>

// A biquad that keeps its 48 kHz coefficients together with the analog
// prototype they came from, so it can be re-tuned for any sample rate.
class SecondOrderIIRFilter
{
public:
    struct Coefficients
    {
        double b0, b1, b2, a1, a2;
    };

    SecondOrderIIRFilter (Coefficients coefficientsAt48k, double Q, double VH, double VB, double VL, double arctanK);

    // Tunes the coefficients for the rate and zeroes one state per channel.
    void prepareToPlay (double sampleRate, int numChannels);

    // Direct form II, one sample of one channel.
    double processSample (int channel, double x) noexcept
    {
        auto& s1 = z1[(std::size_t) channel];
        auto& s2 = z2[(std::size_t) channel];
        const double w = x - coefficients.a1 * s1 - coefficients.a2 * s2;
        const double y = coefficients.b0 * w + coefficients.b1 * s1 + coefficients.b2 * s2;
        s2 = s1;
        s1 = w;
        return y;
    }

    int getNumChannels() const noexcept { return numChannels; }
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

    // The two K-weighting stages of ITU-R BS.1770.
    static SecondOrderIIRFilter makeKWeightingPreFilter();
    static SecondOrderIIRFilter makeKWeightingRlbFilter();

private:
    Coefficients coefficients48k;
    Coefficients coefficients;
    double Q, VH, VB, VL, arctanK;
    int numChannels = 0;
    std::vector<double> z1, z2;
};
