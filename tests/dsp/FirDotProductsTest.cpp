#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/FirDotProducts.h"

namespace
{
constexpr int signalKinds = 5;

// Noise, a sine, impulses, silence or denormals, by kind 0 to 4.
std::vector<float> testSignal (int kind, size_t size, std::mt19937& random)
{
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> signal (size);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = kind == 0 ? value (random)
                  : kind == 1 ? (float) std::sin (0.37 * (double) n)
                  : kind == 2 ? (n % 97 == 3 ? 1.0f : 0.0f)
                  : kind == 3 ? 0.0f
                              : 1.0e-39f * value (random);
    return signal;
}

using FirDotProducts::Path;

// Every path this processor runs, the scalar one always.
std::vector<Path> runnablePaths()
{
    std::vector<Path> paths;
    for (const auto path : { Path::scalar, Path::avx2, Path::avx512 })
        if (path <= FirDotProducts::bestPath())
            paths.push_back (path);
    return paths;
}

std::vector<float> halfBandOutputs (Path path, const std::vector<float>& taps, int centreIndex, const std::vector<float>& signal, int start, int count)
{
    std::vector<float> out ((size_t) (2 * count), 7.0f);
    FirDotProducts::computeFoldedHalfBandOn (path, taps.data(), (int) taps.size(), 0.5f, centreIndex, signal.data() + start, count, out.data());
    return out;
}

double gammaOf (int roundings)
{
    const auto unit = std::ldexp (1.0, -24);
    return roundings * unit / (1.0 - roundings * unit);
}
} // namespace

// The folded half-band stage against the exact sums in long double, on every
// path the processor runs, for noise, sines, impulses, silence and denormals, at
// the readout's lengths and around the group sizes: each even output within
// gamma (floor (length / 8) + 7) of the sum of |tap x| plus (length + 4)
// denormal steps, each odd one the centre product; every output the same on
// both vector paths (a render does not depend on the vector width) and
// wherever the run of outputs starts, so through every path's groups (of 64
// and 16 outputs on AVX-512, of 24 and 8 on AVX2) and one at a time.
TEST (FirDotProducts, FoldedHalfBandStaysWithinItsBoundOfTheExactSum)
{
    std::mt19937 random (60);
    std::uniform_real_distribution<float> value (-0.3f, 0.3f);
    constexpr int count = 125;
    constexpr int start = 13;
    for (const auto path : runnablePaths())
        for (const int length : { 1, 2, 3, 7, 8, 9, 24, 26, 60, 61 })
            for (int signalKind = 0; signalKind < signalKinds; ++signalKind)
            {
                std::vector<float> taps ((size_t) length);
                for (int j = 0; j <= length / 2; ++j)
                    taps[(size_t) j] = taps[(size_t) (length - 1 - j)] = value (random);
                const auto centreIndex = length / 2;
                const auto signal = testSignal (signalKind, (size_t) (length + count), random);
                const auto out = halfBandOutputs (path, taps, centreIndex, signal, 0, count);
                const auto late = halfBandOutputs (path, taps, centreIndex, signal, start, count - start);
                const auto onAvx2 = path == Path::avx512 ? halfBandOutputs (Path::avx2, taps, centreIndex, signal, 0, count) : out;
                const auto bound = gammaOf (length / 8 + 7);
                for (int i = 0; i < count; ++i)
                {
                    long double exact = 0.0L;
                    double magnitude = 0.0;
                    for (int j = 0; j < length; ++j)
                    {
                        const auto product = (long double) taps[(size_t) j] * signal[(size_t) (i + j)];
                        exact += product;
                        magnitude += (double) std::abs (product);
                    }
                    ASSERT_LE (std::abs ((long double) out[(size_t) (2 * i)] - exact), bound * magnitude + (length + 4) * (double) std::numeric_limits<float>::denorm_min())
                        << "path " << (int) path << ", " << length << " taps, signal " << signalKind << ", output " << i;
                    ASSERT_EQ (out[(size_t) (2 * i + 1)], 0.5f * signal[(size_t) (i + centreIndex)]) << "path " << (int) path << ", " << length << " taps, output " << i;
                    for (int k = 0; k < 2; ++k)
                    {
                        ASSERT_EQ (onAvx2[(size_t) (2 * i + k)], out[(size_t) (2 * i + k)]) << length << " taps, output " << i;
                        if (i >= start)
                            ASSERT_EQ (late[(size_t) (2 * (i - start) + k)], out[(size_t) (2 * i + k)]) << "path " << (int) path << ", " << length << " taps, output " << i;
                    }
                }
            }
}

// An even output is finite exactly when its window is, an odd one when its
// centre input is; no centre gives zeros whatever the input.
TEST (FirDotProducts, FoldedHalfBandKeepsInfinitiesAndNaNInTheirOwnWindows)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (0.01f, 0.3f);
    constexpr int count = 61;
    for (const auto path : runnablePaths())
        for (const int length : { 1, 9, 60 })
        {
            std::vector<float> taps ((size_t) length);
            for (int j = 0; j <= length / 2; ++j)
                taps[(size_t) j] = taps[(size_t) (length - 1 - j)] = value (random);
            auto signal = testSignal (0, (size_t) (length + count), random);
            signal[0] = std::numeric_limits<float>::infinity();
            signal[(size_t) (length / 2 + 20)] = std::numeric_limits<float>::quiet_NaN();
            signal.back() = -std::numeric_limits<float>::infinity();
            for (const int centreIndex : { length / 2, -1 })
            {
                const auto out = halfBandOutputs (path, taps, centreIndex, signal, 0, count);
                for (int i = 0; i < count; ++i)
                {
                    bool windowFinite = true;
                    for (int j = 0; j < length; ++j)
                        windowFinite = windowFinite && std::isfinite (signal[(size_t) (i + j)]);
                    ASSERT_EQ (std::isfinite (out[(size_t) (2 * i)]), windowFinite) << "path " << (int) path << ", " << length << " taps, output " << i;
                    if (centreIndex < 0)
                        ASSERT_EQ (out[(size_t) (2 * i + 1)], 0.0f) << "path " << (int) path << ", " << length << " taps, output " << i;
                    else
                        ASSERT_EQ (std::isfinite (out[(size_t) (2 * i + 1)]), (bool) std::isfinite (signal[(size_t) (i + centreIndex)])) << "path " << (int) path << ", " << length << " taps, output " << i;
                }
            }
        }
}

namespace
{
// A symmetric filter of 4 (n - 1) + 1 random taps, and its phases as the kernel reads them.
struct FourPhaseFilter
{
    explicit FourPhaseFilter (int n, std::mt19937& random) : tapsPerPhase (n), filter ((size_t) (4 * (n - 1) + 1))
    {
        std::uniform_real_distribution<double> value (-0.3, 0.3);
        for (size_t i = 0; i <= filter.size() / 2; ++i)
            filter[i] = filter[filter.size() - 1 - i] = value (random);
    }

    double tap (int phase, int j) const
    {
        const auto index = (size_t) (4 * (tapsPerPhase - 1 - j) + phase);
        return index < filter.size() ? filter[index] : 0.0;
    }

    int tapsPerPhase;
    std::vector<double> filter;
};

std::vector<float> foldedOutputs (Path path, const FourPhaseFilter& filter, const std::vector<float>& signal, int start, int count)
{
    const auto folded = FirDotProducts::foldFourPhases (filter.filter.data(), filter.tapsPerPhase);
    std::vector<float> out ((size_t) (4 * count), 7.0f);
    FirDotProducts::computeFoldedFourPhasesOn (path, folded, signal.data() + start, count, out.data());
    return out;
}

constexpr int foldedOutputCount = 125;
constexpr int foldedLateStart = 13;
} // namespace

// The folded four phases against the designed (double) filter in long double,
// on every path the processor runs: within gamma (m + 4) of the sum of
// |tap x| for the even phases, gamma (m + 5) of the sum of
// max (|phase 1 tap|, |phase 3 tap|) |x| for the odd ones, m = ceil (ceil (n / 2) / 4),
// plus (n + 12) denormal steps; every output the same on both vector paths
// (a render does not depend on the vector width) and wherever the run of
// outputs starts, so through every path's blocks (of 64 and 16 outputs on
// AVX-512, of 16 and 8 on AVX2) and its masked last one.
TEST (FirDotProducts, FoldedFourPhasesStayWithinTheirBoundOfTheDesignedFilter)
{
    std::mt19937 random (1009);
    for (const auto path : runnablePaths())
        for (const int n : { 2, 3, 4, 5, 17, 64, 252, 253 })
            for (int signalKind = 0; signalKind < signalKinds; ++signalKind)
            {
                const FourPhaseFilter filter (n, random);
                const auto signal = testSignal (signalKind, (size_t) (n + foldedOutputCount), random);
                const auto out = foldedOutputs (path, filter, signal, 0, foldedOutputCount);
                const auto late = foldedOutputs (path, filter, signal, foldedLateStart, foldedOutputCount - foldedLateStart);
                const auto onAvx2 = path == Path::avx512 ? foldedOutputs (Path::avx2, filter, signal, 0, foldedOutputCount) : out;
                const auto runLength = ((n + 1) / 2 + 3) / 4;
                const auto denormals = (n + 12) * (double) std::numeric_limits<float>::denorm_min();
                for (int i = 0; i < foldedOutputCount; ++i)
                    for (int p = 0; p < 4; ++p)
                    {
                        long double exact = 0.0L;
                        double magnitude = 0.0;
                        for (int j = 0; j < n; ++j)
                        {
                            const auto x = (double) signal[(size_t) (i + j)];
                            exact += (long double) filter.tap (p, j) * x;
                            const auto weight = p % 2 == 0 ? std::abs (filter.tap (p, j)) : std::max (std::abs (filter.tap (1, j)), std::abs (filter.tap (3, j)));
                            magnitude += weight * std::abs (x);
                        }
                        const auto result = out[(size_t) (4 * i + p)];
                        ASSERT_LE (std::abs ((long double) result - exact), gammaOf (runLength + 4 + p % 2) * magnitude + denormals)
                            << "path " << (int) path << ", " << n << " taps, signal " << signalKind << ", output " << i << ", phase " << p;
                        ASSERT_EQ (onAvx2[(size_t) (4 * i + p)], result) << n << " taps, output " << i << ", phase " << p;
                        if (i >= foldedLateStart)
                            ASSERT_EQ (late[(size_t) (4 * (i - foldedLateStart) + p)], result) << "path " << (int) path << ", " << n << " taps, output " << i << ", phase " << p;
                    }
            }
}

// An output is finite exactly when every input its phase weighs is: the
// oldest input has no weight in phases 1 to 3, and a lane never reads another's.
TEST (FirDotProducts, FoldedFourPhasesKeepInfinitiesAndNaNInTheirOwnWindows)
{
    std::mt19937 random (4);
    for (const auto path : runnablePaths())
        for (const int n : { 2, 5, 64, 253 })
        {
            const FourPhaseFilter filter (n, random);
            auto signal = testSignal (0, (size_t) (n + foldedOutputCount), random);
            const auto places = { (size_t) 0, (size_t) (n / 2 + 20), signal.size() - 9, signal.size() - 1 };
            const float values[] { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
            size_t v = 0;
            for (const auto place : places)
                signal[place] = values[v++];
            const auto out = foldedOutputs (path, filter, signal, 0, foldedOutputCount);
            for (int i = 0; i < foldedOutputCount; ++i)
                for (int p = 0; p < 4; ++p)
                {
                    bool weighsNonFinite = false;
                    for (int j = p == 0 ? 0 : 1; j < n; ++j)
                        weighsNonFinite = weighsNonFinite || ! std::isfinite (signal[(size_t) (i + j)]);
                    ASSERT_EQ (std::isfinite (out[(size_t) (4 * i + p)]), ! weighsNonFinite) << "path " << (int) path << ", " << n << " taps, output " << i << ", phase " << p;
                }
        }
}
