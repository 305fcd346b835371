/*
 * Re-tunes a biquad for a new sample rate by scaling the angle of its analog prototype and running
 * the bilinear transform again. The constructor leaves no channel state, so prepareToPlay has to
 * run before processSample indexes z1 and z2.
 */
#include "SecondOrderIIRFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keeps the tuned corner below 0.45 of the sample rate: at very low rates the
// prototype's corner would reach Nyquist and the bilinear map would blow up.
constexpr double maxWarpedAngle = 0.45 * 3.14159265358979323846;
} // namespace

SecondOrderIIRFilter::SecondOrderIIRFilter (Coefficients coefficientsAt48k, double q, double vh, double vb, double vl, double angle)
    : coefficients48k (coefficientsAt48k), coefficients (coefficientsAt48k), Q (q), VH (vh), VB (vb), VL (vl), arctanK (angle)
{
}

void SecondOrderIIRFilter::prepareToPlay (double sampleRate, int channels)
{
    numChannels = channels;
    z1.assign ((size_t) std::max (0, channels), 0.0);
    z2.assign ((size_t) std::max (0, channels), 0.0);

    // Exactly 48 kHz takes the given coefficients as they are, free of the formulas' rounding.
    if (sampleRate == 48000.0)
    {
        coefficients = coefficients48k;
        return;
    }

    // The angle falls as the rate rises: the pre-filter's 0.110 at 48 kHz becomes 0.055 at 96 kHz.
    const double K = std::tan (std::min (arctanK * 48000.0 / sampleRate, maxWarpedAngle));
    const double a0 = 1.0 + K / Q + K * K;
    coefficients.b0 = (VH + VB * K / Q + VL * K * K) / a0;
    coefficients.b1 = 2.0 * (VL * K * K - VH) / a0;
    coefficients.b2 = (VH - VB * K / Q + VL * K * K) / a0;
    coefficients.a1 = 2.0 * (K * K - 1.0) / a0;
    coefficients.a2 = (1.0 - K / Q + K * K) / a0;
}

SecondOrderIIRFilter SecondOrderIIRFilter::makeKWeightingPreFilter()
{
    return { { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
             0.7071752369554194, 1.5848647011308554, 1.2587209302325613, 1.000000000000008, 0.11008497038849221 };
}

SecondOrderIIRFilter SecondOrderIIRFilter::makeKWeightingRlbFilter()
{
    // With VB and VL at zero the numerator stays in the ratio 1 : -2 : 1 at any rate, a high-pass.
    return { { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 },
             0.5003270373250421, 1.0049948987146884, 0.0, 0.0, 0.0024959607321996717 };
}
