/*
 * Drives the true-peak form of the limiter with signals that peak between the samples or lie far
 * above full scale, and measures the result with a separate reference. configureTruePeakLimiter
 * sets up a limiter, hostileSignals supplies samples by channel and index, and limitedTruePeak
 * runs one through the other in blocks and returns the measured peak. The tests hold that peak to
 * 0 dB, expect steady sines on the margin below it, and compare single-precision divisors with
 * exact ones. A fresh limiter per run keeps state from passing between signals.
 */
#include "dsp/LimitingOstrel.h"
#include "TruePeakReference.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// The true-peak limiter as the processor configures it in every mode.
void configureTruePeakLimiter (LimitingOstrel& limiter, double sampleRate, int channels, int blockSize)
{
    // One value serves look-ahead, attack and hold, so the three stay matched: the gain has the
    // same 1 ms to come down that a peak spends in the delay.
    const auto lookAheadMs = 1.0;
    limiter.lookAheadSamples = (int) (lookAheadMs / 1000.0 * sampleRate);
    // Stereo channels stay unlinked here; the gain computer's own stereoLink below is a separate
    // field.
    limiter.stereoLink = channels >= 2 ? 0.0f : 1.0f;
    auto& g = limiter.gainComputer;
    g.attackTime = lookAheadMs / 1000.0;
    g.holdTime = (float) (lookAheadMs / 1000.0);
    // With a knee of 0, a signal 12 dB over the threshold keeps only 0.012 dB of that, so this
    // acts as a ceiling.
    g.ratio = 1000.0;
    g.kneeDb = 0.0;
    g.stereoLink = 1.0;
    g.rangeDb = 1000.0;
    g.adaptiveAttack = false;
    g.holdEnabled = true;
    g.holdInstantAttack = true;
    g.altReleaseTime = 0.1;
    g.releaseTime = 0.00982;
    g.thresholdDb = 0.0;
    // Puts the settled output 0.1 dB under the threshold of 0 dB; the level test relies on this
    // margin.
    g.makeupDb = -0.1;
    g.linearEnvelopeMix = 0.42f;
    g.useAltRelease = false;

    juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
    limiter.setContext (spec, true);
    limiter.reset();
}

using Generator = std::function<float (int channel, int index, double sampleRate)>;

// generate is called for one channel and index at a time, so it must compute the sample from its
// arguments alone and keep no state between calls.
struct HostileSignal
{
    const char* name;
    Generator generate;
};

float sineAt (double cyclesPerSample, double phaseDegrees, double amplitude, int index)
{
    return (float) (amplitude * std::sin (2.0 * pi * cyclesPerSample * index + phaseDegrees * pi / 180.0));
}

// A period that is not a whole number, such as 48000 / 997 = 48.14, moves the edges against the
// sample grid from cycle to cycle.
float square (double periodSamples, int index)
{
    return std::fmod ((double) index, periodSamples) < periodSamples / 2.0 ? 1.0f : -1.0f;
}

float noise (int channel, int index)
{
    // A small hash keeps the noise reproducible and independent per channel.
    auto h = (juce::uint32) index * 2654435761u ^ (juce::uint32) (channel + 1) * 40503u;
    // Unsigned products wrap by definition, so the sequence is the same on each run.
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return (float) ((double) h / 4294967295.0 * 2.0 - 1.0);
}

float drumBurst (int channel, int index, double sampleRate)
{
    // A new hit comes every quarter second, 12000 samples at 48 kHz, so a loud onset follows a
    // quiet tail.
    const auto period = (int) (0.25 * sampleRate);
    const auto t = (double) (index % period) / sampleRate;
    const auto body = std::sin (2.0 * pi * (60.0 + 90.0 * std::exp (-t * 40.0)) * t) * std::exp (-t * 18.0);
    const auto snap = noise (channel, index) * std::exp (-t * 60.0);
    // Eightfold gain before the clip flattens the loud part of a hit at full scale, leaving
    // corners that overshoot between the samples.
    return juce::jlimit (-1.0f, 1.0f, (float) ((body + snap) * 8.0));
}

// At fs/4 and 45 degrees the samples are sqrt(2) x 0.7071 = 1, yet the wave between them peaks at
// 1.414. Phase steps of 90, 60 and 45 degrees make channel 1 the same sine one sample ahead.
// SteadySinesSettleOnTheMargin picks entries 0, 1 and 3 by index, so new entries belong at the
// end.
const HostileSignal hostileSignals[] = {
    { "sine fs/4 at 45 degrees", [] (int ch, int i, double) { return sineAt (0.25, 45.0 + 90.0 * ch, std::sqrt (2.0), i); } },
    { "sine fs/4 at 45 degrees, 12 dB hot", [] (int ch, int i, double) { return sineAt (0.25, 45.0 + 90.0 * ch, 4.0 * std::sqrt (2.0), i); } },
    { "sine fs/6", [] (int ch, int i, double) { return sineAt (1.0 / 6.0, 60.0 * ch, 1.0 / std::sin (pi / 3.0), i); } },
    { "sine fs/8", [] (int ch, int i, double) { return sineAt (0.125, 22.5 + 45.0 * ch, 1.0 / std::sin (3.0 * pi / 8.0), i); } },
    { "square fs/8", [] (int ch, int i, double) { return square (8.0, i + ch); } },
    { "square 997 Hz", [] (int ch, int i, double fs) { return square (fs / 997.0, i + 7 * ch); } },
    { "clipped drum bursts", [] (int ch, int i, double fs) { return drumBurst (ch, i, fs); } },
    { "noise 12 dB hot", [] (int ch, int i, double) { return 4.0f * noise (ch, i); } },
    { "clipped noise 12 dB hot", [] (int ch, int i, double) { return juce::jlimit (-1.0f, 1.0f, 4.0f * noise (ch, i)); } },
};

float limitedTruePeak (const HostileSignal& signal, double sampleRate, int channels)
{
    constexpr int blockSize = 512;
    LimitingOstrel limiter;
    configureTruePeakLimiter (limiter, sampleRate, channels, blockSize);

    const auto signalLength = (int) sampleRate;
    // The extra 0.1 s of silence pushes the delayed end of the signal out of the limiter, so that
    // the sudden stop is measured as well.
    const auto total = signalLength + (int) (0.1 * sampleRate);
    juce::AudioBuffer<float> buffer (channels, total);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < total; ++i)
            buffer.setSample (ch, i, i < signalLength ? signal.generate (ch, i, sampleRate) : 0.0f);

    for (int start = 0; start < total; start += blockSize)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto piece = block.getSubBlock ((size_t) start, (size_t) std::min (blockSize, total - start));
        limiter.process (piece);
    }
    return referenceTruePeak (buffer, sampleRate);
}
} // namespace

class LimitingOstrelTruePeak : public ::testing::TestWithParam<HostileSignal> {};

// Measured by an independent 16x reference at three rates, in stereo and mono.
TEST_P (LimitingOstrelTruePeak, OutputStaysUnderItsCeilingAsATruePeak)
{
    const auto& signal = GetParam();
    auto worstDb = -100.0f;
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto channels : { 2, 1 })
        {
            const auto peakDb = juce::Decibels::gainToDecibels (limitedTruePeak (signal, rate, channels), -100.0f);
            worstDb = std::max (worstDb, peakDb);
            EXPECT_LE (peakDb, 0.0f) << signal.name << " at " << rate << " Hz, " << channels << " channels";
        }
    std::cout << signal.name << ": worst " << worstDb << " dBTP\n";
}

INSTANTIATE_TEST_SUITE_P (HostileSignals, LimitingOstrelTruePeak, ::testing::ValuesIn (hostileSignals),
                          [] (const ::testing::TestParamInfo<HostileSignal>& info)
                          {
                              // GoogleTest names may hold only letters, digits and underscores:
                              // "square fs/8" becomes square_fs8. Names that differ only in
                              // dropped characters would collide.
                              auto name = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

// Holding the ceiling is no excuse for turning down: a steady sine whose true
// peak is above the ceiling comes out with its true peak on the -0.1 dB margin.
TEST (LimitingOstrelTruePeakLevel, SteadySinesSettleOnTheMargin)
{
    for (const auto index : { 0, 1, 3 })
        for (const auto channels : { 2, 1 })
        {
            const auto peakDb = juce::Decibels::gainToDecibels (limitedTruePeak (hostileSignals[index], 48000.0, channels));
            // Checked from both sides: a peak below -0.13 dB fails just as one above -0.07 dB
            // does. The measurement includes the onset of the sine.
            EXPECT_NEAR (peakDb, -0.1f, 0.03f) << hostileSignals[index].name << ", " << channels << " channels";
        }
}

// The true-peak form computes its divisors in single precision: only the
// decimation's largest-of, the link and the division follow, so the output
// moves by no more than the divisors' 3e-7 and the division's rounding.
TEST (LimitingOstrelTruePeakLevel, SinglePrecisionDivisorsMoveTheOutputOnlyWithinTheirBound)
{
    constexpr int blockSize = 512;
    const auto sampleRate = 48000.0;
    for (const auto& signal : hostileSignals)
        for (const auto channels : { 2, 1 })
        {
            LimitingOstrel single, exact;
            configureTruePeakLimiter (single, sampleRate, channels, blockSize);
            configureTruePeakLimiter (exact, sampleRate, channels, blockSize);
            // If this were off, both limiters would run alike and the comparison would show
            // nothing.
            ASSERT_TRUE (single.gainComputer.singlePrecisionDivisors);
            exact.gainComputer.singlePrecisionDivisors = false;

            const auto total = (int) (0.5 * sampleRate);
            juce::AudioBuffer<float> a (channels, total);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < total; ++i)
                    a.setSample (ch, i, signal.generate (ch, i, sampleRate));
            // Copied before any processing, as each limiter overwrites its buffer.
            juce::AudioBuffer<float> b (a);
            for (int start = 0; start < total; start += blockSize)
                for (auto [limiter, buffer] : { std::pair { &single, &a }, std::pair { &exact, &b } })
                {
                    juce::dsp::AudioBlock<float> block (*buffer);
                    auto piece = block.getSubBlock ((size_t) start, (size_t) std::min (blockSize, total - start));
                    limiter->process (piece);
                }
            // The bound is relative: 3e-7 for the divisors plus 1.2e-7, about one float step, for
            // the division. Where the exact output is 0, the other must be 0 too.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < total; ++i)
                    ASSERT_LE (std::abs (a.getSample (ch, i) - b.getSample (ch, i)), 4.2e-7f * std::abs (b.getSample (ch, i)))
                        << signal.name << ", " << channels << " channels, sample " << i;
        }
}
