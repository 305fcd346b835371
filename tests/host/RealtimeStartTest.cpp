#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "TestSupport.h"
#include "UnrelatedLv2Bundle.h"

// A batch host renders in real-time mode (free-wheeling off) and feeds the blocks back to back from
// the first one on, faster than real time: the output is the processed signal from the first block,
// never the raw input, whether or not the plug-in's message thread has run by then.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int impulseSpacing = 4800;
// Rendered in a fraction of a second: a start that waited for the plug-in's message thread would
// come out silent for most of it.
constexpr int seconds = 40;

struct Render
{
    juce::AudioBuffer<float> output;
    int reportedLatency = -1;
};

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream == nullptr ? nullptr : wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;
    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

Render renderInRealTimeMode (const juce::String& bundle, const juce::AudioBuffer<float>& input, const juce::StringArray& parameters = {})
{
    const juce::TemporaryFile in (".wav"), out (".wav");
    Render render;
    if (! writeWav (in.getFile(), input))
        return render;
    juce::StringArray args { BRISOLT_HOST_PROGRAM, "render", bundle, in.getFile().getFullPathName(),
                             out.getFile().getFullPathName(), "--realtime", "--back-to-back", "--raw" };
    args.addArray (parameters);
    const auto run = runProgram (args);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    render.reportedLatency = (int) juce::JSON::parse (run.output.fromLastOccurrenceOf ("{", true, false))["reportedLatency"];
    render.output = readWav (out.getFile());
    return render;
}

juce::AudioBuffer<float> impulseTrain (int seconds)
{
    juce::AudioBuffer<float> audio (2, (int) sampleRate * seconds);
    audio.clear();
    for (int i = 0; i < audio.getNumSamples(); i += impulseSpacing)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.5f);
    return audio;
}

juce::AudioBuffer<float> hotTone (int seconds)
{
    juce::AudioBuffer<float> audio (2, (int) sampleRate * seconds);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 1.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));
    return audio;
}

juce::String bundleFor (const juce::String& format)
{
    return format == "LV2" ? UnrelatedLv2Bundle::besideBuiltBundle() : juce::String (BRISOLT_VST3_BUNDLE);
}

class RealtimeStartBundle : public testing::TestWithParam<const char*> {};
} // namespace

TEST_P (RealtimeStartBundle, EachImpulseIsAbsentOrAtExactlyTheReportedLatency)
{
    const auto input = impulseTrain (seconds);
    const auto render = renderInRealTimeMode (bundleFor (GetParam()), input);
    ASSERT_EQ (render.output.getNumSamples(), input.getNumSamples());
    ASSERT_GT (render.reportedLatency, 0);
    ASSERT_LT (render.reportedLatency, impulseSpacing / 2);

    int present = 0;
    for (int c = 0; c < 2; ++c)
    {
        for (int at = 0; at + impulseSpacing <= input.getNumSamples(); at += impulseSpacing)
        {
            SCOPED_TRACE ("channel " + juce::String (c) + ", impulse at " + juce::String (at));
            const auto* window = render.output.getReadPointer (c, at);
            const auto* loudest = std::max_element (window, window + impulseSpacing,
                                                    [] (float a, float b) { return std::abs (a) < std::abs (b); });
            if (std::abs (*loudest) < 0.001f)
            {
                // Only the first impulse may be absent, under the first block's fade-in.
                EXPECT_EQ (at, 0);
                continue;
            }
            ++present;
            EXPECT_EQ (loudest - window, render.reportedLatency) << "peak " << *loudest;
        }
    }
    EXPECT_GE (present, 2 * (input.getNumSamples() / impulseSpacing - 1));
}

TEST_P (RealtimeStartBundle, HotToneStaysWithinTheCeilingFromTheFirstSample)
{
    const auto input = hotTone (seconds);
    const auto render = renderInRealTimeMode (bundleFor (GetParam()), input, { "truePeakAware=On" });
    ASSERT_EQ (render.output.getNumSamples(), input.getNumSamples());

    int aboveFullScale = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < render.output.getNumSamples(); ++i)
            if (std::abs (render.output.getSample (c, i)) > 1.0f)
                ++aboveFullScale;
    EXPECT_EQ (aboveFullScale, 0);
    // The limiter works: the tone comes out, not silence, from the first block. True peak on changes
    // the latency there, and the input stays muted until the message thread has told the host; a
    // host that feeds silent blocks without pause may render all the rest in that millisecond or two.
    EXPECT_GT (render.output.getMagnitude (0, 0, 4096), 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Formats, RealtimeStartBundle, testing::Values ("LV2", "VST3"),
                          [] (const auto& info) { return std::string (info.param); });
