#include <gtest/gtest.h>

#include <thread>

#include "support/HostileInput.h"
#include "support/OutputPromise.h"
#include "support/SimulatedHost.h"

namespace
{
constexpr std::chrono::milliseconds runTime { 2000 };
// Reconfigurations suspend processing now and then; most of the run must still be processed.
constexpr int minimumProcessedBlocks = 50;

// What the audio thread saw; written by it alone, read after it has been joined.
struct AudioThreadReport
{
    int processedBlocks = 0;
    juce::String firstFault;
};

void runAudioThread (SimulatedHost& host, std::atomic<bool>& finished, AudioThreadReport& report)
{
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 64);
    const OutputPromise promise;
    // Not juce::Time: its shared counter would order the threads and hide races from ThreadSanitizer.
    const auto end = std::chrono::steady_clock::now() + runTime;
    while (report.firstFault.isEmpty() && std::chrono::steady_clock::now() < end)
    {
        HostileInput::fill (buffer, HostileInput::hotNoise, (juce::int64) report.processedBlocks * 64, random);
        const auto block = host.processBlock (buffer);
        if (! block.processed)
        {
            std::this_thread::yield();
            continue;
        }
        if (! block.isRealTimeSafe())
            report.firstFault = "processBlock on the audio thread: " + block.violations.describe();
        else if (const auto breach = promise.firstBreach (buffer); breach.isNotEmpty())
            report.firstFault = "output, " + breach;
        if (report.firstFault.isNotEmpty())
            report.firstFault = "block " + juce::String (report.processedBlocks) + " " + report.firstFault;
        ++report.processedBlocks;
    }
    finished = true;
}

void runParameterThread (SimulatedHost& host, const std::atomic<bool>& finished)
{
    juce::Random random (13);
    while (! finished)
    {
        host.setNormalisedParameter (random.nextInt (host.numParameters()), random.nextFloat());
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
}

// What the editor and the host do on the message thread while audio runs.
void serviceMessageThreadLikeEditorAndHost (VorlaneAudioProcessor& processor, juce::Random& random)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    for (auto& peak : processor.levelMeterPeakDb)
        peak.exchange (-300.0f);
    const float readouts[] = { processor.driveLevel, processor.truePeakMaxDb, processor.outputShortTermLoudness,
                               processor.outputIntegratedLoudness, (float) processor.getLatencySamples() };
    juce::ignoreUnused (readouts);
    if (random.nextInt (50) == 0)
        processor.resetReadouts();
}
} // namespace

// Three threads at once: the audio thread processes, a second thread automates
// every parameter, the message thread runs timers, saves state and reads the readouts.
TEST (ConcurrentHost, ParametersFromASecondThreadWhileTheAudioThreadProcesses)
{
    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    ASSERT_TRUE (host.prepare (48000.0, 64, 2));

    std::atomic<bool> finished { false };
    AudioThreadReport report;
    std::thread audio ([&] { runAudioThread (host, finished, report); });
    std::thread automation ([&] { runParameterThread (host, finished); });

    juce::Random random (17);
    while (! finished)
        serviceMessageThreadLikeEditorAndHost (processor, random);
    audio.join();
    automation.join();

    ASSERT_TRUE (report.firstFault.isEmpty()) << report.firstFault;
    EXPECT_GE (report.processedBlocks, minimumProcessedBlocks) << "processing stayed suspended too long";
}
