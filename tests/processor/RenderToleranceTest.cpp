/*
 * Renders a fixed mix at six oversampling settings and compares each result, sample by sample,
 * with a raw float file on disk. The test parameter is an exponent that selects both the
 * oversampling value and the file name. An environment variable turns the same run into a writer
 * of those files, so write and read must agree on the layout: one whole channel after the other,
 * with no header.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestMix.h"
#include "processor/ProcessorDriver.h"

// The chain's faster kernels compute the same filters and gain laws as the
// exact ones: the test mix rendered through every stage at every factor stays
// within a stated bound of renders made with the exact computation
// (render-references/, written by BRISOLT_WRITE_RENDER_REFERENCES=1).
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 0.35;
// 0.001 dB of gain on the reference sample, plus float rounding of reordered sums.
constexpr float relativeBound = 1.1513e-4f;
// Keeps the tolerance above zero where the reference is close to silence. For a reference sample
// of 0.5 the allowed difference is 0.5 x 1.1513e-4 + 2.0e-6, about 5.96e-5.
constexpr float absoluteBound = 2.0e-6f;

// Exponent 3 gives 1 << 3 = 8 and so "every-stage-x8.f32".
juce::File referenceFile (int exponent)
{
    return juce::File (BRISOLT_RENDER_REFERENCES).getChildFile ("every-stage-x" + juce::String (1 << exponent) + ".f32");
}

juce::AudioBuffer<float> render (int exponent)
{
    ProcessorDriver driver (rate, blockSize, 2, true);
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "oversampling", (float) exponent }, { "threshold", 12.0f }, { "truePeakAware", 1.0f }, { "balance", 5.0f },
             { "softSat", 5.0f }, { "weight", 5.0f }, { "width", 5.0f } })
        driver.set (id, value);
    // The driver's constructor has already prepared once with the default parameters; preparing
    // again makes the set-up run with the values just set.
    driver.prepare();

    auto audio = makeTestMix (rate, seconds);
    driver.process (audio);
    return audio;
}

void write (const juce::AudioBuffer<float>& audio, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file starts at its end, so an old reference has to go
    // first or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        out.write (audio.getReadPointer (c), sizeof (float) * (size_t) audio.getNumSamples());
}

juce::AudioBuffer<float> read (const juce::File& file, int channels, int numSamples)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    // If the file can't be opened, the result is silence instead of uninitialised memory.
    audio.clear();
    juce::FileInputStream in (file);
    for (int c = 0; c < channels && in.openedOk(); ++c)
        in.read (audio.getWritePointer (c), (int) sizeof (float) * numSamples);
    return audio;
}
} // namespace

class RenderTolerance : public ::testing::TestWithParam<int>
{
};

TEST_P (RenderTolerance, EveryStageStaysWithinTheBoundOfTheExactRender)
{
    const int exponent = GetParam();
    const auto rendered = render (exponent);
    const auto file = referenceFile (exponent);
    // Being set is enough, whatever the value. The test then counts as skipped, since comparing a
    // render with itself would prove nothing.
    if (std::getenv ("BRISOLT_WRITE_RENDER_REFERENCES") != nullptr)
    {
        write (rendered, file);
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    // Two channels of four-byte floats, so 1000 samples need exactly 8000 bytes. A render of
    // another length fails here before any samples are compared.
    ASSERT_EQ (file.getSize(), (juce::int64) (sizeof (float) * 2 * (size_t) rendered.getNumSamples()));
    const auto reference = read (file, 2, rendered.getNumSamples());

    float worstExcess = -1.0f, worstDifference = 0.0f;
    int worstAt = -1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
        {
            const auto expected = reference.getSample (c, i);
            const auto difference = std::abs (rendered.getSample (c, i) - expected);
            worstDifference = std::max (worstDifference, difference);
            // Positive only when the difference passes the bound for this sample, so the largest
            // excess decides the test, not the largest difference.
            const auto excess = difference - (relativeBound * std::abs (expected) + absoluteBound);
            if (excess > worstExcess)
            {
                worstExcess = excess;
                worstAt = i;
            }
        }
    EXPECT_LE (worstExcess, 0.0f) << "at sample " << worstAt << ", largest difference " << worstDifference;
    // Guards against an empty comparison, in which a silent render would match a silent reference.
    EXPECT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.5f);
}

// The upper end of Range is excluded: exponents 0 to 5, shown as x1 to x32.
INSTANTIATE_TEST_SUITE_P (EveryFactor, RenderTolerance, ::testing::Range (0, 6),
                          [] (const auto& info) { return "x" + std::to_string (1 << info.param); });
