#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "TestSupport.h"
#include "support/TestSignals.h"

// Oversampling changed by the host during playback, through the built bundles in the
// project's host: the output fades out and back in, never stepping further from one sample
// to the next than the signal itself does, and 100 ms after the change it is the steady
// output at the new factor, delayed by the newly reported latency.
namespace
{
const juce::StringArray factors { "OFF", "2x", "8x", "32x" };
constexpr double changeSeconds = 0.25;
constexpr double settleSeconds = 0.1;
constexpr double compareSeconds = 0.15;
// Two changes in quick succession are this far apart.
constexpr double quickSeconds = 0.025;

struct BundleRun
{
    const char* format;
    const char* bundle;
    double rate;
    bool realTime;
};

void PrintTo (const BundleRun& run, std::ostream* os)
{
    *os << run.format << " at " << run.rate << (run.realTime ? " Hz, real-time" : " Hz, offline");
}

struct Job
{
    juce::String description;
    juce::String target;  // the factor in force at the end
    bool steady = false;
    juce::int64 lastChange = 0;
    juce::File output;
    juce::StringArray arguments;
};

// Both signals in one render, which halves the renders: a 200 Hz sine on the left; on the right
// white noise from just after the start to just before the end, silence around it. The channels
// are processed unlinked, and each is held to its own steady output.
const char* const channelNames[] = { "sine", "noise burst" };

juce::AudioBuffer<float> sineAndNoiseBurst (double rate, int samples)
{
    auto audio = noise (2, samples, 32, 0.25f);
    for (int i = 0; i < samples; ++i)
        audio.setSample (0, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / rate));
    const int onset = (int) (0.05 * rate);
    audio.clear (1, 0, onset);
    audio.clear (1, samples - onset, onset);
    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

using Channels = std::array<std::vector<float>, 2>;

Channels readChannels (const juce::File& file)
{
    // A host that died leaves no file, and the reader must not be handed a null stream.
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels != 2)
        return {};
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    Channels channels;
    for (int c = 0; c < 2; ++c)
        channels[(size_t) c].assign (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());
    return channels;
}

float largestStep (const std::vector<float>& audio)
{
    float largest = 0.0f;
    for (size_t i = 1; i < audio.size(); ++i)
        largest = std::max (largest, std::abs (audio[i] - audio[i - 1]));
    return largest;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    float largest = a.size() == b.size() ? 0.0f : 1.0f;
    for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

class OversamplingChangeBundle : public testing::TestWithParam<BundleRun>
{
protected:
    void SetUp() override
    {
        directory = juce::File::createTempFile ("oversampling-change");
        ASSERT_TRUE (directory.createDirectory());
        const auto p = GetParam();
        const int samples = (int) frameAt (changeSeconds + quickSeconds + settleSeconds + compareSeconds);
        input = directory.getChildFile ("input.wav");
        ASSERT_TRUE (writeWav (input, sineAndNoiseBurst (p.rate, samples), p.rate));
    }

    void TearDown() override { directory.deleteRecursively(); }

    juce::int64 frameAt (double seconds) const { return (juce::int64) std::llround (seconds * GetParam().rate); }

    Job& addJob (const juce::String& description, const juce::String& target, bool steady)
    {
        const auto p = GetParam();
        Job job;
        job.description = description;
        job.target = target;
        job.steady = steady;
        job.output = directory.getChildFile ("out" + juce::String ((int) jobs.size()) + ".wav");
        job.arguments = { "render", juce::String (p.bundle).quoted(), input.getFullPathName().quoted(),
                          job.output.getFullPathName().quoted(), "--raw" };
        // The steady references render offline whatever the run, where nothing can disturb them.
        if (p.realTime && ! steady)
            job.arguments.add ("--realtime");
        jobs.push_back (job);
        return jobs.back();
    }

    void addChange (Job& job, juce::int64 frame, const juce::String& factor)
    {
        job.arguments.addArray ({ "--at", juce::String (frame), "oversampling=" + factor });
        job.lastChange = frame;
    }

    // Runs every job in one host process; gives each output's reported latency.
    std::map<juce::String, int> runJobs()
    {
        juce::StringArray lines;
        for (const auto& job : jobs)
            lines.add (job.arguments.joinIntoString (" "));
        const auto batchFile = directory.getChildFile ("jobs.txt");
        batchFile.replaceWithText (lines.joinIntoString ("\n"));

        const auto run = runProgram ({ BRISOLT_HOST_PROGRAM, "batch", batchFile.getFullPathName() }, 600000);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        std::map<juce::String, int> latencies;
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith ("{"))
            {
                const auto result = juce::JSON::parse (line);
                latencies[result["output"].toString()] = (int) result["reportedLatency"];
            }
        // The framework gives exit code 0 for a child killed by a signal: every job must have reported.
        EXPECT_EQ (latencies.size(), jobs.size()) << run.output;
        return latencies;
    }

    juce::File directory;
    juce::File input;
    std::vector<Job> jobs;
};
} // namespace

TEST_P (OversamplingChangeBundle, EveryChangeFadesAndEndsOnTheSteadyOutputAtTheNewLatency)
{
    for (const auto& factor : factors)
        addJob ("steady at " + factor, factor, true).arguments.add ("oversampling=" + factor);

    const auto change = frameAt (changeSeconds);
    for (const auto& from : factors)
        for (const auto& to : factors)
            if (from != to)
            {
                auto& job = addJob (from + " to " + to, to, false);
                job.arguments.add ("oversampling=" + from);
                addChange (job, change, to);
            }

    // In the first block after activation, from the factor the plug-in was prepared for.
    for (const auto& to : factors)
        addChange (addJob ("first block to " + to, to, false), 0, to);

    const juce::StringArray quick[] = { { "2x", "32x", "OFF" }, { "OFF", "8x", "2x" }, { "8x", "32x", "8x" } };
    for (const auto& sequence : quick)
    {
        auto& job = addJob ("quick " + sequence.joinIntoString (" to "), sequence[2], false);
        job.arguments.add ("oversampling=" + sequence[0]);
        addChange (job, change, sequence[1]);
        addChange (job, change + frameAt (quickSeconds), sequence[2]);
    }

    const auto latencies = runJobs();
    const auto latencyOf = [&latencies] (const Job& job)
    {
        const auto found = latencies.find (job.output.getFullPathName());
        return found != latencies.end() ? found->second : -1;
    };

    std::map<juce::String, Channels> steadyOutputs;
    std::map<juce::String, int> steadyLatencies;
    std::array<float, 2> ownSteps {};
    for (const auto& job : jobs)
        if (job.steady)
        {
            steadyOutputs[job.target] = readChannels (job.output);
            steadyLatencies[job.target] = latencyOf (job);
            ASSERT_GT (steadyLatencies[job.target], 0) << job.description;
            for (size_t c = 0; c < 2; ++c)
                ownSteps[c] = std::max (ownSteps[c], largestStep (steadyOutputs[job.target][c]));
        }

    for (const auto& job : jobs)
    {
        SCOPED_TRACE (job.description);
        const auto output = readChannels (job.output);
        EXPECT_EQ (latencyOf (job), steadyLatencies[job.target]) << "the new latency is reported";
        const auto from = (size_t) (job.lastChange + frameAt (settleSeconds));
        for (size_t c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (channelNames[c]);
            ASSERT_FALSE (output[c].empty());
            EXPECT_LT (largestStep (output[c]), ownSteps[c] * 1.02f) << "no step beyond the signal's own";
            EXPECT_LT (largestDifference (output[c], steadyOutputs[job.target][c], from), 1.0e-4f)
                << "100 ms after the change the output is the steady output at " << job.target;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    FormatsRatesAndModes, OversamplingChangeBundle,
    testing::Values (BundleRun { "VST3", BRISOLT_VST3_BUNDLE, 44100.0, false }, BundleRun { "VST3", BRISOLT_VST3_BUNDLE, 44100.0, true },
                     BundleRun { "VST3", BRISOLT_VST3_BUNDLE, 96000.0, false }, BundleRun { "VST3", BRISOLT_VST3_BUNDLE, 96000.0, true },
                     BundleRun { "LV2", BRISOLT_LV2_BUNDLE, 44100.0, false }, BundleRun { "LV2", BRISOLT_LV2_BUNDLE, 44100.0, true },
                     BundleRun { "LV2", BRISOLT_LV2_BUNDLE, 96000.0, false }, BundleRun { "LV2", BRISOLT_LV2_BUNDLE, 96000.0, true }),
    [] (const auto& info)
    {
        return std::string (info.param.format) + "At" + std::to_string ((int) info.param.rate) + (info.param.realTime ? "RealTime" : "Offline");
    });
