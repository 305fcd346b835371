#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "support/SimulatedHost.h"
#include "support/WebServiceFixture.h"

namespace
{
constexpr const char* suggestPath = "/suggest-a-start/brisolt";
constexpr const char* assistantKey = "aSsIsTaNtKeY-0123456789abcdefghijklmnop";
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A stereo mix with a wide part: a centred 220 Hz tone, a 3 kHz tone on the left, noise on both sides.
class StereoSignal
{
public:
    // The sample counter and the noise generator carry over between calls, so the tones stay
    // continuous from block to block, and the fixed seed makes the input repeatable. The block
    // needs at least two channels.
    void fill (juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i, ++sample)
        {
            const double t = sample / sampleRate;
            const float centre = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
            const float left = (float) (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t));
            // The centre tone cancels in left minus right, leaving the 3 kHz tone and the
            // difference of two independent noise draws as the side signal.
            block.setSample (0, i, centre + left + 0.02f * (random.nextFloat() - 0.5f));
            block.setSample (1, i, centre + 0.02f * (random.nextFloat() - 0.5f));
        }
    }

private:
    juce::Random random { 7 };
    juce::int64 sample = 0;
};
} // namespace

class AssistantRun : public WebServiceFixture
{
protected:
    void SetUp() override
    {
        WebServiceFixture::SetUp();
        ASSERT_TRUE (processor->analytics.saveEncryptedString (SettingsKeys::assistantApiKey, assistantKey));
    }

    float plain (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // An audio thread plays blocks at about the pace of real time while this,
    // the message thread, services the timers, until done says so.
    bool playUntil (const std::function<bool()>& done, int timeoutMs)
    {
        std::atomic<bool> playing { true };
        std::thread audio ([this, &playing] {
            while (playing)
            {
                signal.fill (block);
                const auto hosted = host.processBlock (block);
                ++blocksPlayed;
                // Violations are only counted here and asserted after the join, so no test
                // assertion runs on the audio thread.
                if (hosted.processed && ! hosted.isRealTimeSafe())
                    ++unsafeBlocks;
                // A block lasts 512 / 48000 s, about 10.7 ms, so this sleep plus the processing
                // time stays near real time.
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        bool finished = false;
        // The condition is tested before the deadline, so a run that finishes in the last dispatch
        // still counts as finished.
        while (! (finished = done()) && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        playing = false;
        // Joining before the return lets callers read the two plain int counters without a race.
        audio.join();
        return finished;
    }

    // A failed run keeps its last state with the timer stopped, so the state alone would not show
    // that the run is still alive.
    bool isInState (int wanted) const
    {
        return processor->assistant.state.load() == wanted && processor->assistant.isTimerRunning();
    }

    // Bound while the fixture is constructed, before SetUp runs, so the base class must already
    // own a processor by then.
    SimulatedHost host { *processor };
    StereoSignal signal;
    juce::AudioBuffer<float> block { 2, blockSize };
    int blocksPlayed = 0;
    int unsafeBlocks = 0;
};

TEST_F (AssistantRun, EndToEndCommitsTheSnappedAnswer)
{
    processor->analytics.optUserIn (true);
    // Three of the values get changed on the way to the parameters: width 12 ends at 10, balance 6
    // is capped at 5 for tonal answer 1, and mode 1.7 becomes 2. Weight and softSat go through as
    // they are.
    service.setReply (suggestPath, StandInWebService::json (
        R"({"status":"OK","widthAmount":12,"balanceAmount":6,"weightAmount":3.3,"softSatAmount":2,"softSatModeValue":1.7})"));
    ASSERT_TRUE (host.prepare (sampleRate, blockSize, 2));

    auto& assistant = processor->assistant;
    assistant.startMeasure (1, 2, 0);
    ASSERT_TRUE (playUntil ([this] { return isInState (6); }, 120000)) << "state " << assistant.state.load() << ", "
                                             << assistant.getStatusMessage();

    EXPECT_EQ (unsafeBlocks, 0) << "of " << blocksPlayed;
    EXPECT_EQ (requestsTo (suggestPath).size(), 1u);
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::validText);
    EXPECT_TRUE (assistant.analysisDone.load());
    EXPECT_FALSE (assistant.workingParameters.active.load());
    EXPECT_FALSE (assistant.midMeter.isThreadRunning());

    EXPECT_FLOAT_EQ (plain ("width"), 10.0f);
    EXPECT_FLOAT_EQ (plain ("balance"), 5.0f);
    EXPECT_NEAR (plain ("weight"), 3.3f, 0.01f);
    EXPECT_FLOAT_EQ (plain ("softSat"), 2.0f);
    EXPECT_FLOAT_EQ (plain ("softSatMode"), 2.0f);
    EXPECT_FLOAT_EQ (plain ("stereoLink"), 0.0f);
    EXPECT_GT (assistant.midLoudness.load(), -70.0f);
    EXPECT_GT (assistant.sideLoudness.load(), -70.0f);
    const auto request = juce::JSON::parse (requestsTo (suggestPath)[0].body);
    // In the generated signal the mid holds 0.3 of centre tone against 0.05 of left tone in the
    // side, a ratio of 6 or about 15.6 dB before any loudness weighting, so the bounds are wide.
    EXPECT_GT ((double) request["width_dif"], 3.0);
    EXPECT_LT ((double) request["width_dif"], 30.0);
    for (const auto* id : { "threshold", "release", "modeChoice" })
        EXPECT_TRUE (std::isfinite (plain (id))) << id;

    // A direct call replaces the 60-second wait of state 6; this last tick stops the timer.
    assistant.timerCallback();  // the minute after, stepped by hand
    EXPECT_FALSE (assistant.isTimerRunning());
    const auto log = home.logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("\"parameter_snapshot_after_ai_use\"")) << log;
    EXPECT_TRUE (log.contains ("\"parameter_snapshot_minute_after_ai_use\"")) << log;
}

TEST_F (AssistantRun, FailedRequestChangesNoParameter)
{
    service.setReply (suggestPath, StandInWebService::json ("{}", 500));
    ASSERT_TRUE (host.prepare (sampleRate, blockSize, 2));
    // Comparing the whole parameter tree as text catches a change to any parameter, not just those
    // an answer names.
    const auto stateBefore = processor->apvts.copyState().toXmlString();

    auto& assistant = processor->assistant;
    assistant.startMeasure (0, 3, 0);
    // State 3 is also passed through while the request is pending, so only the stopped timer marks
    // the failed end.
    ASSERT_TRUE (playUntil ([&assistant] { return assistant.state.load() == 3 && ! assistant.isTimerRunning(); }, 120000))
        << "state " << assistant.state.load() << ", " << assistant.getStatusMessage();

    EXPECT_EQ (assistant.state.load(), 3);
    EXPECT_TRUE (assistant.connectionError.load());
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::connectionErrorText);
    EXPECT_FALSE (assistant.workingParameters.active.load());
    EXPECT_FALSE (assistant.isWorkerRunning());
    EXPECT_EQ (processor->apvts.copyState().toXmlString(), stateBefore);
    EXPECT_EQ (requestsTo (suggestPath).size(), 1u);
}

struct StopCase
{
    const char* name;
    // Takes the owning pointer by reference so that the destruction row can reset it.
    std::function<void (std::unique_ptr<VorlaneAudioProcessor>&)> stop;
};

void PrintTo (const StopCase& row, std::ostream* out) { *out << row.name; }

class AssistantStop : public WebServiceFixture, public ::testing::WithParamInterface<StopCase> {};

// The worker waiting for an answer that takes a minute holds up no stop.
TEST_P (AssistantStop, ReturnsWhileTheServiceHoldsTheAnswer)
{
    ASSERT_TRUE (processor->analytics.saveEncryptedString (SettingsKeys::assistantApiKey, assistantKey));
    service.setReply (suggestPath, StandInWebService::delayed (StandInWebService::json ("{}"), 60000));
    processor->assistant.startMeasure (1, 1, 1);
    // Skips the measurement, so the worker goes on to its request although no audio plays.
    processor->assistant.state = 3;  // as after the analysis
    ASSERT_TRUE (service.waitForRequests (1, 10000));
    // The request has arrived by now; the pause gives the worker time to settle into waiting for
    // the reply.
    juce::Thread::sleep (100);

    const auto started = juce::Time::getMillisecondCounter();
    GetParam().stop (processor);
    // Unsigned subtraction gives the right elapsed time even if the millisecond counter wraps in
    // between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) AssistantOstrel::workerStopWaitMs);
    // The destruction row leaves the pointer null. The other two end in state 0, which is also
    // where a new start begins.
    if (processor != nullptr)
        EXPECT_EQ (processor->assistant.state.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Stops, AssistantStop,
    ::testing::Values (StopCase { "reset", [] (auto& p) { p->assistant.resetForReopen(); } },
                       StopCase { "newStart", [] (auto& p) { p->assistant.startMeasure (0, 0, 0); } },
                       StopCase { "destruction", [] (auto& p) { p.reset(); } }),
    [] (const auto& info) { return std::string (info.param.name); });
