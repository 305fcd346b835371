#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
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

template <typename ArrayForm, typename Single>
void expectBitForBit (ArrayForm arrayForm, Single single)
{
    const auto values = mixedValues();
    // Every length up to 9, so the four-wide loops and their remainders both run.
    for (int length = 1; length <= 9; ++length)
        for (size_t start = 0; start + (size_t) length <= values.size(); start += (size_t) length)
        {
            double out[9];
            arrayForm (values.data() + start, out, length);
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (sameBits (out[i], single (values[start + (size_t) i]))) << "at " << values[start + (size_t) i];
        }
}

// The close forms against libm: within `bound` of it, or the same special value.
template <typename ArrayForm, typename Libm>
void expectWithin (ArrayForm arrayForm, Libm libm, double relativeBound, double absoluteBound)
{
    const auto values = mixedValues();
    for (int length = 1; length <= 9; ++length)
        for (size_t start = 0; start + (size_t) length <= values.size(); start += (size_t) length)
        {
            double out[9];
            arrayForm (values.data() + start, out, length);
            for (int i = 0; i < length; ++i)
            {
                const auto expected = libm (values[start + (size_t) i]);
                if (! std::isfinite (expected))
                    ASSERT_TRUE (sameBits (out[i], expected)) << "at " << values[start + (size_t) i];
                else
                    ASSERT_LE (std::abs (out[i] - expected), relativeBound * std::abs (expected) + absoluteBound)
                        << "at " << values[start + (size_t) i];
            }
        }
}

double libmFloored (double gain, double floorDb)
{
    return gain > 0.0 ? std::max (floorDb, 20.0 * std::log10 (gain)) : floorDb;
}

double floored (double gain)
{
    return gain > 0.0 ? std::max (-100.0, FastMath::gainToDecibels (gain)) : -100.0;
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
