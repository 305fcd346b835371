/*
 * Checks the GainLawLanes functions against their Scalar counterparts. Most tests pass two
 * lambdas, one for each form, to expectBitForBit, which cuts one seeded list of values into runs,
 * calls both forms on a run and compares what they wrote. Agreement alone would miss an error that
 * both forms share, so the divisor, loud group and rest group tests also work out the expected
 * result independently. The loud group test sends its data through gather, a marking step and
 * scatter, in that order, because scatter needs the flags and the count that gather returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/GainLawLanes.h"

// The four-at-once steps give the one-at-a-time values bit for bit, for
// levels and reductions across the range, zeros, denormals, infinities and NaN,
// at every length up to 9 so the vector loops and their remainders both run.
namespace
{
// Near and wide draws alternate, so a group of four mixes small and large magnitudes and its lanes
// can fall on different sides of a threshold. The seed is fixed, so a failing value comes up again
// on the next run.
std::vector<double> mixedDecibels()
{
    std::mt19937_64 random (101);
    std::uniform_real_distribution<double> near (-3.0, 3.0), wide (-200.0, 200.0);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i)
    {
        values.push_back (near (random));
        values.push_back (wide (random));
    }
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const double edges[] { 0.0, -0.0, 0.35, -0.35, 100.0, -100.0, -100.0000001, 1.0e-310, infinity, -infinity,
                           std::numeric_limits<double>::quiet_NaN() };
    values.insert (values.end(), std::begin (edges), std::end (edges));
    return values;
}

// Comparing bytes tells -0.0 from 0.0, which == would not. Two NaNs pass whatever their sign or
// payload, since arithmetic done in a different way may produce a different NaN.
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

// Without the allowance for NaN, for results that depend on the exact bit pattern: here two NaNs
// with different payloads differ.
bool sameBitsExactly (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Chosen by overload when expectBitForBit runs with float as its Output, as it does for the
// divisors.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

// Runs both forms over every run of each length and compares each output array.
template <typename Output, typename Fast, typename Single>
void expectBitForBit (int outputs, Fast fast, Single single)
{
    const auto values = mixedDecibels();
    // Runs lie end to end: length 5 starts at 0, 5, 10 and so on, giving one group of four and a
    // remainder of one each time. A tail shorter than the length is not run at that length.
    for (int length = 1; length <= 9; ++length)
        for (size_t start = 0; start + (size_t) length <= values.size(); start += (size_t) length)
        {
            Output a[3][9] {}, b[3][9] {};
            fast (values.data() + start, values.data() + start + 1, a, length);
            single (values.data() + start, values.data() + start + 1, b, length);
            // Only the first rows, as many as the caller names, are compared. A failed ASSERT
            // returns from this helper alone, so a test that calls it in a loop still goes on to
            // its next law or setting.
            for (int k = 0; k < outputs; ++k)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameBits (a[k][i], b[k][i])) << "output " << k << " at " << values[start + (size_t) i];
        }
}
} // namespace

TEST (GainLawLanes, MagnitudesMatchTheSingleValueForm)
{
    expectBitForBit<double> (1,
        [] (const double* in, const double*, double (*out)[9], int n)
        {
            // The input is narrowed first because magnitudes takes floats. Some edges change on
            // the way: 1.0e-310 is below the smallest float denormal and becomes 0, and
            // -100.0000001 rounds to -100.
            float x[9];
            for (int i = 0; i < n; ++i)
                x[i] = (float) in[i];
            GainLawLanes::magnitudes (x, out[0], n);
        },
        [] (const double* in, const double*, double (*out)[9], int n)
        {
            float x[9];
            for (int i = 0; i < n; ++i)
                x[i] = (float) in[i];
            GainLawLanes::magnitudesScalar (x, out[0], n);
        });
}

TEST (GainLawLanes, ReductionsMatchTheSingleValueFormForEveryKnee)
{
    // The second number of the law runs through zero, positive and negative values, so both forms
    // must take the same branch for each sign.
    for (const auto law : { GainLawLanes::Law { 0.0, 0.0, 0.999, 1000.0 }, GainLawLanes::Law { -2.0, 0.7, 0.9, 1000.0 },
                            GainLawLanes::Law { 1.5, 6.0, 0.5, 3.0 }, GainLawLanes::Law { 0.0, -1.0, 1.0, 32.0 } })
        expectBitForBit<double> (3,
            [law] (const double* in, const double*, double (*out)[9], int n) { GainLawLanes::reductions (in, law, out[0], out[1], out[2], n); },
            [law] (const double* in, const double*, double (*out)[9], int n)
            { GainLawLanes::reductionsScalar (in, law, out[0], out[1], out[2], n); });
}

TEST (GainLawLanes, BoostedReductionsMatchTheSingleValueForm)
{
    // The neighbouring value stands in for the boost's power: below, inside and above 0 .. 1, infinite and NaN.
    const GainLawLanes::Law law { 0.0, 0.7, 0.9, 32.0 };
    for (const auto ratio : { 10.0, 1000.0, 2000.0 })
        for (const auto amount : { 0.0, 0.5, 1.0 })
            expectBitForBit<double> (2,
                [&] (const double* in, const double* other, double (*out)[9], int n)
                { GainLawLanes::boostedReductions (in, other, law, ratio, amount, out[0], out[1], n); },
                [&] (const double* in, const double* other, double (*out)[9], int n)
                { GainLawLanes::boostedReductionsScalar (in, other, law, ratio, amount, out[0], out[1], n); });
}

TEST (GainLawLanes, DeepReductionsAndNegatedReductionsMatchTheSingleValueForm)
{
    expectBitForBit<double> (1,
        [] (const double* in, const double* other, double (*out)[9], int n)
        {
            // The function changes its second argument in place, so the output row is filled with
            // the neighbouring values first. Each form gets its own copy and cannot see what the
            // other has changed.
            std::copy (other, other + n, out[0]);
            GainLawLanes::silenceDeepReductions (in, out[0], n);
        },
        [] (const double* in, const double* other, double (*out)[9], int n)
        {
            std::copy (other, other + n, out[0]);
            GainLawLanes::silenceDeepReductionsScalar (in, out[0], n);
        });
    for (const auto mix : { 0.0, 0.42, 1.0 })
        expectBitForBit<double> (1,
            [mix] (const double* in, const double* other, double (*out)[9], int n) { GainLawLanes::negatedReductions (in, other, mix, -0.1, out[0], n); },
            [mix] (const double* in, const double* other, double (*out)[9], int n)
            { GainLawLanes::negatedReductionsScalar (in, other, mix, -0.1, out[0], n); });
}

TEST (GainLawLanes, DivisorsMatchTheSingleValueForm)
{
    // The neighbouring value stands in for the gain: negative, zero, tiny, huge, infinite and NaN gains come by.
    expectBitForBit<float> (1,
        [] (const double* in, const double* other, float (*out)[9], int n) { GainLawLanes::divisorsOfGains (in, other, out[0], n); },
        [] (const double* in, const double* other, float (*out)[9], int n) { GainLawLanes::divisorsOfGainsScalar (in, other, out[0], n); });
}

TEST (GainLawLanes, DivisorsAreReciprocalGainsFlooredAndSilencedByDeepReductions)
{
    // The first three reductions lie above -100, so the gain decides: 2 gives 0.5, 0.5 gives 2,
    // and 0 gives the ceiling of 1e10 instead of infinity. The last two, at -100 and below, give
    // 1e10 although the plain reciprocals would be 4 and 8. Index 3 closes a group of four and
    // index 4 is a remainder, so both paths meet a deep reduction.
    const double negated[] { 0.0, -6.0, 99.0, -100.0, -150.0 };
    const double gains[] { 2.0, 0.5, 0.0, 0.25, 0.125 };
    float divisors[5];
    GainLawLanes::divisorsOfGains (negated, gains, divisors, 5);
    EXPECT_EQ (divisors[0], 0.5f);
    EXPECT_EQ (divisors[1], 2.0f);
    EXPECT_EQ (divisors[2], 1.0e10f);
    EXPECT_EQ (divisors[3], 1.0e10f);
    EXPECT_EQ (divisors[4], 1.0e10f);
}

namespace
{
// Gathers, marks every gathered value as computed (plus 1000), scatters into the
// gathered lane and one or two copies (a pass of its own, or all in one), with
// both forms of each step.
struct GroupRoundTrip
{
    // The lanes as they are after the scatter. With two lanes secondCopy is not handed over as a
    // target to fill, so its contents mean nothing and the test does not look at them.
    std::vector<double> values, copy, secondCopy;
    // One flag for each whole group of four; the remainder has none.
    std::vector<bool> loud;
    // How many values the gather packed at the start of the lane. Only these get the mark.
    int front;
};

// The lane is taken by value because gather and scatter rewrite it, while the caller needs the
// original for the second form and for the expected result.
template <typename Gather, typename Scatter>
GroupRoundTrip roundTrip (std::vector<double> values, double quietAtMost, Gather gather, Scatter scatter, int lanes)
{
    const auto n = (int) values.size();
    bool loud[16] {};
    GroupRoundTrip result;
    result.front = gather (values.data(), n, quietAtMost, loud);
    for (int i = 0; i < result.front; ++i)
        values[(size_t) i] += 1000.0;
    // Copied after the marking, so all the lanes enter the scatter with the same packed values.
    auto copy = values;
    auto secondCopy = values;
    double* const scattered[] { values.data(), copy.data(), secondCopy.data() };
    // A different value for each lane, so a quiet value written into the wrong lane shows.
    const double quiet[] { -1.0, -2.0, -3.0 };
    scatter (scattered, quiet, lanes, n, loud, result.front);
    result.values = values;
    result.copy = copy;
    result.secondCopy = secondCopy;
    result.loud.assign (loud, loud + n / 4);
    return result;
}
} // namespace

// Only whole groups of four quiet values are left out, every other value comes
// back to its place (the remainder too), and the quiet groups get their lane's
// value; both forms alike, at every length to 17 and on every pattern of quiet groups.
TEST (GainLawLanes, LoudGroupsGoBackToTheirPlacesAndQuietGroupsTakeTheirValue)
{
    constexpr double quietAtMost = 0.5;
    // NaN counts as loud, and so does a value just above the limit. The limit itself, 0.5, is
    // quiet.
    const double loudValues[] { 0.75, std::numeric_limits<double>::quiet_NaN(), 0.5000000001, std::numeric_limits<double>::infinity() };
    std::mt19937 random (7);
    for (const int lanes : { 2, 3 })
    for (int n = 0; n <= 17; ++n)
        for (int pattern = 0; pattern < 64; ++pattern)
        {
            std::vector<double> values ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                // Bit g of the pattern allows loud values in group g: pattern 5, binary 101,
                // allows them in groups 0 and 2. Each value there is loud only one time in three,
                // so an allowed group can still come out quiet. That is why the expectation below
                // reads the values and not the pattern.
                const bool makeLoud = ((pattern >> (i / 4)) & 1) != 0 && random() % 3 == 0;
                values[(size_t) i] = makeLoud ? loudValues[random() % 4] : (random() % 4 == 0 ? 0.5 : 0.001 * i);
            }
            const auto fast = roundTrip (values, quietAtMost, GainLawLanes::gatherLoudGroups, GainLawLanes::scatterLoudGroups, lanes);
            const auto single = roundTrip (values, quietAtMost, GainLawLanes::gatherLoudGroupsScalar, GainLawLanes::scatterLoudGroupsScalar, lanes);
            ASSERT_EQ (fast.front, single.front);
            ASSERT_EQ (fast.loud, single.loud);
            for (int i = 0; i < n; ++i)
            {
                const auto g = (size_t) i / 4;
                // The test for a whole group comes first and keeps the later indices in range:
                // with n 6, g is 1 for the last two values and values[7] does not exist. NaN needs
                // its own checks because NaN > quietAtMost is false.
                const bool inQuietGroup = (int) g < n / 4 && ! (values[g * 4] > quietAtMost || values[g * 4 + 1] > quietAtMost
                                                               || values[g * 4 + 2] > quietAtMost || values[g * 4 + 3] > quietAtMost
                                                               || std::isnan (values[g * 4]) || std::isnan (values[g * 4 + 1])
                                                               || std::isnan (values[g * 4 + 2]) || std::isnan (values[g * 4 + 3]));
                // The added 1000 proves that a value passed through the packed front and was not
                // simply left where it was. It applies to the remainder too: with n 6, values 4
                // and 5 must come back marked whatever group 0 holds.
                const auto expected = inQuietGroup ? -1.0 : values[(size_t) i] + 1000.0;
                const auto expectedCopy = inQuietGroup ? -2.0 : expected;
                const auto expectedSecondCopy = inQuietGroup ? -3.0 : expected;
                for (const auto* form : { &fast, &single })
                {
                    ASSERT_TRUE (sameBits (form->values[(size_t) i], expected)) << "n " << n << " pattern " << pattern << " at " << i;
                    ASSERT_TRUE (sameBits (form->copy[(size_t) i], expectedCopy)) << "n " << n << " pattern " << pattern << " at " << i;
                    if (lanes == 3)
                        ASSERT_TRUE (sameBits (form->secondCopy[(size_t) i], expectedSecondCopy)) << "n " << n << " pattern " << pattern << " at " << i;
                }
                // Checking one form is enough, as the flags of both were found equal above.
                if ((int) g < n / 4)
                    ASSERT_EQ (fast.loud[g], ! inQuietGroup);
            }
        }
}

// A group is at rest only if all eight values of each lane given carry the rest
// value's bits: -0 is not +0, the last bit counts, a NaN matches only its own bits;
// a lane not given is not asked. Both forms alike, at lengths that leave a remainder.
TEST (GainLawLanes, RestGroupsAreThoseWhoseEveryValueHasTheRestBits)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const double restValues[] { 0.0, -0.0, 0.9999999999999893, 1.0, 4.9e-324, nan };
    // Near misses for a rest value: its sign flipped, one step up, one step down, a NaN with the
    // sign bit set, and a plain 0.5. For 0.0 the first is -0.0, which == would accept. For a NaN
    // rest value some of these may carry the rest bits after all, so the expectation is taken from
    // the bits and not from the fact that a value was replaced.
    const auto others = [] (double rest)
    {
        return std::vector<double> { -rest, std::nextafter (rest, 2.0), std::nextafter (rest, -2.0), -std::numeric_limits<double>::quiet_NaN(), 0.5 };
    };
    std::mt19937 random (11);
    // Lengths 0 and 7 hold no whole group, 41 holds five and one value over, and 256 holds 32,
    // which fills the flag arrays below exactly. A longer length needs larger arrays.
    for (const auto restA : restValues)
        for (const auto restB : restValues)
            for (const auto n : { 0, 7, 8, 41, 256 })
                for (int pattern = 0; pattern < 40; ++pattern)
                {
                    std::vector<double> a ((size_t) n, restA), b ((size_t) n, restB);
                    // Some groups get one value off its rest bits, in either lane.
                    for (int g = 0; g < n / 8; ++g)
                        if (random() % 2 == 0)
                        {
                            // The replacement must be derived from the rest value of the lane it
                            // goes into, since the two lanes usually rest at different values.
                            auto& lane = random() % 2 == 0 ? a : b;
                            const auto rest = &lane == &a ? restA : restB;
                            const auto other = others (rest);
                            lane[(size_t) (8 * g) + random() % 8] = other[random() % other.size()];
                        }
                    // The same data runs again with a null second lane. A group disturbed only in
                    // b must then count as at rest.
                    for (const auto withB : { true, false })
                    {
                        bool fast[32], single[32];
                        GainLawLanes::markRestGroups (a.data(), restA, withB ? b.data() : nullptr, restB, n, fast);
                        GainLawLanes::markRestGroupsScalar (a.data(), restA, withB ? b.data() : nullptr, restB, n, single);
                        for (int g = 0; g < n / 8; ++g)
                        {
                            bool expected = true;
                            for (int j = 8 * g; j < 8 * g + 8; ++j)
                                expected = expected && sameBitsExactly (a[(size_t) j], restA) && (! withB || sameBitsExactly (b[(size_t) j], restB));
                            ASSERT_EQ (fast[g], expected) << "n " << n << " group " << g << " pattern " << pattern;
                            ASSERT_EQ (single[g], expected) << "n " << n << " group " << g << " pattern " << pattern;
                        }
                    }
                }
}
