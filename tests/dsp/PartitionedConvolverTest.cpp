/*
 * Checks a block-wise convolver against a plain convolution sum computed in double. The tests
 * combine several tap sets with several signals, run them through the convolver in place and
 * measure the largest deviation relative to the largest output possible. Further tests cover calls
 * of varying size, exact silence, reset and heap use. In all of them prepare comes first and fixes
 * the largest call that process will get.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "AllocationCounter.h"
#include "dsp/PartitionedConvolver.h"
#include "dsp/WeightImpulseResponses.h"

namespace
{
// Float transforms against the exact sum in double.
constexpr double relativeBound = 1.0e-6;
// Longer than the longest response (2048 taps) and no multiple of 7, 512 or 4096, so runs with
// those sizes end in a shorter call: 12000 - 23 * 512 = 224.
constexpr int signalLength = 12000;

std::vector<float> weightResponse (double sampleRate)
{
    for (const auto& response : weightImpulseResponses())
        if (response.sampleRate == sampleRate)
            return { response.taps, response.taps + response.length };
    return {};
}

std::vector<float> randomResponse (int length, juce::int64 seed)
{
    const auto taps = noise (1, length, seed, 0.5f);
    return { taps.getReadPointer (0), taps.getReadPointer (0) + length };
}

std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer)
{
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

std::vector<float> impulses()
{
    std::vector<float> x ((size_t) signalLength, 0.0f);
    // Both sides of the 512 and 4096 boundaries, plus the first and last sample. Even positions
    // get 1, odd ones -0.75, so neighbours can be told apart in the output.
    for (const auto at : { 0, 1, 511, 512, 4095, 4096, 7777, signalLength - 1 })
        x[(size_t) at] = at % 2 == 0 ? 1.0f : -0.75f;
    return x;
}

std::vector<float> sines()
{
    std::vector<float> x ((size_t) signalLength);
    // A slow sine with a period of about 480 samples and a fast one of about 3.3, together below a
    // peak of 0.9.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.5 * std::sin (0.0131 * (double) i) + 0.4 * std::sin (1.9 * (double) i));
    return x;
}

// The output is as long as the input, so the tail after the last sample is dropped. The k <= n
// limit treats input before the start as zero, which is the state a freshly prepared convolver
// must match, without added delay.
std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) h[k] * (double) x[n - k];
    return y;
}

// Calls of callSize samples, the last one shorter; second channel optional.
void convolveInCalls (PartitionedConvolver& convolver, std::vector<float>& first, std::vector<float>* second, int callSize)
{
    // Works in place and takes its length from the first vector, so the second needs at least as
    // many samples.
    for (int start = 0; start < (int) first.size(); start += callSize)
        convolver.process (first.data() + start, second != nullptr ? second->data() + start : nullptr,
                           std::min (callSize, (int) first.size() - start));
}

// The worst difference from the exact output, relative to the largest output
// the input's peak can give through these taps.
double worstRelativeError (const std::vector<float>& y, const std::vector<double>& reference, const std::vector<float>& input,
                           const std::vector<float>& taps)
{
    double worst = 0.0, inputPeak = 0.0, tapsSum = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        worst = std::max (worst, std::abs ((double) y[i] - reference[i]));
        inputPeak = std::max (inputPeak, (double) std::abs (input[i]));
    }
    for (const auto tap : taps)
        tapsSum += std::abs (tap);
    // No output can exceed input peak times the sum of the absolute taps, so this scale stays
    // meaningful where the output itself passes near zero. With one tap of 0.5 and a peak of 1,
    // the bound of 1.0e-6 allows an error of 5.0e-7. All-zero input would give 0 / 0, so silence
    // has a test of its own.
    return worst / (inputPeak * tapsSum);
}

struct Response
{
    const char* name;
    std::vector<float> taps;
};

// From a single tap to 2048, so that the response is shorter than a call in some runs and spans
// many calls in others.
std::vector<Response> responses()
{
    return { { "weight 48 kHz (473 taps)", weightResponse (48000.0) },
             { "weight 96 kHz (515 taps)", weightResponse (96000.0) },
             { "weight 192 kHz (1029 taps)", weightResponse (192000.0) },
             { "random, 2048 taps", randomResponse (2048, 3) },
             { "one tap", { 0.5f } } };
}

struct Signal
{
    const char* name;
    std::vector<float> samples;
};

std::vector<Signal> signals()
{
    return { { "noise", samplesOf (noise (1, signalLength, 7, 1.0f)) },
             { "impulses", impulses() },
             { "sines", sines() } };
}
} // namespace

// Two channels at once: the signal in the first, a different one in the second.
TEST (PartitionedConvolver, MatchesTheDirectConvolutionForEveryResponseSignalAndCallSize)
{
    const auto other = samplesOf (noise (1, signalLength, 8, 0.8f));
    for (const auto& response : responses())
    {
        // Computed outside the inner loops, as the direct sum is the slow part: 2048 taps over
        // 12000 samples take more than 20 million multiplications.
        const auto otherReference = directConvolution (other, response.taps);
        for (const auto& signal : signals())
        {
            const auto reference = directConvolution (signal.samples, response.taps);
            for (const int callSize : { 1, 7, 512, 4096 })
            {
                SCOPED_TRACE (std::string (response.name) + ", " + signal.name + ", calls of " + std::to_string (callSize));
                PartitionedConvolver convolver;
                convolver.prepare (response.taps.data(), (int) response.taps.size(), callSize);
                // Copies, because process overwrites its input and the error needs the original.
                auto first = signal.samples, second = other;
                convolveInCalls (convolver, first, &second, callSize);
                EXPECT_LE (worstRelativeError (first, reference, signal.samples, response.taps), relativeBound);
                EXPECT_LE (worstRelativeError (second, otherReference, other, response.taps), relativeBound);
            }
        }
    }
}

// One channel, in calls of changing size.
TEST (PartitionedConvolver, CallsOfChangingSizeUpToThePreparedOneMatchTheDirectConvolution)
{
    const auto x = samplesOf (noise (1, signalLength, 9, 1.0f));
    juce::Random random (4);
    for (const auto& response : responses())
    {
        SCOPED_TRACE (response.name);
        PartitionedConvolver convolver;
        convolver.prepare (response.taps.data(), (int) response.taps.size(), 480);
        auto y = x;
        for (int start = 0; start < signalLength;)
        {
            // Between 1 and 480 samples, so the prepared maximum can occur but not be exceeded;
            // the minimum trims the final call.
            const auto n = std::min (1 + random.nextInt (480), signalLength - start);
            convolver.process (y.data() + start, nullptr, n);
            start += n;
        }
        EXPECT_LE (worstRelativeError (y, directConvolution (x, response.taps), x, response.taps), relativeBound);
    }
}

TEST (PartitionedConvolver, SilenceStaysExactlySilent)
{
    for (const auto& response : responses())
        for (const int callSize : { 1, 512 })
        {
            PartitionedConvolver convolver;
            convolver.prepare (response.taps.data(), (int) response.taps.size(), callSize);
            std::vector<float> first ((size_t) signalLength, 0.0f), second = first;
            convolveInCalls (convolver, first, &second, callSize);
            // Compared with zero exactly: even rounding residue from the transforms would fail.
            const auto silent = [] (const std::vector<float>& y) { return std::all_of (y.begin(), y.end(), [] (float v) { return v == 0.0f; }); };
            EXPECT_TRUE (silent (first) && silent (second)) << response.name << ", " << callSize;
        }
}

TEST (PartitionedConvolver, ResetForgetsThePastInput)
{
    const auto h = weightResponse (192000.0);
    PartitionedConvolver convolver;
    convolver.prepare (h.data(), (int) h.size(), 512);
    auto first = samplesOf (noise (1, 1000, 2, 1.0f)), second = first;
    // 1000 samples in calls of 300 end with one of 100, so the reset comes after an incomplete
    // stretch. With 1029 taps, nearly all of this noise would still sound in the next output if
    // any were kept.
    convolveInCalls (convolver, first, &second, 300);
    convolver.reset();

    std::vector<float> impulse (2048, 0.0f);
    impulse[0] = 1.0f;
    first = second = impulse;
    convolveInCalls (convolver, first, &second, 512);
    for (size_t i = 0; i < impulse.size(); ++i)
    {
        // An impulse returns the taps themselves. After the 1029th sample the output has to be
        // zero up to the end of the 2048.
        const auto expected = i < h.size() ? h[i] : 0.0f;
        ASSERT_NEAR (first[i], expected, 1.0e-7f) << i;
        ASSERT_NEAR (second[i], expected, 1.0e-7f) << i;
    }
}

TEST (PartitionedConvolver, ProcessingDoesNotAllocate)
{
    const auto h = weightResponse (192000.0);
    PartitionedConvolver convolver;
    convolver.prepare (h.data(), (int) h.size(), 512);
    auto first = samplesOf (noise (1, 512, 5, 1.0f)), second = first;
    // Created after the buffers and prepare, so their allocations aren't counted.
    AllocationCounter counter;
    // Sizes below the prepared 512 come between full ones, with two channels and one in turn, to
    // reach the paths for partial calls. The buffer is filtered over and over; its content doesn't
    // matter here.
    for (const int n : { 512, 1, 7, 512, 300, 512 })
    {
        convolver.process (first.data(), second.data(), n);
        convolver.process (first.data(), nullptr, n);
    }
    EXPECT_EQ (counter.count(), 0);
}
