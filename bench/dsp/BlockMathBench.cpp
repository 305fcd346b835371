/*
 * Times two conversions, gain to decibels and decibels to reciprocal gain, each in a double form
 * and a single-precision form. Both forms of a conversion read the same generated input, so their
 * times can be compared directly. Inputs and output vectors are set up before the loop, which
 * leaves only the conversion in the measured time.
 */
#include <benchmark/benchmark.h>

#include "dsp/BlockMath.h"
#include "dsp/GainLawLanes.h"

#include <cmath>
#include <vector>

// The gain computer's output conversions over one piece of 256 values, in the
// double forms and in single precision.
namespace
{
constexpr int pieceLength = 256;

// Gains from 0.2 (at i = 0) up to about 1, in smooth humps. The lowest is about -14 dB, so the
// -100 floor passed by the callers stays out of play.
std::vector<double> envelopeGains()
{
    std::vector<double> values (pieceLength);
    for (int i = 0; i < pieceLength; ++i)
        values[(size_t) i] = 0.2 + 0.8 * std::abs (std::sin (0.05 * i));
    return values;
}

// Runs from 0.1 dB at i = 0 down to about -11.9 dB, so a few values lie slightly above 0 dB.
std::vector<double> reductionsDb()
{
    std::vector<double> values (pieceLength);
    for (int i = 0; i < pieceLength; ++i)
        values[(size_t) i] = -12.0 * std::abs (std::sin (0.05 * i)) + 0.1;
    return values;
}
} // namespace

static void BM_DecibelsOfGainsClose (benchmark::State& state)
{
    const auto in = envelopeGains();
    std::vector<double> out (pieceLength);
    for (auto _ : state)
    {
        BlockMath::gainToDecibelsFlooredClose (in.data(), out.data(), pieceLength, -100.0);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_DecibelsOfGainsClose);

static void BM_DecibelsOfGainsSingle (benchmark::State& state)
{
    const auto in = envelopeGains();
    std::vector<double> out (pieceLength);
    for (auto _ : state)
    {
        BlockMath::gainToDecibelsFlooredSingle (in.data(), out.data(), pieceLength, -100.0);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_DecibelsOfGainsSingle);

// The double form's gains and the divisors of them, as the compressor takes them.
static void BM_ReciprocalGainsClose (benchmark::State& state)
{
    const auto in = reductionsDb();
    std::vector<double> gains (pieceLength);
    std::vector<float> out (pieceLength);
    for (auto _ : state)
    {
        // The gains must be computed first, because the divisors are made from both the decibels
        // and these gains. Both steps count towards the time.
        BlockMath::decibelsToGainClose (in.data(), gains.data(), pieceLength);
        GainLawLanes::divisorsOfGains (in.data(), gains.data(), out.data(), pieceLength);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_ReciprocalGainsClose);

static void BM_ReciprocalGainsSingle (benchmark::State& state)
{
    const auto in = reductionsDb();
    std::vector<float> out (pieceLength);
    for (auto _ : state)
    {
        // Goes from decibels to float reciprocals in one call, with no intermediate gains, so this
        // is the counterpart of both calls in the double form.
        BlockMath::decibelsToReciprocalGainSingle (in.data(), out.data(), pieceLength, -100.0, 1.0e10f);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_ReciprocalGainsSingle);
