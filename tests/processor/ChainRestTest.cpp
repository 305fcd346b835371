/*
 * Renders the same signal twice through a freshly built processor, once with the chain allowed to
 * rest in silence and once with it made to run throughout, and demands identical bits from both. A
 * table of settings drives the comparison; the signal is regenerated from a fixed seed for every
 * render, so the skip flag is the sole difference between the two runs. Output, readouts and rest
 * flags are collected block by block, while ring positions and limiter state are taken after the
 * last silent block, just before sound returns. A second test counts heap allocations during
 * processing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>

#include "ProcessorDriver.h"
#include "dsp/AllocationCounter.h"

// The chain skipped at rest against the same chain run on every block: output, latency,
// readouts and state bit for bit, through sound, a long silence and sound again.
namespace
{
struct StoppedTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (false);
        return info;
    }
};

struct Case
{
    const char* name;
    // Runs before the explicit prepare(), so the render starts with the chain already set up for
    // these settings.
    std::function<void (ProcessorDriver&)> configure;
    bool stopped;
    // Whether the chain is expected to rest in the long silence.
    bool rests;
    int channels = 2;
};

constexpr int block = 1024;
constexpr double rate = 48000.0;
// Where the readout's drive has decayed to rest after the sound (97 s and more) in every case.
constexpr int hostileBlock = (int) ((1.5 + 104.0) * rate) / block;
// 5160000 / 1024 rounds down to block 5039, 94 blocks after the hostile one (4945) and well before
// the resume at block 5226, which leaves time to fall back to rest after the change.
constexpr int changeBlock = (int) ((1.5 + 106.0) * rate) / block;
// Dividing and multiplying by the block size rounds down to a block boundary: 5352000 becomes 5226
// * 1024 = 5351424. render() relies on this, because it takes its snapshot when a block ends
// exactly here.
constexpr int resumeSample = (int) ((1.5 + 110.0) * rate) / block * block;

// Silence from the start, sound, then silence long enough for the drive readout's decay to
// end, with NaN, denormals and -0 (sanitised to +0) in it, and sound again from a block's first sample.
juce::AudioBuffer<float> signal (int channels)
{
    // The silence takes whatever is left between the noise and resumeSample: 5351424 - 48000 -
    // 24000 = 5279424 samples, so the tail starts exactly at resumeSample.
    const int lead = (int) rate, noise = (int) rate / 2, silence = resumeSample - lead - noise, tail = (int) rate;
    juce::AudioBuffer<float> audio (channels, lead + noise + silence + tail);
    audio.clear();
    juce::Random random (47);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < noise; ++i)
            audio.setSample (c, lead + i, (random.nextFloat() * 2.0f - 1.0f) * 0.95f);
    // All three samples fall within the first twelve of one block, so a single block shows whether
    // such input wakes the chain.
    const int hostile = hostileBlock * block;
    for (int c = 0; c < channels; ++c)
    {
        audio.setSample (c, hostile + 3, std::numeric_limits<float>::quiet_NaN());
        audio.setSample (c, hostile + 9, std::numeric_limits<float>::denorm_min());
        audio.setSample (c, hostile + 11, -0.0f);
    }
    const int resume = lead + noise + silence;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < tail; ++i)
            audio.setSample (c, resume + i, 0.5f * (float) std::sin (0.03 * i + c));
    return audio;
}

struct Readouts
{
    float values[14];
    // Comparing bytes instead of floats tells +0 from -0 and lets a NaN equal the same NaN; an
    // array of floats has no padding that could disturb it.
    bool operator== (const Readouts& other) const { return std::memcmp (values, other.values, sizeof values) == 0; }
};

Readouts readouts (VorlaneAudioProcessor& p)
{
    // Fourteen entries to match the array: a longer list would not compile, a shorter one would
    // leave zeros that compare equal unnoticed.
    return { { p.levelMeterPeakDb[0], p.levelMeterPeakDb[1], p.levelMeterPeakDb[2], p.levelMeterPeakDb[3],
               p.gainReductionPeakDb[0], p.gainReductionPeakDb[1], p.maxGainReductionDb, p.truePeakMaxDb, p.truePeakMaxLinear,
               p.driveLevel, p.driveMeterState[0], p.driveMeterState[1], (float) p.getLatencySamples(), p.mainLimiter.drive } };
}

// What the chain carries into the sound after the silence, rings' positions and counters included.
std::vector<double> carried (VorlaneAudioProcessor& p)
{
    const auto counters = p.mainLimiter.holdCounters();
    std::vector<double> values { counters.gain.hold, counters.gain.autoReleaseHold, counters.first.hold, counters.first.autoReleaseHold };
    auto& l = p.mainLimiter;
    for (const auto* ring : { &l.lookAheadDelay, &l.clipDetectorDelay, &l.preCompressorDryDelay, &l.latencyPadDelay,
                              &l.preCompressor.lookAheadDelay, &l.gainComputer.lookAheadDelay, &p.weightStage.dryDelay,
                              &p.dryDelayLine })
        for (int c = 0; c < p.processChannels; ++c)
            values.push_back (ring->writePosition (c));
    for (int c = 0; c < 2; ++c)
        values.push_back (p.gainReductionDelayLine.writePosition (c));
    return values;
}

struct Run
{
    juce::AudioBuffer<float> output;
    std::vector<Readouts> readouts;
    juce::MemoryBlock state;
    std::vector<double> carried;
    RestState limiterState;
    // One flag per block, taken after the block was processed, so index b tells whether the chain
    // was at rest once block b was done.
    std::vector<bool> resting;
    int restingBlocks() const { return (int) std::count (resting.begin(), resting.end(), true); }
};

Run render (const Case& c, bool skip)
{
    ProcessorDriver driver (rate, block, c.channels);
    StoppedTransport transport;
    if (c.stopped)
        driver.processor.setPlayHead (&transport);
    c.configure (driver);
    driver.prepare();
    driver.processor.skipChainAtRest = skip;

    Run run;
    // The input is processed in place: each piece below points into this buffer, which therefore
    // holds the rendered output at the end.
    run.output = signal (c.channels);
    juce::MidiBuffer midi;
    for (int start = 0, b = 0; start < run.output.getNumSamples(); start += block, ++b)
    {
        // A change while the chain rests must wake it: another mode's settings move the limiter's state.
        if (b == changeBlock)
            driver.set ("modeChoice", driver.processor.apvts.getRawParameterValue ("modeChoice")->load() == 0.0f ? 1.0f : 0.0f);
        // The readouts' peaks are taken as a display takes them, each block.
        for (auto& peak : driver.processor.levelMeterPeakDb)
            peak = -300.0f;
        const int length = std::min (block, run.output.getNumSamples() - start);
        juce::AudioBuffer<float> piece (run.output.getArrayOfWritePointers(), c.channels, start, length);
        driver.processor.processBlock (piece, midi);
        run.readouts.push_back (readouts (driver.processor));
        run.resting.push_back (driver.processor.chainRest.resting);
        // True once, after the last silent block, 5225; one block later the rings would already
        // hold the new sound.
        if (start + length == resumeSample)
        {
            run.carried = carried (driver.processor);
            driver.processor.mainLimiter.addRestState (run.limiterState);
        }
    }
    driver.processor.getStateInformation (run.state);
    return run;
}

void set (ProcessorDriver& d, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        d.set (id, value);
}

const Case cases[] = {
    { "defaults", [] (ProcessorDriver&) {}, false, true },
    { "defaults, transport stopped", [] (ProcessorDriver&) {}, true, true },
    { "defaults, mono", [] (ProcessorDriver&) {}, false, true, 1 },
    { "Clean", [] (ProcessorDriver& d) { set (d, { { "modeChoice", 0.0f } }); }, false, true },
    { "Open", [] (ProcessorDriver& d) { set (d, { { "modeChoice", 1.0f } }); }, false, true },
    { "Vibrant, stopped", [] (ProcessorDriver& d) { set (d, { { "modeChoice", 3.0f } }); }, true, false },
    { "Hot at threshold 10", [] (ProcessorDriver& d) { set (d, { { "modeChoice", 4.0f }, { "threshold", 10.0f } }); }, false, true },
    { "Striking, 4x", [] (ProcessorDriver& d) { set (d, { { "modeChoice", 5.0f }, { "oversampling", 2.0f } }); }, false, true },
    { "oversampling off, stages bypassed",
      [] (ProcessorDriver& d) {
          set (d, { { "oversampling", 0.0f }, { "weightBypassed", 1.0f }, { "balanceBypassed", 1.0f }, { "softSatBypassed", 1.0f },
                    { "widthBypassed", 1.0f } });
      },
      false, true },
    { "8x, soft saturation and width at 5",
      [] (ProcessorDriver& d) { set (d, { { "oversampling", 3.0f }, { "softSat", 5.0f }, { "width", 5.0f }, { "stereoLink", 50.0f } }); },
      false, true },
    // The factors whose latency takes a fractional delay keep its interpolator's state: no rest.
    { "32x", [] (ProcessorDriver& d) { set (d, { { "oversampling", 5.0f } }); }, false, false },
    { "weight and balance at 5", [] (ProcessorDriver& d) { set (d, { { "weight", 5.0f }, { "balance", 5.0f } }); }, false, false },
    { "true peak, 8x", [] (ProcessorDriver& d) { set (d, { { "truePeakAware", 1.0f }, { "oversampling", 3.0f } }); }, false, false },
    { "16x", [] (ProcessorDriver& d) { set (d, { { "oversampling", 4.0f } }); }, false, false },
};
} // namespace

TEST (ChainRest, SkippedSilenceGivesWhatTheWholeChainGives)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto skipped = render (c, true);
        const auto full = render (c, false);
        // The reference run must not have rested at all, or the comparison would set the shortcut
        // against itself.
        EXPECT_EQ (full.restingBlocks(), 0);
        if (c.rests)
        {
            // Block 10 lies in the opening second of silence, which ends in block 46.
            EXPECT_TRUE (skipped.resting[10]);
            EXPECT_TRUE (skipped.resting[hostileBlock - 1] && skipped.resting[hostileBlock]);
            EXPECT_TRUE (skipped.resting[changeBlock - 1]);
            EXPECT_FALSE (skipped.resting[changeBlock]);
            // 57600 / 1024 is 56, and 5273 - 56 gives block 5217, nine before sound returns: the
            // chain has to be at rest again after the mode change.
            EXPECT_TRUE (skipped.resting[skipped.resting.size() - (size_t) (1.2 * rate) / block]);
        }
        ASSERT_EQ (skipped.output.getNumSamples(), full.output.getNumSamples());
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (std::memcmp (skipped.output.getReadPointer (ch), full.output.getReadPointer (ch),
                                    sizeof (float) * (size_t) full.output.getNumSamples()),
                       0);
        // Remembers just the first differing block, which tells where the runs part and keeps
        // thousands of blocks from each printing a failure.
        int firstDifferentReadout = -1;
        for (size_t b = 0; b < full.readouts.size() && firstDifferentReadout < 0; ++b)
            if (! (skipped.readouts[b] == full.readouts[b]))
                firstDifferentReadout = (int) b;
        EXPECT_EQ (firstDifferentReadout, -1);
        EXPECT_TRUE (skipped.state == full.state);
        // Two empty vectors would compare equal, so this proves that the snapshot at resumeSample
        // was taken.
        ASSERT_FALSE (full.carried.empty());
        EXPECT_EQ (skipped.carried, full.carried);
        EXPECT_TRUE (skipped.limiterState == full.limiterState);
    }
}

TEST (ChainRest, TakingAndKeepingTheRestAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is not available in this binary";
    ProcessorDriver driver (rate, block, 2);
    auto audio = driver.silence ((int) (3 * rate));
    juce::Random random (2);
    for (int c = 0; c < 2; ++c)
        for (int i = (int) rate; i < (int) (1.2 * rate); ++i)
            audio.setSample (c, i, random.nextFloat() - 0.5f);
    AllocationCounter allocations;
    driver.process (audio);
    EXPECT_EQ (allocations.count(), 0);
    // The noise ends at 1.2 s and 1.8 s of silence follow, far less than the drive readout's decay
    // needs, so the chain must still be running.
    EXPECT_FALSE (driver.processor.chainRest.resting);
}
