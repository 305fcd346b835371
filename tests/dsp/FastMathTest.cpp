/*
 * Checks the fast logarithm, exponential, decibel conversions and Pade form by sweeping each over
 * a wide range against a tight error bound, and tests special values separately. The sweeps take
 * libm as the reference, except for the Pade form, which is compared with the same fraction
 * evaluated in long double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/FastMath.h"

// The gain laws' logarithm and exponential against libm over their whole range.
TEST (FastMath, Log2IsWithinAFewUnitsInTheLastPlaceOfLibm)
{
    // The error is relative where |log2| exceeds 1 and absolute below that, because log2 passes
    // through zero at x = 1 and a plain ratio would blow up there.
    double worst = 0.0;
    for (double x = 1.0e-300; x < 1.0e300; x *= 1.0007)
        worst = std::max (worst, std::abs (FastMath::log2 (x) - std::log2 (x)) / std::max (1.0, std::abs (std::log2 (x))));
    EXPECT_LT (worst, 1.0e-15);
}

TEST (FastMath, Exp2IsWithinAFewUnitsInTheLastPlaceOfLibm)
{
    // Stopping at 1019 either side keeps the results within normal doubles, the smallest being
    // 2^-1022, so a relative error stays meaningful.
    double worst = 0.0;
    for (double x = -1019.0; x < 1019.0; x += 0.000731)
        worst = std::max (worst, std::abs (FastMath::exp2 (x) / std::exp2 (x) - 1.0));
    EXPECT_LT (worst, 1.0e-15);
}

TEST (FastMath, DecibelsMatchPowAndLog10)
{
    for (double dB = -200.0; dB <= 200.0; dB += 0.0137)
    {
        EXPECT_NEAR (FastMath::decibelsToGain (dB), std::pow (10.0, dB / 20.0), std::pow (10.0, dB / 20.0) * 1.0e-14);
        EXPECT_NEAR (FastMath::gainToDecibels (std::pow (10.0, dB / 20.0)), dB, 1.0e-12);
    }
}

TEST (FastMath, EdgesBehaveLikeLibm)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // About 4.9e-321, whose exponent bits are all zero, so a logarithm that took the exponent
    // straight from the bits would be wrong here.
    const double denormal = std::numeric_limits<double>::denorm_min() * 1000.0;
    EXPECT_DOUBLE_EQ (FastMath::log2 (denormal), std::log2 (denormal));
    EXPECT_EQ (FastMath::log2 (0.0), -infinity);
    EXPECT_EQ (FastMath::log2 (infinity), infinity);
    EXPECT_TRUE (std::isnan (FastMath::log2 (-1.0)));
    EXPECT_TRUE (std::isnan (FastMath::log2 (std::nan (""))));
    EXPECT_EQ (FastMath::exp2 (-infinity), 0.0);
    EXPECT_EQ (FastMath::exp2 (infinity), infinity);
    EXPECT_EQ (FastMath::exp2 (2000.0), infinity);
    EXPECT_EQ (FastMath::exp2 (-2000.0), 0.0);
    EXPECT_TRUE (std::isnan (FastMath::exp2 (std::nan (""))));
    EXPECT_EQ (FastMath::exp2 (0.0), 1.0);
    EXPECT_EQ (FastMath::exp2 (10.0), 1024.0);
}

// The release law's Pade form at -1 / u against the direct form in long double.
TEST (FastMath, PadeOfTheNegativeReciprocalMatchesTheDirectForm)
{
    double worst = 0.0;
    for (double u = 1.0e-3; u < 1.0e9; u *= 1.0013)
    {
        // With u = 1, z is -1 and the fraction is 1001 / 2721 = 0.36788, close to exp (-1).
        const auto z = -1.0L / (long double) u;
        const auto direct = ((((z + 20.0L) * z + 180.0L) * z + 840.0L) * z + 1680.0L)
                            / ((((z - 20.0L) * z + 180.0L) * z - 840.0L) * z + 1680.0L);
        worst = std::max (worst, (double) std::abs ((long double) FastMath::padeExpOfNegativeReciprocal (u) - direct));
    }
    // Within a few units in the last place of the coefficient, which lies in (0, 1).
    EXPECT_LT (worst, 5.0e-16);
}
