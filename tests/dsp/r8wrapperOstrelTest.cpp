/*
 * Checks the sample-rate converter r8wrapperOstrel, mostly as a pair that goes from a host rate to
 * 42 kHz and back. RoundTrip wires the two converters together, the sine and level helpers make
 * test tones and measure what returns, and the tests bound level, rejection, sample counts and
 * allocations. The level helpers look only at the second half of an output, so the start-up and
 * the delay of the chain do not count. The last test compares two-channel conversion with separate
 * one-channel conversions, byte by byte.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "dsp/r8wrapperOstrel.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

namespace
{
constexpr double internalRate = 42000.0;

juce::dsp::ProcessSpec specOf (double rate, int maxBlock, int channels)
{
    return { rate, (juce::uint32) maxBlock, (juce::uint32) channels };
}

// Host rate to 42 kHz and back, as the balance analyser chains them.
struct RoundTrip
{
    // down has to be set up first, because up takes its largest input block from
    // down.getOutputCapacity(). That can exceed maxBlock: from 22050 Hz to 42 kHz, 512 samples
    // become about 975.
    RoundTrip (double hostRate, int maxBlock, int channels)
    {
        down.setContext (specOf (hostRate, maxBlock, channels), specOf (internalRate, maxBlock, channels));
        up.setContext (specOf (internalRate, down.getOutputCapacity(), channels), specOf (hostRate, maxBlock, channels));
    }

    // Appends the round trip's output of one mono block to out.
    void process (float* samples, int n, std::vector<float>& out)
    {
        // The block only refers to the caller's samples, so they must stay in place until both
        // conversions are done.
        float* channels[] { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
        auto internal = down.resample (block);
        auto back = up.resample (internal);
        // A call may return more or fewer samples than it was given, so the length comes from the
        // returned block and not from n.
        out.insert (out.end(), back.getChannelPointer (0), back.getChannelPointer (0) + back.getNumSamples());
    }

    r8wrapperOstrel down, up;
};

// The phase is computed in double and only the result is rounded to float, which keeps the tone
// clean enough for the -100 dB checks.
std::vector<float> sine (double frequency, double rate, int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    return x;
}

// Only whole blocks are converted and a shorter rest is dropped: 48000 samples in blocks of 512
// make 93 calls, and the last 384 samples are not used.
std::vector<float> roundTrip (std::vector<float> input, double rate, int blockSize)
{
    RoundTrip trip (rate, blockSize, 1);
    std::vector<float> out;
    for (size_t start = 0; start + (size_t) blockSize <= input.size(); start += (size_t) blockSize)
        trip.process (input.data() + start, blockSize, out);
    return out;
}

// Level of the tone at frequency in the second half of y, relative to a
// full-scale sine, in dB.
double toneLevelDb (const std::vector<float>& y, double frequency, double rate)
{
    // Correlates y with a complex tone at the given frequency. A sine of amplitude A over N
    // samples gives a sum of about A * N / 2, so 2 * |sum| / N is A, and an amplitude of 0.5 reads
    // as -6.02 dB. Taking the magnitude drops the phase, so the delay of the round trip does not
    // matter.
    const auto start = y.size() / 2;
    std::complex<double> sum;
    for (auto i = start; i < y.size(); ++i)
        sum += std::polar ((double) y[i], -juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
    return 20.0 * std::log10 (2.0 * std::abs (sum) / (double) (y.size() - start));
}

// Everything left in the second half of y, relative to a full-scale sine.
double residualLevelDb (const std::vector<float>& y)
{
    // A full-scale sine has a mean square of 0.5, so the factor 2 puts it at 0 dB. The added
    // 1.0e-30 keeps the logarithm finite for pure silence, which reads as -300 dB. y must hold at
    // least one sample, or the division is 0 / 0.
    double energy = 0.0;
    const auto start = y.size() / 2;
    for (auto i = start; i < y.size(); ++i)
        energy += (double) y[i] * y[i];
    return 10.0 * std::log10 (2.0 * energy / (double) (y.size() - start) + 1.0e-30);
}
} // namespace

TEST (r8wrapperOstrel, EqualRatesReturnTheInputExactly)
{
    for (int channels : { 1, 2 })
    {
        r8wrapperOstrel adapter;
        adapter.setContext (specOf (internalRate, 256, channels), specOf (internalRate, 256, channels));
        // 200 samples stay below the announced maximum of 256, so the output length has to follow
        // the block and not the prepared size.
        juce::AudioBuffer<float> buffer (channels, 200);
        juce::Random random (7);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 200; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        juce::dsp::AudioBlock<float> block (buffer);
        const auto out = adapter.resample (block);
        // The size checks stop the test before the loops below could read outside the returned
        // block.
        ASSERT_EQ (out.getNumSamples(), 200u);
        ASSERT_EQ ((int) out.getNumChannels(), channels);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ (out.getSample (c, i), buffer.getSample (c, i));
    }
}

TEST (r8wrapperOstrel, RoundTripIsFlatToTwentyKilohertz)
{
    struct Case { double rate; double frequency; double lowestDb; };
    // The floor loosens towards the band edge: -0.02 dB up to 10 kHz, -0.05 dB at 19.5 kHz and -1
    // dB at 20 kHz. The ceiling below is 0.02 dB for all rows, about 0.23 % in amplitude.
    const Case cases[] { { 48000, 100, -0.02 }, { 48000, 1000, -0.02 }, { 48000, 10000, -0.02 }, { 48000, 19500, -0.05 },
                         { 48000, 20000, -1.0 }, { 44100, 19500, -0.05 }, { 96000, 19500, -0.05 }, { 96000, 20000, -1.0 },
                         // A rate without a small whole-number ratio to 42 kHz.
                         { 44056, 1000, -0.02 }, { 44056, 19500, -0.05 } };
    for (const auto& c : cases)
    {
        // The tone lasts one second at the row's rate, and the level is taken at that same rate,
        // since the round trip ends where it began.
        const auto level = toneLevelDb (roundTrip (sine (c.frequency, c.rate, (int) c.rate), c.rate, 512), c.frequency, c.rate);
        EXPECT_GT (level, c.lowestDb) << c.rate << " Hz, tone " << c.frequency;
        EXPECT_LT (level, 0.02) << c.rate << " Hz, tone " << c.frequency;
    }
}

// The residual measure takes in all the energy, so an alias at another frequency counts as much as
// the tone itself. The upper limit is the host's Nyquist frequency or 30 kHz: 44056 Hz stops below
// 22028 Hz with 6 tones, while 96 kHz runs to 29996 Hz with 53.
TEST (r8wrapperOstrel, RoundTripRejectsBeyondTheTransitionBandByAtLeast100dB)
{
    // Tones from the 42 kHz Nyquist frequency up to the host's: whatever
    // comes out (the tone, its alias or its image) is at least 100 dB down.
    for (double rate : { 44056.0, 48000.0, 96000.0 })
        for (double frequency = 21000.0; frequency < juce::jmin (rate / 2.0, 30000.0); frequency += 173.0)
            EXPECT_LT (residualLevelDb (roundTrip (sine (frequency, rate, (int) rate / 2), rate, 512)), -100.0)
                << rate << " Hz, tone " << frequency;
}

TEST (r8wrapperOstrel, CountsFollowTheRateRatioAndNothingIsLost)
{
    // Below 42 kHz the first stage gives more samples than it receives; the
    // second stage must take all of them.
    for (double rate : { 22050.0, 32000.0, 44056.0, 44100.0, 48000.0, 96000.0 })
    {
        constexpr int maxBlock = 512;
        RoundTrip trip (rate, maxBlock, 1);
        juce::Random random (3);
        // The content plays no part here, since only sample counts are checked.
        std::vector<float> block (maxBlock, 0.25f), out;
        long long totalIn = 0;
        for (int call = 0; call < 400; ++call)
        {
            // Each seventh call, starting with the first, has the full 512 samples, so the
            // capacity limit is really reached. The others have 1 to 512, because nextInt (512)
            // gives 0 to 511.
            const auto n = call % 7 == 0 ? maxBlock : 1 + random.nextInt (maxBlock);
            const auto before = out.size();
            trip.process (block.data(), n, out);
            totalIn += n;
            // Checked per call: a receiver that reserves getOutputCapacity() samples must have
            // room for the largest single output.
            ASSERT_LE ((int) (out.size() - before), trip.up.getOutputCapacity());
        }
        // The round trip lags by a fixed number of samples and loses none.
        const auto lag = totalIn - (long long) out.size();
        // After 400 calls the total output may trail the input by less than 10 ms, which is 441
        // samples at 44100 Hz. A loss that repeats from call to call would add up and pass that
        // limit.
        EXPECT_GE (lag, 0) << rate;
        EXPECT_LT (lag, (long long) (rate / 100.0)) << rate;
    }
}

TEST (r8wrapperOstrel, OneChannelGivesOneChannel)
{
    r8wrapperOstrel adapter;
    adapter.setContext (specOf (48000, 512, 1), specOf (internalRate, 512, 1));
    juce::AudioBuffer<float> buffer (1, 512);
    // A new AudioBuffer holds undefined samples, so it is cleared before use.
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);
    for (int call = 0; call < 4; ++call)
        EXPECT_EQ (adapter.resample (block).getNumChannels(), 1u);
}

TEST (r8wrapperOstrel, ResamplingAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is not available in this binary";

    // 32 kHz makes the first stage give more samples than it takes, and 48 kHz makes it give
    // fewer.
    for (double rate : { 32000.0, 44056.0, 48000.0 })
    {
        r8wrapperOstrel down, up;
        down.setContext (specOf (rate, 512, 2), specOf (internalRate, 512, 2));
        up.setContext (specOf (internalRate, down.getOutputCapacity(), 2), specOf (rate, 512, 2));
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::dsp::AudioBlock<float> block (buffer);

        // The counter starts only after the setup, because setContext and the buffer may allocate.
        // The 100 conversions in the loop may not.
        AllocationCounter counter;
        for (int call = 0; call < 50; ++call)
        {
            auto internal = down.resample (block);
            up.resample (internal);
        }
        EXPECT_EQ (counter.count(), 0) << rate;
    }
}

// Two channels converted together give, bit for bit, what each converted
// alone gives, at tabulated and interpolated ratios, in calls of any length,
// through silence, denormals and a NaN; a block of one channel feeds both.
TEST (r8wrapperOstrel, TwoChannelsConvertAsEachAloneDoes)
{
    constexpr int maxBlock = 512;
    const int blockSizes[] { 512, 1, 77, 300, 5, 511 };
    for (double rate : { 44056.0, 48000.0, 96000.0 })
    {
        const auto length = (int) rate;
        std::vector<float> left = sine (1000.0, rate, length), right = sine (15000.0, rate, length);
        // At 48 kHz, samples 12000 to 15999 of the left channel are zero, and 16000 to 23999 cycle
        // through 0, 1 and 2 times the smallest denormal.
        for (int i = length / 4; i < length / 2; ++i)
            left[(size_t) i] = i < length / 3 ? 0.0f : (float) (i % 3) * std::numeric_limits<float>::denorm_min();
        // Only the right channel gets the NaN, so one that leaks across shows up as a difference
        // on the left.
        right[(size_t) length / 2] = std::numeric_limits<float>::quiet_NaN();

        // Each trip keeps its own converters, since their state runs on from call to call. shared
        // is prepared for two channels but is given one.
        RoundTrip both (rate, maxBlock, 2), leftAlone (rate, maxBlock, 1), rightAlone (rate, maxBlock, 1), shared (rate, maxBlock, 2);
        std::vector<float> bothLeft, bothRight, leftOut, rightOut, sharedLeft, sharedRight;
        for (int start = 0, b = 0; start < length; ++b)
        {
            const auto n = juce::jmin (blockSizes[b % 6], length - start);
            float* channels[] { left.data() + start, right.data() + start };
            // mono uses only the first pointer, so both outputs of shared are expected to equal
            // the left channel converted alone.
            juce::dsp::AudioBlock<float> stereo (channels, 2, (size_t) n), mono (channels, 1, (size_t) n);
            // The tuples hold pointers, because the converters have to keep their state between
            // calls and the outputs have to grow in place.
            for (auto [trip, block, outLeft, outRight] : { std::tuple (&both, &stereo, &bothLeft, &bothRight), std::tuple (&shared, &mono, &sharedLeft, &sharedRight) })
            {
                auto internal = trip->down.resample (*block);
                auto back = trip->up.resample (internal);
                outLeft->insert (outLeft->end(), back.getChannelPointer (0), back.getChannelPointer (0) + back.getNumSamples());
                outRight->insert (outRight->end(), back.getChannelPointer (1), back.getChannelPointer (1) + back.getNumSamples());
            }
            leftAlone.process (left.data() + start, n, leftOut);
            rightAlone.process (right.data() + start, n, rightOut);
            start += n;
        }

        // Unequal lengths end the test here, because the comparison below reads leftOut.size()
        // samples from both vectors.
        ASSERT_EQ (bothLeft.size(), leftOut.size()) << rate;
        EXPECT_EQ (std::memcmp (bothLeft.data(), leftOut.data(), leftOut.size() * sizeof (float)), 0) << rate;
        EXPECT_EQ (std::memcmp (bothRight.data(), rightOut.data(), rightOut.size() * sizeof (float)), 0) << rate;
        EXPECT_EQ (std::memcmp (sharedLeft.data(), leftOut.data(), leftOut.size() * sizeof (float)), 0) << rate;
        EXPECT_EQ (std::memcmp (sharedRight.data(), leftOut.data(), leftOut.size() * sizeof (float)), 0) << rate;
    }
}
