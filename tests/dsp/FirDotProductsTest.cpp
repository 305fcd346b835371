#include <gtest/gtest.h>

#include <cstring>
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
