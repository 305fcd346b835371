#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/FirDotProducts.h"

// The vector unit's eight outputs at once give the one-at-a-time sums bit for
// bit, for every filter length and output count the filters use and around them.
namespace
{
template <int Lanes>
void expectBitForBit (int length, int count, int stride)
{
    std::mt19937 random ((unsigned) (length * 131 + count));
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> taps ((size_t) length), signal ((size_t) (length + count));
    for (auto& t : taps)
        t = value (random) * 0.1f;
    for (auto& s : signal)
        s = value (random);

    std::vector<float> fast ((size_t) (count * stride), 7.0f), single ((size_t) (count * stride), 7.0f);
    FirDotProducts::compute<Lanes> (taps.data(), length, signal.data(), count, fast.data(), stride);
    FirDotProducts::computeScalar<Lanes> (taps.data(), length, signal.data(), count, single.data(), stride);
    ASSERT_EQ (std::memcmp (fast.data(), single.data(), sizeof (float) * fast.size()), 0) << length << " taps, " << count << " outputs";
}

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
} // namespace

TEST (FirDotProducts, FourLanesMatchTheSingleOutputLoop)
{
    for (const int length : { 1, 3, 4, 5, 64, 253 })
        for (const int count : { 1, 7, 8, 9, 31, 512 })
            expectBitForBit<4> (length, count, 4);
}

TEST (FirDotProducts, EightLanesMatchTheSingleOutputLoop)
{
    for (const int length : { 1, 7, 8, 9, 20, 33, 60 })
        for (const int count : { 1, 7, 8, 9, 31, 2048 })
            expectBitForBit<8> (length, count, 2);
}

TEST (FirDotProducts, SumsTheWindowOfEachOutput)
{
    const std::vector<float> taps { 0.5f, 0.25f, -1.0f, 2.0f, 0.125f };
    const std::vector<float> signal { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f };
    std::vector<float> out (9);
    FirDotProducts::compute<4> (taps.data(), 5, signal.data(), 9, out.data(), 1);
    for (int i = 0; i < 9; ++i)
    {
        float expected = 0.0f;
        for (int j = 0; j < 5; ++j)
            expected += taps[(size_t) j] * signal[(size_t) (i + j)];
        EXPECT_FLOAT_EQ (out[(size_t) i], expected);
    }
}

// The fused sums against the exact dot product in double, for noise, sines,
// impulses, silence and denormals, at the true-peak filter's length and around
// the group sizes; every output the same wherever the run of outputs starts.
TEST (FirDotProducts, FusedSumsStayWithinTheirBoundOfTheExactSum)
{
    std::mt19937 random (253);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    constexpr int count = 100;
    for (const int length : { 1, 4, 5, 64, 253 })
        for (int signalKind = 0; signalKind < signalKinds; ++signalKind)
        {
            std::vector<float> taps ((size_t) length);
            for (auto& t : taps)
                t = value (random) * 0.3f;
            const auto signal = testSignal (signalKind, (size_t) (length + count), random);

            std::vector<float> out ((size_t) count), late ((size_t) count);
            FirDotProducts::computeFused<4> (taps.data(), length, signal.data(), count, out.data(), 1);
            FirDotProducts::computeFused<4> (taps.data(), length, signal.data() + 13, count - 13, late.data(), 1);
            const auto bound = (length / 4 + 4) * std::ldexp (1.0, -24);
            for (int i = 0; i < count; ++i)
            {
                double exact = 0.0, magnitude = 0.0;
                for (int j = 0; j < length; ++j)
                {
                    exact += (double) taps[(size_t) j] * signal[(size_t) (i + j)];
                    magnitude += std::abs ((double) taps[(size_t) j] * signal[(size_t) (i + j)]);
                }
                ASSERT_LE (std::abs (out[(size_t) i] - exact), bound * magnitude + (length + 4) * (double) std::numeric_limits<float>::denorm_min())
                    << length << " taps, signal " << signalKind << ", output " << i;
                if (i >= 13)
                    ASSERT_EQ (late[(size_t) (i - 13)], out[(size_t) i]) << length << " taps, output " << i;
            }
        }
}

// The four-phase kernel against the exact sums in double: with fused steps
// within (ceil (length / 4) + 2) x 2^-24 of the sum of |taps x signal| (four
// runs of fused steps added pairwise), elsewhere computeScalar's
// (length / 4 + 4) x 2^-24, plus one denormal step per product; every output
// the same wherever the run of outputs starts, so through the blocks of
// sixteen, of eight and one at a time.
TEST (FirDotProducts, FourPhaseSumsStayWithinTheirBoundOfTheExactSum)
{
    std::mt19937 random (1009);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    constexpr int count = 109;
    constexpr int start = 13;
    for (const int length : { 1, 3, 4, 5, 17, 64, 252, 253 })
        for (int signalKind = 0; signalKind < signalKinds; ++signalKind)
        {
            std::vector<std::vector<float>> phases (4, std::vector<float> ((size_t) length));
            for (auto& phase : phases)
                for (auto& t : phase)
                    t = value (random) * 0.3f;
            const float* taps[4] { phases[0].data(), phases[1].data(), phases[2].data(), phases[3].data() };
            const auto signal = testSignal (signalKind, (size_t) (length + count), random);

            std::vector<float> out ((size_t) (4 * count), 7.0f), late ((size_t) (4 * (count - start)), 7.0f);
            FirDotProducts::computeFusedFourPhases (taps, length, signal.data(), count, out.data());
            FirDotProducts::computeFusedFourPhases (taps, length, signal.data() + start, count - start, late.data());
            const auto steps = FirDotProducts::fusesMultiplyAdd() ? (length + 3) / 4 + 2 : length / 4 + 4;
            const auto unit = std::ldexp (1.0, -24);
            const auto bound = steps * unit / (1.0 - steps * unit);
            for (int i = 0; i < count; ++i)
                for (int p = 0; p < 4; ++p)
                {
                    double exact = 0.0, magnitude = 0.0;
                    for (int j = 0; j < length; ++j)
                    {
                        const auto product = (double) phases[(size_t) p][(size_t) j] * signal[(size_t) (i + j)];
                        exact += product;
                        magnitude += std::abs (product);
                    }
                    const auto result = out[(size_t) (4 * i + p)];
                    ASSERT_LE (std::abs (result - exact), bound * magnitude + (length + 4) * (double) std::numeric_limits<float>::denorm_min())
                        << length << " taps, signal " << signalKind << ", output " << i << ", phase " << p;
                    if (i >= start)
                        ASSERT_EQ (late[(size_t) (4 * (i - start) + p)], result) << length << " taps, output " << i << ", phase " << p;
                }
        }
}
