#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "dsp/BlockMath.h"
#include "dsp/FastMath.h"

// The array forms give FastMath's values bit for bit, on the vector unit as
// one at a time, including the values that go to libm.
namespace
{
std::vector<double> mixedValues()
{
    std::mt19937_64 random (29);
    std::uniform_real_distribution<double> exponent (-330.0, 330.0);
    std::uniform_real_distribution<double> decibels (-2200.0, 2200.0);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i)
    {
        values.push_back (std::pow (10.0, exponent (random)));
        values.push_back (decibels (random));
        values.push_back (std::uniform_real_distribution<double> (-120.0, 120.0) (random));
    }
    const double edges[] { 0.0, -0.0, 1.0, -1.0, 100.0, -100.0, 20000.0, -20000.0, 1.0e300, 1.0e-310,
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    values.insert (values.end(), std::begin (edges), std::end (edges));
    return values;
}

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

// The array form over every run of the value table, every length up to 9, so
// the four-wide loops and their remainders both run; check sees each input and output.
template <typename ArrayForm, typename Check>
void forEachRun (ArrayForm arrayForm, Check check)
{
    const auto values = mixedValues();
    for (int length = 1; length <= 9; ++length)
        for (size_t start = 0; start + (size_t) length <= values.size(); start += (size_t) length)
        {
            double out[9];
            arrayForm (values.data() + start, out, length);
            for (int i = 0; i < length; ++i)
                check (values[start + (size_t) i], out[i]);
        }
}

template <typename ArrayForm, typename Single>
void expectBitForBit (ArrayForm arrayForm, Single single)
{
    forEachRun (arrayForm, [&] (double in, double out) { ASSERT_TRUE (sameBits (out, single (in))) << "at " << in; });
}

// The close forms against libm: within `bound` of it, or the same special value.
template <typename ArrayForm, typename Libm>
void expectWithin (ArrayForm arrayForm, Libm libm, double relativeBound, double absoluteBound)
{
    forEachRun (arrayForm, [&] (double in, double out) {
        const auto expected = libm (in);
        if (! std::isfinite (expected))
            ASSERT_TRUE (sameBits (out, expected)) << "at " << in;
        else
            ASSERT_LE (std::abs (out - expected), relativeBound * std::abs (expected) + absoluteBound) << "at " << in;
    });
}

double libmFloored (double gain, double floorDb)
{
    return gain > 0.0 ? std::max (floorDb, 20.0 * std::log10 (gain)) : floorDb;
}

double floored (double gain)
{
    return gain > 0.0 ? std::max (-100.0, FastMath::gainToDecibels (gain)) : -100.0;
}

// Dense runs across the mantissa of a few octaves, where the tables' segments
// meet, and the mixed values.
std::vector<double> denseAndMixedValues()
{
    auto values = mixedValues();
    for (const double octave : { 1.0e-5, 0.5, 1.0, 3.0 })
        for (int i = 0; i <= 1 << 17; ++i)
            values.push_back (octave * (1.0 + i / 131072.0));
    return values;
}

std::vector<double> denseAndMixedDecibels()
{
    auto values = mixedValues();
    for (int i = -100000; i <= 100000; ++i)
        values.push_back (i * 2.0e-4);
    for (int i = 0; i < 20000; ++i)
        values.push_back (-760.0 + i * 0.076);
    return values;
}
} // namespace

TEST (BlockMath, DecibelsOfGainsAreFastMathsBitForBit)
{
    expectBitForBit ([] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFloored (in, out, n, -100.0); }, floored);
    expectBitForBit ([] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFlooredScalar (in, out, n, -100.0); }, floored);
}

TEST (BlockMath, GainsOfDecibelsAreFastMathsBitForBit)
{
    expectBitForBit (BlockMath::decibelsToGain, FastMath::decibelsToGain);
    expectBitForBit (BlockMath::decibelsToGainScalar, FastMath::decibelsToGain);
}

TEST (BlockMath, PowersOfTwoAreFastMathsBitForBit)
{
    expectBitForBit (BlockMath::exp2, [] (double x) { return FastMath::exp2 (x); });
    expectBitForBit (BlockMath::exp2Scalar, [] (double x) { return FastMath::exp2 (x); });
}

TEST (BlockMath, SquareRootsAreLibmsBitForBit)
{
    expectBitForBit (BlockMath::squareRoots, [] (double x) { return std::sqrt (x); });
    expectBitForBit (BlockMath::squareRootsScalar, [] (double x) { return std::sqrt (x); });
}

TEST (BlockMath, CloseDecibelsOfGainsAreWithinANanodecibelOfLibm)
{
    // A floor below the smallest denormal's level, so every level is checked, and a usual one.
    for (const auto floorDb : { -7000.0, -100.0 })
        expectWithin ([floorDb] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFlooredClose (in, out, n, floorDb); },
                      [floorDb] (double gain) { return libmFloored (gain, floorDb); }, 0.0, 1.0e-9);
}

TEST (BlockMath, CloseGainsOfDecibelsAreWithinANanopartOfLibm)
{
    // Results under the smallest normal are denormals, exact only to their last place.
    expectWithin (BlockMath::decibelsToGainClose, [] (double dB) { return std::pow (10.0, dB / 20.0); }, 1.0e-9, 1.0e-307);
}

// Runs of every length up to 20 over values whose groups of eight hold one for
// libm's path at every place: the eight-lane loop, its four-lane remainder and the
// last values all run, and a group with such a value is the four-lane form's too.
TEST (BlockMath, CloseFormsGiveTheFourLaneValuesBitForBit)
{
    auto gains = denseAndMixedValues();
    auto decibels = denseAndMixedDecibels();
    for (int place = 0; place < 8; ++place)
    {
        gains.insert (gains.end(), 8, 0.25);
        gains.insert (gains.end() - 8 + place, 1.0e-310);
        decibels.insert (decibels.end(), 8, -6.0);
        decibels.insert (decibels.end() - 8 + place, -7000.0);
    }
    using Form = void (*) (const double*, double*, int);
    const std::tuple<const char*, Form, Form, const std::vector<double>*> forms[] {
        { "gainToDecibelsFlooredClose", [] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFlooredClose (in, out, n, -100.0); },
          [] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFlooredCloseFourLanes (in, out, n, -100.0); }, &gains },
        { "decibelsToGainClose", BlockMath::decibelsToGainClose, BlockMath::decibelsToGainCloseFourLanes, &decibels },
    };
    for (const auto& [name, form, fourLanes, values] : forms)
        for (int length = 1; length <= 20; ++length)
            for (size_t start = 0; start + (size_t) length <= values->size(); start += (size_t) length)
            {
                double wide[20], narrow[20];
                form (values->data() + start, wide, length);
                fourLanes (values->data() + start, narrow, length);
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameBits (wide[i], narrow[i])) << name << " at " << (*values)[start + (size_t) i] << ", length " << length;
            }
}

TEST (BlockMath, WorksInPlace)
{
    std::vector<double> values { 0.5, 2.0, 1.0e-5, 3.0, 0.0, 7.0 };
    const auto expected = values;
    BlockMath::gainToDecibelsFloored (values.data(), values.data(), (int) values.size(), -100.0);
    BlockMath::decibelsToGain (values.data(), values.data(), (int) values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], std::max (expected[i], 1.0e-5), 1.0e-12 * std::max (1.0, expected[i]));
}

// Values outside the fast range are recomputed one at a time; in place, they
// must come from the inputs, not from the vector results already stored over them.
TEST (BlockMath, InPlaceGivesTheValuesOfSeparateArraysOutsideTheFastRangeToo)
{
    using Form = void (*) (const double*, double*, int);
    const std::pair<const char*, Form> forms[] {
        { "exp2", BlockMath::exp2 },
        { "decibelsToGain", BlockMath::decibelsToGain },
        { "decibelsToGainClose", BlockMath::decibelsToGainClose },
        { "gainToDecibelsFloored", [] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFloored (in, out, n, -7000.0); } },
        { "gainToDecibelsFlooredClose",
          [] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFlooredClose (in, out, n, -7000.0); } },
        { "gainToDecibelsFlooredSingle",
          [] (const double* in, double* out, int n) { BlockMath::gainToDecibelsFlooredSingle (in, out, n, -7000.0); } },
    };
    auto values = mixedValues();
    for (const double outside : { -1100.0, -5000.0, -2.16e6, 1100.0, 1.0e-310, 1.0e300 })
        values.insert (values.end(), 8, outside);

    for (const auto& [name, form] : forms)
    {
        std::vector<double> separate (values.size());
        form (values.data(), separate.data(), (int) values.size());
        auto inPlace = values;
        form (inPlace.data(), inPlace.data(), (int) inPlace.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE (sameBits (inPlace[i], separate[i])) << name << " at " << values[i] << ": " << inPlace[i] << " against " << separate[i];
    }
}

// The logarithm is computed on the input rounded to float; against a long double reference.
TEST (BlockMath, SingleDecibelsOfGainsAreWithinAMicrodecibel)
{
    const auto values = denseAndMixedValues();
    for (const auto floorDb : { -7000.0, -100.0 })
        for (const int length : { 1, 7, 8, 9, 17, 1000 })
            for (size_t start = 0; start + (size_t) length <= values.size(); start += (size_t) length)
            {
                double out[1000];
                BlockMath::gainToDecibelsFlooredSingle (values.data() + start, out, length, floorDb);
                for (int i = 0; i < length; ++i)
                {
                    const auto gain = values[start + (size_t) i];
                    const auto expected = gain > 0.0 ? std::max ((long double) floorDb, 20.0L * std::log10 ((long double) gain)) : floorDb;
                    if (! std::isfinite ((double) expected))
                        ASSERT_TRUE (sameBits (out[i], (double) expected)) << "at " << gain;
                    else
                        ASSERT_LE (std::abs ((long double) out[i] - expected), 1.0e-6L) << "at " << gain;
                }
            }
}

// Within 1.2e-7 relative of the exact value (two units in float's last place at
// most) where that is a normal float; elsewhere the double form's value exactly;
// the silent value at or below its level, and for NaN.
TEST (BlockMath, SingleReciprocalGainsAreWithinTwoFloatUlps)
{
    constexpr float silent = 1.0e10f;
    const auto values = denseAndMixedDecibels();
    for (const auto silentDb : { -100.0, -std::numeric_limits<double>::infinity() })
        for (const int length : { 1, 7, 8, 9, 17, 1000 })
            for (size_t start = 0; start + (size_t) length <= values.size(); start += (size_t) length)
            {
                float out[1000], viaDouble[1000];
                BlockMath::decibelsToReciprocalGainSingle (values.data() + start, out, length, silentDb, silent);
                BlockMath::decibelsToReciprocalGainScalar (values.data() + start, viaDouble, length, silentDb, silent);
                for (int i = 0; i < length; ++i)
                {
                    const auto dB = values[start + (size_t) i];
                    const auto exact = std::pow (10.0L, -(long double) dB / 20.0L);
                    if (! (dB > silentDb))
                        ASSERT_EQ (out[i], silent) << "at " << dB << " dB";
                    else if (exact >= (long double) std::numeric_limits<float>::min() && exact <= (long double) std::numeric_limits<float>::max())
                    {
                        // The double form stands in where the processor has no FMA: within the same bound.
                        ASSERT_LE (std::abs ((long double) out[i] - exact), 1.2e-7L * exact) << "at " << dB << " dB";
                        ASSERT_LE (std::abs ((long double) viaDouble[i] - exact), 1.2e-7L * exact) << "at " << dB << " dB";
                    }
                    else
                        ASSERT_EQ (out[i], viaDouble[i]) << "at " << dB << " dB";
                }
            }
    float special[2];
    const double inputs[] { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    BlockMath::decibelsToReciprocalGainSingle (inputs, special, 2, -std::numeric_limits<double>::infinity(), silent);
    EXPECT_EQ (special[0], 0.0f);
    EXPECT_EQ (special[1], silent);
}
