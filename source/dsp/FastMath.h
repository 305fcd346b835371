#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Inline log2 and exp2 for the per-sample gain laws, where libm's calls cost
// more than the rest of the sample. Both are within a few units in the last
// place of libm's (1e-15 relative) over the whole range the gain computers
// use, so the envelopes' decisions at their thresholds come out the same;
// outside it they hand over to libm.
namespace FastMath
{
namespace Detail
{
constexpr int tableSize = 64;

struct Tables
{
    Tables()
    {
        for (int i = 0; i < tableSize; ++i)
        {
            powersOfTwo[i] = std::exp2 ((double) i / tableSize);
            const auto centre = 1.0 + (i + 0.5) / tableSize;
            inverseCentres[i] = 1.0 / centre;
            log2OfCentres[i] = std::log2 (centre);
        }
    }
    double powersOfTwo[tableSize];
    double inverseCentres[tableSize];
    double log2OfCentres[tableSize];
};

// Built on first use, so no other start-up code can find it empty.
inline const Tables& tables()
{
    static const Tables built;
    return built;
}

inline double bitsToDouble (std::uint64_t bits)
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace Detail

inline double log2 (double x)
{
    // Normal, finite and positive: the bit pattern splits into exponent and mantissa.
    if (! (x >= 2.2250738585072014e-308 && x <= 1.0e300))
        return std::log2 (x);

    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto exponent = (int) (bits >> 52) - 1023;
    const auto index = (int) (bits >> 46) & (Detail::tableSize - 1);
    const auto m = Detail::bitsToDouble ((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    // log(m) = log(centre) + log(1 + r), |r| < 1 / 128: the series to r^7 leaves less than 1e-17.
    const auto& tables = Detail::tables();
    const auto r = m * tables.inverseCentres[index] - 1.0;
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto low = r * (1.0 - 0.5 * r) + r2 * r * (1.0 / 3.0 - 0.25 * r);
    const auto high = r * ((1.0 / 5.0 - r * (1.0 / 6.0)) + r2 * (1.0 / 7.0));
    const auto logOfRatio = low + r4 * high;
    return ((double) exponent + tables.log2OfCentres[index]) + logOfRatio * 1.4426950408889634;
}

inline double exp2 (double x)
{
    if (! (x > -1020.0 && x < 1020.0))
        return std::exp2 (x);

    // x = k / 64 + f with |f| <= 1 / 128, rounded without a libm call.
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52
    const auto scaled = x * Detail::tableSize;
    const auto k = (scaled + roundingShift) - roundingShift;
    const auto z = (scaled - k) * (0.6931471805599453 / Detail::tableSize);
    const auto whole = (std::int64_t) k;
    const auto index = (int) (whole & (Detail::tableSize - 1));
    const auto octave = (whole - index) / Detail::tableSize;
    // e^z to z^5: the remainder is below 1e-16.
    const auto z2 = z * z;
    const auto p = (1.0 + z) + z2 * ((0.5 + z * (1.0 / 6.0)) + z2 * (1.0 / 24.0 + z * (1.0 / 120.0)));
    return Detail::tables().powersOfTwo[index] * p * Detail::bitsToDouble ((std::uint64_t) (octave + 1023) << 52);
}

constexpr double decibelsPerOctave = 6.020599913279624; // 20 log10(2)
constexpr double octavesPerDecibel = 1.0 / decibelsPerOctave;

// 20 log10(gain), for positive gains.
inline double gainToDecibels (double gain)
{
    return decibelsPerOctave * FastMath::log2 (gain);
}

// The 4/4 Pade approximation of e^z at z = -1 / u, with numerator and
// denominator multiplied by u^4: one division where the direct form takes two,
// and a shorter chain of dependent steps.
inline double padeExpOfNegativeReciprocal (double u)
{
    const auto u2 = u * u;
    const auto even = 1.0 + u2 * (180.0 + 1680.0 * u2);
    const auto odd = u * (20.0 + 840.0 * u2);
    return (even - odd) / (even + odd);
}

// 10^(dB / 20).
inline double decibelsToGain (double dB)
{
    return FastMath::exp2 (dB * octavesPerDecibel);
}
} // namespace FastMath
