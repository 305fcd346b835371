/*
 * Runs the processor at the ends of its parameter ranges on difficult input, with the cases picked
 * by a pairwise table instead of the full product of nine dimensions. pairwiseCombinations yields
 * rows of indices, sweepCases turns each row into a SweepCase, and gtest runs one test per case. A
 * test applies the parameters, prepares the simulated host and then checks block after block,
 * stopping at the first breach. The column order of a row is shared by dimensionSizes, nameOf and
 * sweepCases, so it has to change in all three together.
 */
#include <gtest/gtest.h>

#include "support/HostileInput.h"
#include "support/OutputPromise.h"
#include "support/PairwiseCombinations.h"
#include "support/SimulatedHost.h"

namespace
{
// prepared is the block size announced at preparation, host the size of the blocks that then
// arrive; { 256, 1000 } delivers almost four times what was announced.
struct BlockShape
{
    int prepared;
    int host;
};

enum class Extremes { maximum, minimum, maximumBypassed };

const double sampleRates[] = { 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
// The last shape gives the processor blocks longer than it was prepared for.
const BlockShape blockShapes[] = { { 1, 1 }, { 7, 7 }, { 64, 64 }, { 512, 512 }, { 4096, 4096 }, { 8192, 8192 }, { 256, 1000 } };
const int channelCounts[] = { 1, 2 };
// The position in this list and in the three after it is the plain value of the choice parameter,
// so 3 selects 8x and Vibrant. The texts hold no spaces because they become part of gtest test
// names, which do not allow them.
const char* const oversamplingNames[] = { "off", "2x", "4x", "8x", "16x", "32x" };
const char* const modeNames[] = { "Clean", "Open", "Vivid", "Vibrant", "Hot", "Striking" };
const char* const ditherNames[] = { "Off", "Neutral", "Hyped", "Quiet" };
const char* const saturationNames[] = { "TypeA", "TypeB", "TypeC" };
const Extremes extremes[] = { Extremes::maximum, Extremes::minimum, Extremes::maximumBypassed };
const char* const extremesNames[] = { "maximum", "minimum", "maximumBypassed" };

// One size per column of a row: rate, block, channels, oversampling, mode, dither, saturation,
// extremes, input. Even without the input kinds the full product is 145152 cases.
const std::vector<int> dimensionSizes { 8, 7, 2, 6, 6, 4, 3, 3, HostileInput::numKinds };

struct SweepCase
{
    double sampleRate;
    BlockShape block;
    int channels;
    int oversampling, mode, dither, saturation;
    Extremes setting;
    HostileInput::Kind input;
    std::string name;
};

// A row that starts 2, 6, 0, 2, 2 becomes 44100Hz_block1000Prepared256_mono_oversampling4x_Vivid
// and so on; the prepared size is added only where it differs from the host's.
std::string nameOf (const std::vector<int>& row)
{
    const auto& block = blockShapes[row[1]];
    juce::String name;
    name << (int) sampleRates[row[0]] << "Hz_"
         << (block.prepared == block.host ? "block" + juce::String (block.host)
                                          : "block" + juce::String (block.host) + "Prepared" + juce::String (block.prepared))
         << (channelCounts[row[2]] == 1 ? "_mono" : "_stereo")
         << "_oversampling" << oversamplingNames[row[3]] << "_" << modeNames[row[4]]
         << "_dither" << ditherNames[row[5]] << "_" << saturationNames[row[6]]
         << "_" << extremesNames[row[7]] << "_" << HostileInput::nameOf ((HostileInput::Kind) row[8]);
    return name.toStdString();
}

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (const auto& row : pairwiseCombinations (dimensionSizes))
        cases.push_back ({ sampleRates[row[0]], blockShapes[row[1]], channelCounts[row[2]], row[3], row[4], row[5], row[6],
                           extremes[row[7]], (HostileInput::Kind) row[8], nameOf (row) });
    return cases;
}

// Every stage engaged, every continuous parameter at one end of its range; set
// before preparation, as a host restoring a session does.
void applySetting (SimulatedHost& host, const SweepCase& c)
{
    // maximumBypassed counts as high too, so it differs from maximum in globalBypassed alone.
    const bool high = c.setting != Extremes::minimum;
    host.setParameter ("oversampling", (float) c.oversampling);
    host.setParameter ("modeChoice", (float) c.mode);
    host.setParameter ("ditherMode", (float) c.dither);
    host.setParameter ("softSatMode", (float) c.saturation);
    for (const auto* bypass : { "balanceBypassed", "softSatBypassed", "weightBypassed", "widthBypassed" })
        host.setParameter (bypass, 0.0f);
    host.setParameter ("globalBypassed", c.setting == Extremes::maximumBypassed ? 1.0f : 0.0f);
    host.setParameter ("truePeakAware", 1.0f);
    host.setParameter ("matchGainButton", high ? 0.0f : 1.0f);
    host.setParameter ("threshold", high ? 18.0f : 0.0f);
    host.setParameter ("output", high ? 0.0f : -18.0f);
    host.setParameter ("stereoLink", high ? 100.0f : 0.0f);
    for (const auto* id : { "release", "balance", "softSat", "weight", "width" })
        host.setParameter (id, high ? 10.0f : 0.0f);
}

int64_t samplesToProcess (const BlockShape& block)
{
    // At least 16384 samples and at least four blocks: { 1, 1 } runs 16384 blocks, { 256, 1000 }
    // runs 17, and { 8192, 8192 } runs 4, which is 32768 samples.
    return std::max<int64_t> (4 * block.host, 16384);
}

void PrintTo (const SweepCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostileSweep : public testing::TestWithParam<SweepCase> {};
} // namespace

// Checks the table itself, so that a pair it does not cover is reported here by dimension and
// value instead of quietly narrowing the sweep.
TEST (HostileSweepCases, CoverEveryPairOfValuesOfEveryTwoDimensions)
{
    const auto rows = pairwiseCombinations (dimensionSizes);
    for (size_t a = 0; a < dimensionSizes.size(); ++a)
        for (size_t b = a + 1; b < dimensionSizes.size(); ++b)
            for (int va = 0; va < dimensionSizes[a]; ++va)
                for (int vb = 0; vb < dimensionSizes[b]; ++vb)
                    EXPECT_TRUE (std::any_of (rows.begin(), rows.end(), [&] (const auto& row) { return row[a] == va && row[b] == vb; }))
                        << "dimensions " << a << " and " << b << ", values " << va << " and " << vb;
    EXPECT_LT (rows.size(), 100u) << "the sweep should stay far below the full product";
}

// Dither adds noise by design; the output gain never goes above 0 dB, so with
// dither off nothing may pass full scale.
TEST_P (HostileSweep, EveryBlockRealTimeSafeFiniteFreeOfDenormalsAndWithinFullScale)
{
    const auto& c = GetParam();
    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    applySetting (host, c);
    ASSERT_TRUE (host.prepare (c.sampleRate, c.block.prepared, c.channels)) << "processing stayed suspended after preparation";

    const OutputPromise promise { c.dither == 0 };
    juce::AudioBuffer<float> buffer (c.channels, c.block.host);
    // The fixed seed repeats the same input on every run, so a reported block index can be found
    // again.
    juce::Random random (1);
    int blockIndex = 0;
    for (int64_t start = 0; start < samplesToProcess (c.block); start += c.block.host, ++blockIndex)
    {
        HostileInput::fill (buffer, c.input, start, random);
        const auto block = host.renderBlock (buffer);
        ASSERT_TRUE (block.processed) << "block " << blockIndex << ": processing stayed suspended";
        ASSERT_TRUE (block.isRealTimeSafe()) << "block " << blockIndex << ", processBlock on the audio thread: "
                                             << block.violations.describe();
        // Rendering works in place: buffer held the input before renderBlock and holds the output
        // now.
        const auto breach = promise.firstBreach (buffer);
        ASSERT_TRUE (breach.isEmpty()) << "block " << blockIndex << " output, " << breach;
    }
}

INSTANTIATE_TEST_SUITE_P (Pairwise, HostileSweep, testing::ValuesIn (sweepCases()),
                          [] (const testing::TestParamInfo<SweepCase>& info) { return info.param.name; });
