#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/ClipDivisors.h"

namespace
{
// n values: about a quarter of them taken in turn (each `every` places) from specials, the rest ordinary ones.
template <typename Ordinary>
std::vector<float> withSpecials (std::mt19937& random, size_t n, const std::vector<float>& specials, size_t every, Ordinary ordinary)
{
    std::uniform_int_distribution<int> pick (0, 3);
    std::vector<float> values;
    for (size_t i = 0; i < n; ++i)
        values.push_back (pick (random) == 0 ? specials[(i / every) % specials.size()] : ordinary());
    return values;
}
// Bit for bit, NaNs and signed zeros included.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0);
}
} // namespace

// Eight at once gives the one-at-a-time divisors and overshoots bit for bit,
// over ordinary samples and the guarded cases: zero, infinite and NaN divisors,
// samples near zero, beyond full scale and not finite.
TEST (ClipDivisors, VectorPassMatchesTheSingleSamplePass)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const float specials[] { 0.0f, -0.0f, 1.0f, -1.0f, 1.0e-21f, -1.0e-30f, 3.0f, -7.0f, infinity, -infinity,
                             std::numeric_limits<float>::quiet_NaN(), 1.0e30f };
    std::mt19937 random (3);
    std::uniform_real_distribution<float> value (-4.0f, 4.0f);
    std::uniform_int_distribution<int> pick (0, 3);
    std::vector<float> y (1003), d (1003);
    for (size_t i = 0; i < y.size(); ++i)
    {
        y[i] = pick (random) == 0 ? specials[i % std::size (specials)] : value (random);
        // Dividing i by 3 moves the divisor's special through the list more slowly than the
        // sample's. With the same index for both, a special sample could only ever meet the same
        // special as its divisor.
        d[i] = pick (random) == 0 ? specials[(i / 3) % std::size (specials)] : std::abs (value (random)) + 0.5f;
    }

    // Below, at and just above one group of eight; 1003 is 125 groups and 3 left over.
    for (const int n : { 1, 7, 8, 9, 1003 })
    {
        std::vector<float> fast[4], single[4];
        for (int k = 0; k < 4; ++k)
        {
            fast[k].assign ((size_t) n, 0.0f);
            single[k].assign ((size_t) n, 0.0f);
        }
        // The divisors are input and output in one buffer, so each pass gets its own copy of d.
        fast[0].assign (d.begin(), d.begin() + n);
        single[0].assign (d.begin(), d.begin() + n);
        ClipDivisors::compute (y.data(), fast[0].data(), fast[1].data(), fast[2].data(), fast[3].data(), n);
        ClipDivisors::computeScalar (y.data(), single[0].data(), single[1].data(), single[2].data(), single[3].data(), n);
        // Comparing bytes tells -0 from +0 and lets identical NaNs match, which == would not.
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ (std::memcmp (fast[k].data(), single[k].data(), sizeof (float) * (size_t) n), 0) << "output " << k << ", n " << n;
    }
}

TEST (ClipDivisors, BringsTheSignalUnderFullScale)
{
    // Frame 1 needs a divisor of 2 and passes full scale by 2 - 1 = 1. Frame 2 arrives with a
    // divisor of 2, but its sample of -3 needs 3, so 3 wins; its clip is 3 and its clip overshoot
    // 3 - 1 = 2.
    const float y[] { 0.5f, 2.0f, -3.0f, 0.0f };
    float divisors[] { 1.0f, 1.0f, 2.0f, 1.0f }, overshoots[4], clips[4], clipOvershoots[4];
    ClipDivisors::compute (y, divisors, overshoots, clips, clipOvershoots, 4);
    EXPECT_EQ (divisors[0], 1.0f);
    EXPECT_EQ (divisors[1], 2.0f);
    EXPECT_EQ (divisors[2], 3.0f);
    EXPECT_EQ (divisors[3], 1.0f);
    EXPECT_EQ (overshoots[1], 1.0f);
    EXPECT_EQ (overshoots[2], 0.0f); // below -1 is no positive overshoot
    EXPECT_EQ (clips[2], 3.0f);
    EXPECT_EQ (clipOvershoots[2], 2.0f);
}

// The final divisors eight frames at once against one at a time, stereo and mono,
// with infinite and NaN inputs and the blend and link at their ends and between.
TEST (ClipDivisors, FinalDivisorsMatchTheSingleFramePass)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (0.0f, 3.0f);
    std::vector<float> gains[2], clips[2];
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 203; ++i)
        {
            gains[ch].push_back (i % 17 == 0 ? std::numeric_limits<float>::infinity() : value (random));
            clips[ch].push_back (i % 23 == 0 ? std::numeric_limits<float>::quiet_NaN() : value (random));
        }
    for (const int channels : { 1, 2 })
        for (const float blend : { 0.0f, 0.109f, 1.0f })
            for (const float link : { 0.0f, 0.37f, 1.0f })
            {
                auto fast0 = gains[0], fast1 = gains[1], single0 = gains[0], single1 = gains[1];
                ClipDivisors::finalDivisors (fast0.data(), clips[0].data(), fast1.data(), clips[1].data(), channels, blend, link, 203);
                ClipDivisors::finalDivisorsScalar (single0.data(), clips[0].data(), single1.data(), clips[1].data(), channels, blend, link, 203);
                ASSERT_EQ (std::memcmp (fast0.data(), single0.data(), sizeof (float) * 203), 0) << channels << " " << blend << " " << link;
                // Compared for one channel too: whatever the passes do with the second buffer
                // then, they must do alike.
                ASSERT_EQ (std::memcmp (fast1.data(), single1.data(), sizeof (float) * 203), 0) << channels << " " << blend << " " << link;
                // A NaN fails this comparison, so it also shows that the NaN clips do not come
                // through as NaN divisors; infinity passes.
                for (const auto d : fast0)
                    ASSERT_GE (d, 1.0f);
            }
}

TEST (ClipDivisors, EngagedFirstStageInTheReadoutMatchesTheSingleSamplePass)
{
    std::vector<float> firstStage, readout;
    std::mt19937 random (9);
    std::uniform_real_distribution<float> value (0.0f, 4.0f);
    // 101 is 12 groups of eight and 5 left over. At index 0 a NaN meets an infinite readout, and
    // at 91 the NaN takes precedence over the tiny value.
    for (int i = 0; i < 101; ++i)
    {
        firstStage.push_back (i % 13 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 7 == 0 ? 1.0e-7f : value (random)));
        readout.push_back (i % 11 == 0 ? std::numeric_limits<float>::infinity() : value (random));
    }
    auto fast = readout, single = readout;
    ClipDivisors::addEngagedFirstStage (firstStage.data(), fast.data(), 101);
    ClipDivisors::addEngagedFirstStageScalar (firstStage.data(), single.data(), 101);
    ASSERT_EQ (std::memcmp (fast.data(), single.data(), sizeof (float) * 101), 0);
}

// Eight at once against one at a time, over every length to 19 (the vector loop and
// its remainder) and a long run: tiny, zero, negative, denormal, infinite and NaN
// divisors, and samples that are silent, denormal, infinite or NaN.
TEST (ClipDivisors, ReciprocalsMatchTheSingleSamplePass)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> divisorSpecials { 1.0e-10f, 1.1e-10f, 0.0f, -0.0f, -2.0f, 1.0e-40f, infinity, -infinity, nan, 1.0e30f, 1.0f };
    const std::vector<float> sampleSpecials { 0.0f, -0.0f, 1.0e-40f, -1.0e-39f, infinity, -infinity, nan, 4.0f };
    std::mt19937 random (11);
    std::uniform_real_distribution<float> value (-4.0f, 4.0f);
    const auto samples = withSpecials (random, 520, sampleSpecials, 1, [&] { return value (random); });
    const auto divisors = withSpecials (random, 520, divisorSpecials, 3, [&] { return std::abs (value (random)) + 0.5f; });

    std::vector<int> lengths { 517 };
    for (int n = 0; n < 20; ++n)
        lengths.push_back (n);
    for (const int n : lengths)
        for (const int offset : { 0, 3 })
        {
            std::vector<float> fast (samples.begin() + offset, samples.begin() + offset + n), single = fast;
            ClipDivisors::multiplyByReciprocals (fast.data(), divisors.data() + offset, n);
            ClipDivisors::multiplyByReciprocalsScalar (single.data(), divisors.data() + offset, n);
            ASSERT_TRUE (sameBits (fast, single)) << "n " << n << ", offset " << offset;
        }
}

// The true-peak form's division eight frames at once against one at a time, mono and
// stereo, the link at its ends and between, every length to 19 and a long run, with
// negative, zero, denormal, infinite and NaN gains and samples.
TEST (ClipDivisors, LinkedDivisionMatchesTheSingleFramePass)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const std::vector<float> specials { 0.0f, -0.0f, -3.0f, 1.0e-40f, infinity, -infinity, std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f };
    std::mt19937 random (13);
    std::uniform_real_distribution<float> value (-4.0f, 4.0f);
    const auto ordinary = [&] { return value (random); };
    const std::vector<float> samples[] { withSpecials (random, 261, specials, 1, ordinary), withSpecials (random, 261, specials, 1, ordinary) };
    const std::vector<float> gains[] { withSpecials (random, 261, specials, 2, ordinary), withSpecials (random, 261, specials, 2, ordinary) };

    std::vector<int> lengths { 261 };
    for (int n = 0; n < 20; ++n)
        lengths.push_back (n);
    for (const int channels : { 1, 2 })
        for (const float link : { 0.0f, 0.37f, 1.0f })
            for (const int n : lengths)
            {
                auto fast0 = samples[0], fast1 = samples[1], single0 = samples[0], single1 = samples[1];
                ClipDivisors::divideByLinked (fast0.data(), fast1.data(), gains[0].data(), gains[1].data(), channels, link, n);
                ClipDivisors::divideByLinkedScalar (single0.data(), single1.data(), gains[0].data(), gains[1].data(), channels, link, n);
                ASSERT_TRUE (sameBits (fast0, single0)) << channels << " " << link << " " << n;
                ASSERT_TRUE (sameBits (fast1, single1)) << channels << " " << link << " " << n;
            }
}
