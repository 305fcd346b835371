/*
 * Drives BalanceOstrel pass by pass and checks its audio, gains and published levels against known
 * limits or against a plain computation done beside it. Settings are written first, setContext
 * follows, and then the passes run in sample order, because envelopes, filters, the delay and the
 * measurement window carry over from one pass to the next. Within a pass the stages hand their
 * results on through the buffers behind getCorrectionValues: band signals become shares, shares
 * become corrections, and the equaliser applies these to the audio in place.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "AllocationCounter.h"
#include "dsp/BalanceOstrel.h"

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

namespace
{
// The values the processor writes before every pass.
void applyEveryBlockValues (BalanceOstrel& balance, float balanceSetting, double rate)
{
    balance.bandReferences = { 0.5f, 0.487f, 0.392f, 0.25f, 0.1212f, 0.121f };
    // The first two bands are off, which is why the tests below expect their equaliser gain to
    // stay at 1 and only bands 3 to 6 to move.
    balance.bandEnabled = { false, false, true, true, true, true };
    balance.attackSeconds = 0.021f;
    balance.releaseSeconds = 0.101f;
    balance.bandRangeDb = 3.45f;
    balance.eqDelaySeconds = 2.1033f / 1000.0f;
    balance.eqQ = 0.71f;
    balance.highShelfQ = 0.71f;
    balance.analysisQ = 0.71f;
    balance.averageChannels = false;
    balance.makeUpGainDb = 0.5f;
    // Balance 0 gives weight 0, which leaves the audio uncorrected, and balance 10 gives 0.6, the
    // factor in lowestGain and highestGain.
    balance.correctionWeight = balanceSetting * 0.06f;
    // The cast cuts off the fraction: 0.0021033 s is 92.76 samples at 44100 Hz and gives 92, and
    // 201.9 samples at 96000 Hz give 201.
    balance.eqDelaySamples = (int) (balance.eqDelaySeconds * rate);
    // Comes after analysisQ is written, so that the design uses the value set here.
    balance.designAnalysisFilters();
}

// The block is a view into buffer, so equalise overwrites the caller's samples. The length and the
// parameters are set before the stages, and the stages keep this order because each of the later
// ones needs what the one before it left behind.
void runPass (BalanceOstrel& balance, juce::AudioBuffer<float>& buffer, int start, int n)
{
    juce::dsp::AudioBlock<float> block = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) n);
    balance.numSamples = n;
    balance.setParams();
    balance.filterBands (block);
    balance.measureRMS();
    balance.calculateCV();
    balance.equalise (block);
}

// Evaluates the transfer function at z = e^(i omega), with the leading denominator coefficient
// taken as 1. At omega 0 both powers are 1 and the result is (b0 + b1 + b2) / (1 + a1 + a2).
std::complex<double> response (const BiquadCoefficients& c, double omega)
{
    const auto z1 = std::polar (1.0, -omega);
    const auto z2 = z1 * z1;
    return ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2) / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
}

// A band's gain G: the shelves reach it at DC and Nyquist, the peaks at
// their centre.
double bandGain (const BalanceOstrel& balance, int band, double rate)
{
    // Five entries are enough, because band 5 takes the Nyquist branch and never reads the table.
    // At 48 kHz band 1 is measured at 2 pi * 120 / 48000, about 0.0157 radians per sample.
    constexpr double centres[] { 0.0, 120.0, 480.0, 1920.0, 7680.0 };
    const auto omega = band == 5 ? juce::MathConstants<double>::pi : juce::MathConstants<double>::twoPi * centres[band] / rate;
    return std::abs (response (balance.getEqualiserCoefficients (band), omega));
}

// Both poles lie inside the unit circle exactly when these two conditions hold. With a2 = 0.95, a1
// = -1.9 passes since 1.9 < 1.95, while a1 = -1.96 fails. A NaN coefficient fails too, as
// comparisons with NaN are false.
bool isStable (const BiquadCoefficients& c)
{
    return std::abs (c.a2) < 1.0f && std::abs (c.a1) < 1.0f + c.a2;
}

// 1.48765 is the 3.45 dB of bandRangeDb as a linear factor. The weight 0.6 moves the gain that
// part of the way from 1 to the limit, giving about 0.803 here and 1.293 for the highest gain.
constexpr double lowestGain = 1.0 - 0.6 * (1.0 - 1.0 / 1.48765); // -1.90 dB at balance 10
constexpr double highestGain = 1.0 + 0.6 * 0.48765;             // +2.23 dB at balance 10
} // namespace

TEST (BalanceOstrel, BalanceZeroOnlyDelaysTheAudio)
{
    struct Case { int rate; int channels; int expectedDelay; bool withoutDelay = false; };
    // Without the delay the equaliser itself must be exact from the first sample.
    const Case cases[] { { 44100, 2, 92 }, { 48000, 2, 100 }, { 96000, 2, 201 }, { 48000, 1, 100 }, { 48000, 2, 0, true } };
    const int blockSizes[] { 512, 20, 100, 1, 511, 64, 33 };

    for (const auto& c : cases)
    {
        BalanceOstrel balance;
        // applyEveryBlockValues computes the delay anew whenever it runs, so the override to 0 has
        // to follow it each time, before setContext as well as before the passes.
        const auto configure = [&]
        {
            applyEveryBlockValues (balance, 0.0f, c.rate);
            if (c.withoutDelay)
                balance.eqDelaySamples = 0;
        };
        configure();
        ASSERT_EQ (balance.eqDelaySamples, c.expectedDelay);
        balance.setContext (c.rate, c.channels, 512);

        const auto input = noise (c.channels, c.rate, 11);
        auto output = input;
        int start = 0;
        for (int b = 0; start < output.getNumSamples(); ++b)
        {
            configure();
            const auto n = juce::jmin (blockSizes[b % 7], output.getNumSamples() - start);
            runPass (balance, output, start, n);
            start += n;
        }

        // The comparison is exact, not within a tolerance. At 44100 Hz outputs 0 to 91 must be
        // zero and output 92 must be input sample 0, across passes both shorter and longer than
        // the delay.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), i < c.expectedDelay ? 0.0f : input.getSample (ch, i - c.expectedDelay))
                    << c.rate << " Hz, channel " << ch << ", sample " << i;
    }
}

TEST (BalanceOstrel, BalanceTenOnSteadyMaterialKeepsEveryBandInsideItsLimits)
{
    constexpr int rate = 48000;
    BalanceOstrel balance;
    applyEveryBlockValues (balance, 10.0f, rate);
    balance.setContext (rate, 2, 512);
    auto buffer = noise (2, 3 * rate, 5);

    // Keeps the range checks from passing on a stage that does nothing: a gain stuck at 1 lies
    // inside the limits but leaves this at 0.
    double largestMove = 0.0;
    for (int start = 0; start + 512 <= buffer.getNumSamples(); start += 512)
    {
        applyEveryBlockValues (balance, 10.0f, rate);
        runPass (balance, buffer, start, 512);
        for (int band = 0; band < 2; ++band)
            ASSERT_NEAR (bandGain (balance, band, rate), 1.0, 1.0e-5) << "band " << band + 1;
        for (int band = 2; band < 6; ++band)
        {
            const auto gain = bandGain (balance, band, rate);
            ASSERT_GE (gain, lowestGain - 1.0e-3) << "band " << band + 1;
            ASSERT_LE (gain, highestGain + 1.0e-3) << "band " << band + 1;
            largestMove = std::max (largestMove, std::abs (gain - 1.0));
        }
    }
    // White noise is far brighter than the reference: the stage does move.
    EXPECT_GT (largestMove, 0.1);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), 1.0f);
}

namespace
{
// Runs 512-sample passes of buffer (or of silence) until a window is
// published or maxSeconds have passed; gives the seconds it took.
double runUntilPublished (BalanceOstrel& balance, int rate, const juce::AudioBuffer<float>& source, double maxSeconds)
{
    // Passes write into their buffer, so they work on a copy. It is restored from source at each
    // wrap, otherwise audio that has already been equalised would be measured again.
    auto buffer = source;
    // Marks any earlier result as taken. A pass that publishes clears the flag, and the loop looks
    // for that.
    balance.measurementConsumed = true;
    const auto limit = (int) (maxSeconds * rate);
    for (int processed = 0, start = 0; processed + 512 <= limit; processed += 512, start += 512)
    {
        // Only whole passes are read: a source of 48000 samples gives 93 of them, and the last 384
        // samples are skipped.
        if (start + 512 > buffer.getNumSamples())
        {
            buffer = source;
            start = 0;
        }
        // Leaves measuringEnabled and measurementWindowSeconds alone, so what the caller chose for
        // them holds through the whole run.
        applyEveryBlockValues (balance, 10.0f, rate);
        runPass (balance, buffer, start, 512);
        if (! balance.measurementConsumed)
            return (double) (processed + 512) / rate;
    }
    // A negative time means that nothing was published, so callers test for less than 0 when they
    // expect an open window.
    return -1.0;
}
} // namespace

TEST (BalanceOstrel, SilencePublishesAFiniteFloorAndBoostsTheEnabledBands)
{
    constexpr int rate = 48000;
    BalanceOstrel balance;
    applyEveryBlockValues (balance, 10.0f, rate);
    balance.setContext (rate, 2, 512);
    balance.measuringEnabled = true;
    balance.measurementWindowSeconds = 1.0f;
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();

    ASSERT_GT (runUntilPublished (balance, rate, silence, 2.0), 0.0);
    // Silence leaves envelopes of zero, and 0 / 0 has no finite share. The floor must stand in for
    // it, or NaN would reach the published levels.
    for (auto level : balance.bandLevels)
    {
        EXPECT_TRUE (std::isfinite (level));
        EXPECT_NEAR (level, BalanceOstrel::shareFloor, 1.0e-8);
    }
    // The reference is divided by the floor share, so the factor is 1e6: band 3 gives 0.392 * 1e6
    // = 392000. Index 511 is the last sample of a pass.
    for (int band = 0; band < 6; ++band)
        EXPECT_FLOAT_EQ (balance.getCorrectionValues (band)[511], balance.bandReferences[(size_t) band] * 1.0e6f);
    for (int band = 0; band < 2; ++band)
        EXPECT_NEAR (bandGain (balance, band, rate), 1.0, 1.0e-5);
    // Corrections this large are held at the range limit, so the enabled bands settle at 1 + 0.6 *
    // 0.48765, about 1.293.
    for (int band = 2; band < 6; ++band)
        EXPECT_NEAR (bandGain (balance, band, rate), highestGain, 1.0e-3) << "band " << band + 1;
}

TEST (BalanceOstrel, MeasurementWindows)
{
    constexpr int rate = 48000;
    BalanceOstrel balance;
    applyEveryBlockValues (balance, 10.0f, rate);
    balance.setContext (rate, 2, 512);
    // No window length has been set yet, so this is the default: 3 s at 48 kHz.
    EXPECT_EQ (balance.getWindowLength(), 144000);

    const auto program = noise (2, rate, 21);
    balance.measuringEnabled = true;
    // Time advances in whole passes. 144000 samples are 281.25 passes, so the 282nd completes the
    // window at 3.008 s, within the tolerance of one pass.
    EXPECT_NEAR (runUntilPublished (balance, rate, program, 4.0), 3.0, 512.0 / rate);
    for (auto level : balance.bandLevels)
        EXPECT_GT (level, 0.0f);

    // Shortened while more than the new length has run: ends at the next pass.
    EXPECT_LT (runUntilPublished (balance, rate, program, 1.5), 0.0);
    // The run above made 140 passes, or 71680 samples, without filling the 3 s window. The new
    // length is 48000 samples, already exceeded, so a single pass has to publish.
    balance.measurementWindowSeconds = 1.0f;
    EXPECT_NEAR (runUntilPublished (balance, rate, program, 1.0), 512.0 / rate, 1.0e-9);

    // Switched off for a while: the window continues from its count.
    EXPECT_LT (runUntilPublished (balance, rate, program, 0.5), 0.0);
    balance.measuringEnabled = false;
    EXPECT_LT (runUntilPublished (balance, rate, program, 2.0), 0.0);
    balance.measuringEnabled = true;
    // The first half second ran 46 passes, or 23552 samples. The missing 24448 need 48 more, which
    // is 0.512 s. Had the count started again while measuring was off, 48000 samples would not fit
    // into the 93 passes allowed here and the result would be -1.
    EXPECT_NEAR (runUntilPublished (balance, rate, program, 1.0), 0.5, 1024.0 / rate);
}

TEST (BalanceOstrel, AtExactly96kHzTheTwoHighBandsArePublishedScaled)
{
    std::array<float, 6> levels[2];
    // One hertz apart, the two rates give nearly the same filters and envelopes, so on equal noise
    // the ratio of their levels shows just the scaling that applies at 96000.
    const int rates[] { 96000, 96001 };
    for (int r = 0; r < 2; ++r)
    {
        BalanceOstrel balance;
        applyEveryBlockValues (balance, 10.0f, rates[r]);
        balance.setContext (rates[r], 2, 512);
        balance.measuringEnabled = true;
        balance.measurementWindowSeconds = 1.0f;
        ASSERT_GT (runUntilPublished (balance, rates[r], noise (2, 96000, 4), 2.0), 0.0);
        levels[r] = balance.bandLevels;
    }
    const float expectedRatios[] { 1.0f, 1.0f, 1.0f, 1.0f, 0.97f, 0.8f };
    for (int band = 0; band < 6; ++band)
        EXPECT_NEAR (levels[0][(size_t) band] / levels[1][(size_t) band], expectedRatios[band], 0.01f) << "band " << band + 1;
}

TEST (BalanceOstrel, EveryFilterStaysStableAtEveryRate)
{
    // The list reaches rates at which the 7680 Hz centre lies above half the rate (4000 at 8000
    // Hz, 5512.5 at 11025 Hz) or just below it (8000 at 16000 Hz), where a filter design is most
    // easily upset.
    for (int rate : { 8000, 11025, 16000, 22050, 30000, 30720, 32000, 42000, 44100, 48000, 96000, 192000 })
    {
        BalanceOstrel balance;
        applyEveryBlockValues (balance, 10.0f, rate);
        balance.setContext (rate, 2, 512);
        auto buffer = noise (2, rate / 2, 8);
        for (int start = 0; start + 512 <= buffer.getNumSamples(); start += 512)
        {
            applyEveryBlockValues (balance, 10.0f, rate);
            runPass (balance, buffer, start, 512);
        }

        // Read after half a second of noise, so the equaliser coefficients are those that the
        // measured corrections led to, not the initial ones.
        EXPECT_TRUE (isStable (balance.getPreFilterCoefficients())) << rate;
        for (int band = 0; band < 6; ++band)
        {
            EXPECT_TRUE (isStable (balance.getBandFilterCoefficients (band))) << rate << " Hz, band " << band + 1;
            EXPECT_TRUE (isStable (balance.getEqualiserCoefficients (band))) << rate << " Hz, band " << band + 1;
            EXPECT_TRUE (std::isfinite (balance.getCorrectionValues (band)[511])) << rate;
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), 1.0f) << rate;
    }
}

TEST (BalanceOstrel, PassesAllocateNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is not available in this binary";

    for (int rate : { 32000, 44100, 48000 })
    {
        BalanceOstrel balance;
        applyEveryBlockValues (balance, 10.0f, rate);
        balance.setContext (rate, 2, 512);
        balance.measuringEnabled = true;
        // At 32 kHz this is 3200 samples, while the 31 passes below run 15872, so the work of
        // publishing falls inside the counted stretch.
        balance.measurementWindowSeconds = 0.1f;
        auto buffer = noise (2, rate / 2, 2);

        // Created after setContext and the noise buffer, so that only allocations made while
        // passes run are counted. Writing the settings and designing the analysis filters belong
        // to that stretch.
        AllocationCounter counter;
        for (int start = 0; start + 512 <= buffer.getNumSamples(); start += 512)
        {
            applyEveryBlockValues (balance, 10.0f, rate);
            runPass (balance, buffer, start, 512);
        }
        EXPECT_EQ (counter.count(), 0) << rate;
        EXPECT_FALSE (balance.measurementConsumed);
    }
}

// With no correction and no measurement a pass only delays the block, so the
// processor may delay it instead: the same samples, within float rounding.
TEST (BalanceOstrelZeroWeight, DelayOnlyGivesWhatAFullPassGives)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    BalanceOstrel full, delayed;
    for (auto* balance : { &full, &delayed })
    {
        applyEveryBlockValues (*balance, 0.0f, rate);
        balance->setContext ((int) rate, 2, block);
    }
    ASSERT_TRUE (delayed.passChangesNothing());

    juce::Random random (11);
    for (int b = 0; b < 40; ++b)
    {
        juce::AudioBuffer<float> a (2, block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                a.setSample (c, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f));
        // Copied before runPass overwrites a, so that both objects receive the same input.
        juce::AudioBuffer<float> d (a);
        runPass (full, a, 0, block);
        juce::dsp::AudioBlock<float> view (d);
        delayed.delayOnly (view);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_NEAR (d.getSample (c, i), a.getSample (c, i), 1.0e-6f) << "block " << b << ", sample " << i;
    }

    // Measuring alone, with the weight still 0, must rule out the shortcut, because the window
    // needs the analysis to run. Below, a weight alone must rule it out too.
    delayed.measuringEnabled = true;
    EXPECT_FALSE (delayed.passChangesNothing());
    delayed.measuringEnabled = false;
    delayed.correctionWeight = 0.06f;
    EXPECT_FALSE (delayed.passChangesNothing());
}

// The envelopes, shares and corrections of every band, bands and samples in
// vector lanes, equal the sample-by-sample computation bit for bit on any
// signal, averaged or not, in passes of any length.
TEST (BalanceOstrel, BandSharesEqualTheSampleBySampleEnvelopes)
{
    constexpr int rate = 48000;
    constexpr int maxBlock = 256;
    // The lengths mix whole vector lanes with remainders and single samples. Passes start at 0,
    // 256, 323, 324, 327, 457, 713 and 718, so the NaN burst at sample 600 falls in the sixth pass
    // and two more follow it.
    constexpr int blockSizes[] { 256, 67, 1, 3, 130, 256, 5, 200 };
    constexpr int numBands = BalanceOstrel::numBands;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    const auto randomNoise = noise (2, 2048, 17, 0.9f);
    struct Signal { const char* name; std::function<float (int channel, int index)> sample; };
    const Signal signals[] {
        { "noise", [&] (int c, int i) { return randomNoise.getSample (c, i % 2048); } },
        { "sines", [] (int c, int i) { return 0.5f * std::sin (0.013f * (float) i * (float) (1 + 3 * c)) + 0.3f * std::sin (1.1f * (float) i); } },
        { "impulses", [] (int c, int i) { return i % (300 + 40 * c) == 1 ? 1.0f : 0.0f; } },
        { "silence", [] (int, int) { return 0.0f; } },
        { "denormals", [tiny] (int c, int i) { return (float) ((i + c) % 5) * tiny; } },
        { "NaN burst", [nan] (int c, int i) { return i >= 600 && i < 603 + c ? nan : 0.2f * std::sin (0.05f * (float) i); } },
        { "one side silent", [&] (int c, int i) { return c == 0 ? randomNoise.getSample (0, i % 2048) : 0.0f; } },
    };

    for (const auto& signal : signals)
        for (const bool average : { false, true })
        {
            SCOPED_TRACE (testing::Message() << signal.name << (average ? ", averaged" : ", larger side"));
            BalanceOstrel balance;
            applyEveryBlockValues (balance, 10.0f, rate);
            // Set after applyEveryBlockValues, which writes false. The settings are not written
            // again in the pass loop, so the choice lasts.
            balance.averageChannels = average;
            balance.setContext (rate, 2, maxBlock);
            // Lives outside the pass loop, so the expected envelopes carry over from pass to pass.
            std::array<float, numBands> envelopes {};
            // Computed in double and rounded once to float, as the exact comparison needs the same
            // bits. An attack of 0.021 s is 1008 samples, giving exp(-1 / 1008), about 0.99901.
            const auto attack = (float) std::exp (-1.0 / ((double) balance.attackSeconds * rate));
            const auto release = (float) std::exp (-1.0 / ((double) balance.releaseSeconds * rate));

            for (int pass = 0, start = 0; pass < 8; start += blockSizes[pass++])
            {
                const auto block = blockSizes[pass];
                juce::AudioBuffer<float> buffer (2, block);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, signal.sample (c, start + i));
                juce::dsp::AudioBlock<float> view (buffer);
                balance.numSamples = block;
                balance.setParams();
                balance.filterBands (view);
                // After filterBands these buffers hold the band signals, first side then second.
                // They have to be copied now, because measureRMS puts the shares in their place.
                juce::AudioBuffer<float> bands (2 * numBands, block);
                for (int k = 0; k < 2 * numBands; ++k)
                    bands.copyFrom (k, 0, balance.getCorrectionValues (k), block);
                balance.measureRMS();

                for (int i = 0; i < block; ++i)
                {
                    for (int k = 0; k < numBands; ++k)
                    {
                        const auto l = bands.getSample (k, i);
                        const auto r = bands.getSample (numBands + k, i);
                        const auto x = average ? std::abs ((l + r) * 0.5f) : juce::jmax (std::abs (l), std::abs (r));
                        // A rising level uses the attack, a falling or equal one the release. NaN
                        // compares false and takes the release; once inside an envelope it stays,
                        // since the old value is a term of the new one.
                        const auto c = x > envelopes[(size_t) k] ? attack : release;
                        envelopes[(size_t) k] = envelopes[(size_t) k] * c + x * (1.0f - c);
                    }
                    // The outermost bands are left out of the divisor, so shares 1 to 4 add up to
                    // about 1 while bands 0 and 5 may exceed it. The order of the additions
                    // affects the last bits.
                    const auto middle = envelopes[1] + envelopes[2] + envelopes[3] + envelopes[4];
                    for (int k = 0; k < numBands; ++k)
                    {
                        const auto share = envelopes[(size_t) k] / middle;
                        const auto expected = std::isfinite (share) ? share : BalanceOstrel::shareFloor;
                        ASSERT_EQ (balance.getCorrectionValues (k)[i], expected) << "pass " << pass << ", band " << k << ", sample " << i;
                    }
                }
                // Saved for the same reason as the band signals: calculateCV replaces the shares
                // with corrections.
                juce::AudioBuffer<float> shares (numBands, block);
                for (int k = 0; k < numBands; ++k)
                    shares.copyFrom (k, 0, balance.getCorrectionValues (k), block);
                balance.calculateCV();
                for (int k = 0; k < numBands; ++k)
                    for (int i = 0; i < block; ++i)
                    {
                        const auto v = shares.getSample (k, i);
                        // Raising small shares to the floor keeps the division finite when a band
                        // is silent, and a share that is not finite counts as the floor.
                        const auto share = std::isfinite (v) ? juce::jmax (v, BalanceOstrel::shareFloor) : BalanceOstrel::shareFloor;
                        const auto correction = balance.bandReferences[(size_t) k] / share;
                        ASSERT_EQ (balance.getCorrectionValues (k)[i], std::isfinite (correction) ? correction : BalanceOstrel::shareFloor)
                            << "pass " << pass << ", band " << k << ", sample " << i;
                    }
                balance.equalise (view);
            }
        }
}

// Both sides run through the equaliser side by side: a stereo pass of one
// signal on both sides gives, on each side, what a one-channel pass gives, in
// passes of any length, through silence and denormals.
TEST (BalanceOstrel, EachSideOfTheEqualiserFiltersAsOneChannelDoes)
{
    constexpr int rate = 48000;
    const int blockSizes[] { 512, 1, 37, 300, 4, 511 };
    const auto tiny = std::numeric_limits<float>::denorm_min();
    auto signal = noise (1, rate, 5, 0.7f);
    // Samples 12000 to 15999 are zero and 16000 to 23999 cycle through 0, 1 and 2 times the
    // smallest denormal; noise then returns, so the filters must also recover alike.
    for (int i = rate / 4; i < rate / 2; ++i)
        signal.setSample (0, i, i < rate / 3 ? 0.0f : (float) (i % 3) * tiny);

    BalanceOstrel stereo, mono;
    applyEveryBlockValues (stereo, 10.0f, rate);
    applyEveryBlockValues (mono, 10.0f, rate);
    stereo.setContext (rate, 2, 512);
    mono.setContext (rate, 1, 512);

    juce::AudioBuffer<float> both (2, rate);
    // Both copies are made before the passes, because the one-channel run overwrites signal with
    // its output.
    both.copyFrom (0, 0, signal, 0, 0, rate);
    both.copyFrom (1, 0, signal, 0, 0, rate);
    for (int start = 0, b = 0; start < rate; ++b)
    {
        const auto n = juce::jmin (blockSizes[b % 6], rate - start);
        applyEveryBlockValues (stereo, 10.0f, rate);
        applyEveryBlockValues (mono, 10.0f, rate);
        // With averaging off the analysis takes the larger side. Equal sides give the level of the
        // single channel, so both objects reach the same corrections and a difference can be laid
        // to the filtering.
        runPass (stereo, both, start, n);
        runPass (mono, signal, start, n);
        start += n;
    }

    for (int i = 0; i < rate; ++i)
    {
        ASSERT_EQ (both.getSample (0, i), signal.getSample (0, i)) << "sample " << i;
        ASSERT_EQ (both.getSample (1, i), signal.getSample (0, i)) << "sample " << i;
    }
    // Two silent outputs would also be equal, so the first quarter, which is noise, must come
    // through with a real level.
    EXPECT_GT (signal.getMagnitude (0, 0, rate / 4), 0.1f);
}
