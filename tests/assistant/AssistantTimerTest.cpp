/*
 * Steps the assistant's timer callback by hand and checks what each tick decides: the next
 * interval, the status text, the working values and what reaches the host parameters. A test
 * enters a state, fills in the values that the worker or the audio step would have left there,
 * then ticks. Working values stay apart from the committed parameters until the tick out of state
 * 5 commits them or a failed run drops them.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"

namespace
{
// The engine put straight into one state of a run, its timer stepped by hand.
// No start: no worker runs, the test plays its part.
class AssistantTimer : public ::testing::Test
{
protected:
    // The snapshot comes first so that the next tick finds a working set to write to. The state
    // and the capture stage are set alike, just as the tick from 2 to 3 leaves them equal.
    void enter (int state, int tonal = 1, int loudness = 2)
    {
        assistant.workingParameters.snapshot();
        assistant.measuring = true;
        assistant.tonal = tonal;
        assistant.loudness = loudness;
        assistant.state = state;
        assistant.captureStage = state;
    }

    // One tick; the interval until the next, 0 once the timer stopped.
    int tick()
    {
        assistant.timerCallback();
        return assistant.isTimerRunning() ? assistant.getTimerInterval() : 0;
    }

    // Reads the value the run is trying out, where plain reads the committed one; the two may
    // differ until the commit.
    float working (std::atomic<float>* slot) const { return processor.readSlot (slot, -1.0f); }
    float plain (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The host call takes a normalised value, so the plain one is converted through the
        // parameter's own range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // State 3 with an answer in hand.
    void answerWith (AssistantOstrel::Amounts amounts, float maxGainReduction, int tonal = 1, int loudness = 2)
    {
        // Clearing both flags is the success case: the next tick plays the amounts and moves on.
        // With the request still pending it would only poll again.
        enter (3, tonal, loudness);
        assistant.amounts = amounts;
        assistant.maxGainReduction = maxGainReduction;
        assistant.requestPending = false;
        assistant.connectionError = false;
    }

    // Declared before the processor, so the temporary home exists when the processor is built and
    // outlives it.
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    AssistantOstrel& assistant = processor.assistant;
    ParameterSlots& slots = processor.slots;
};
} // namespace

TEST_F (AssistantTimer, EachStateChoosesItsNextInterval)
{
    enter (1);
    EXPECT_EQ (tick(), 20);
    EXPECT_EQ (assistant.state.load(), 1) << "state 1 waits for the audio step";

    enter (2);
    // State 2 needs a usable loudness to go on; a value such as -300 would end the run here.
    assistant.measuredLoudness = -14.0f;
    EXPECT_EQ (tick(), 2500);
    EXPECT_EQ (assistant.state.load(), 3);
    EXPECT_EQ (assistant.captureStage.load(), 3);
    EXPECT_TRUE (assistant.analysisDone.load());
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::contactingText);
    EXPECT_TRUE (assistant.busy.load());

    EXPECT_EQ (tick(), 100) << "request pending";
    // Plays the worker's part: state 3 polls every 100 ms until this flag clears.
    assistant.requestPending = false;
    EXPECT_EQ (tick(), 1200);
    EXPECT_EQ (assistant.state.load(), 4);
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::connectedText);
    EXPECT_FALSE (assistant.busy.load());

    EXPECT_EQ (tick(), 3000);
    EXPECT_EQ (assistant.state.load(), 5);
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::fineTuningText);
    EXPECT_TRUE (assistant.busy.load());

    // The tick out of state 5 commits and arms one last wait of a minute; the tick after that
    // stops the timer.
    EXPECT_EQ (tick(), 60000);
    EXPECT_EQ (assistant.state.load(), 6);
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::validText);
    EXPECT_FALSE (assistant.workingParameters.active.load());

    EXPECT_EQ (tick(), 0);
}

TEST_F (AssistantTimer, LoudnessTargets)
{
    // An answer outside 0 to 3, here -1, has a target of its own.
    const std::pair<int, float> targets[] = { { 0, -12.0f }, { 1, -10.0f }, { 2, -8.5f }, { 3, -7.0f }, { -1, -9.0f } };
    for (const auto& [answer, target] : targets)
        EXPECT_EQ (AssistantOstrel::loudnessTarget (answer), target) << answer;
}

TEST_F (AssistantTimer, FirstThresholdBringsTheOutputToItsTarget)
{
    struct Case { int loudness; float output; float measured; float threshold; };
    // The threshold is target minus measured loudness plus output, held between 0 and 18. With
    // target -7, measured -20 and output -2 it is -7 + 20 - 2 = 11. The third row gives -12 + 5 =
    // -7 and is raised to 0; the fourth gives 30 and is cut to 18.
    const Case cases[] = {
        { 3, 0.0f, -20.0f, 13.0f },
        { 3, -2.0f, -20.0f, 11.0f },
        { 0, 0.0f, -5.0f, 0.0f },     // already louder than the target
        { 3, 0.0f, -37.0f, 18.0f },   // 30 dB below
    };
    for (const auto& c : cases)
    {
        // Set before enter, so that the snapshot is taken with this output in place.
        setParameter ("output", c.output);
        enter (2, 1, c.loudness);
        assistant.measuredLoudness = c.measured;
        EXPECT_EQ (tick(), 2500);
        EXPECT_FLOAT_EQ (working (slots.threshold), c.threshold) << c.loudness << " " << c.output << " " << c.measured;
        EXPECT_FLOAT_EQ (working (processor.balanceMeasurementSlot), 0.0f);
    }
}

TEST_F (AssistantTimer, NoOutputLoudnessIsAFailedMeasurementNotAThresholdJump)
{
    enter (2);
    // Taken at face value this would ask for -8.5 + 300 = 291.5 dB and land on the upper limit of
    // 18. The run ends instead, and the committed threshold stays at 0.
    assistant.measuredLoudness = -300.0f;
    EXPECT_EQ (tick(), 0);
    EXPECT_EQ (assistant.state.load(), 3);
    EXPECT_TRUE (assistant.analysisDone.load());
    EXPECT_FALSE (assistant.busy.load());
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::measuringFailedText);
    EXPECT_FALSE (assistant.workingParameters.active.load());
    EXPECT_FLOAT_EQ (plain ("threshold"), 0.0f);
}

TEST_F (AssistantTimer, AnalysisTurnsTheRowsIntoTheRequest)
{
    for (int row = 0; row < 6; ++row)
        for (int band = 0; band < 6; ++band)
            assistant.balanceMatrix (row, band) = 0.1f * (float) (band + 1) + 0.01f * (float) ((row * 5) % 6);
    assistant.midMeter.integratedLoudness = -12.0f;
    assistant.sideMeter.integratedLoudness = -300.0f;
    enter (2);
    assistant.measuredLoudness = -14.0f;
    tick();

    // Rows hold +0.00, 0.05, 0.04, 0.03, 0.02, 0.01: the median is the mean of 0.02 and 0.03.
    const auto& request = assistant.requestValues;
    EXPECT_NEAR (assistant.bandMedians[2], 0.325f, 1e-6f);
    // Balance is a relative distance from the reference: 0.002 / 0.323, about 0.0062.
    EXPECT_NEAR (request.balanceDiff[2], std::abs (0.323f - 0.325f) / 0.323f, 1e-5f);
    // Weight counts only a shortfall: a median of 0.225 against 0.25 gives 0.025, and a median
    // above its reference gives 0.
    EXPECT_NEAR (request.weightDiff[1], 0.25f - 0.225f, 1e-6f);
    EXPECT_EQ (request.weightDiff[0], 0.0f);
    EXPECT_EQ (request.weightDiff[3], 0.0f) << "above the reference";
    EXPECT_EQ (request.bm[5], assistant.bandMedians[5]);
    EXPECT_EQ (request.widthTargetDif, 7.5f);
    EXPECT_FLOAT_EQ (request.widthDif, -12.0f + 70.0f) << "silent side counts as -70 LUFS";
}

TEST_F (AssistantTimer, ReleaseFollowsTheGainReduction)
{
    // The rows fit half the gain reduction held between 0.3 and 10: 10 gives 5, 30 would give 15
    // and stops at 10, and 0 is raised to 0.3.
    for (const auto& [reduction, release] : { std::pair { 0.0f, 0.3f }, { 10.0f, 5.0f }, { 30.0f, 10.0f } })
    {
        answerWith ({}, reduction);
        tick();
        EXPECT_NEAR (working (slots.release), release, 1e-3f) << reduction;
    }
}

TEST_F (AssistantTimer, ModeTableAtItsColumnEdges)
{
    // g above 4, g exactly 4, g exactly 2 for each row of answers: the mode index.
    struct Row { int tonal; int loudness; int modes[3]; };
    const Row rows[] = {
        { 0, 0, { 0, 0, 1 } }, { 0, 1, { 1, 2, 3 } }, { 0, 2, { 1, 2, 3 } }, { 0, 3, { 2, 3, 3 } },
        { 1, 0, { 0, 1, 2 } }, { 1, 1, { 2, 3, 4 } }, { 1, 2, { 3, 4, 5 } }, { 1, 3, { 4, 5, 5 } },
        { 1, -1, { 4, 5, 5 } },
    };
    // 4.01 lies just inside the first column, exactly 4 belongs to the middle one and exactly 2 to
    // the last. Tonal 0 with loudness 1 thus gives modes 1, 2 and 3.
    const float reductions[] = { 4.01f, 4.0f, 2.0f };
    for (const auto& row : rows)
        for (int column = 0; column < 3; ++column)
        {
            answerWith ({}, reductions[column], row.tonal, row.loudness);
            tick();
            EXPECT_EQ (working (slots.modeChoice), (float) row.modes[column])
                << "tonal " << row.tonal << " loudness " << row.loudness << " g " << reductions[column];
        }
}

TEST_F (AssistantTimer, AnswerIsPlayedSnappedAndTheBalanceCapped)
{
    struct Case { int tonal; float balance; float played; };
    // The cap depends on the tonal answer: 5 for tonal 1 and 7.5 for tonal 0, so a balance of 6 is
    // cut in the first row and kept in the second.
    for (const auto& c : { Case { 1, 6.0f, 5.0f }, Case { 0, 6.0f, 6.0f }, Case { 0, 9.0f, 7.5f }, Case { 1, 4.0f, 4.0f } })
    {
        // Width 42 stops at 10, weight -3 at 0, softSat 2.5 is kept and mode 1.6 becomes 2.
        answerWith ({ 42.0f, c.balance, -3.0f, 2.5f, 1.6f }, 0.0f, c.tonal);
        // The answer's own reduction is 0 here, so a release of 4 can only be half of these 8 dB.
        processor.maxGainReductionDb = 8.0f;
        tick();
        EXPECT_FLOAT_EQ (working (slots.balance), c.played) << c.tonal << " " << c.balance;
        EXPECT_FLOAT_EQ (assistant.amounts.balance, c.played);
        EXPECT_FLOAT_EQ (working (slots.width), 10.0f);
        EXPECT_FLOAT_EQ (working (slots.weight), 0.0f);
        EXPECT_FLOAT_EQ (working (slots.softSat), 2.5f);
        EXPECT_FLOAT_EQ (working (slots.softSatMode), 2.0f);
        EXPECT_FLOAT_EQ (working (slots.release), 4.0f) << "the processor's reduction counts";
    }
    EXPECT_FLOAT_EQ (plain ("width"), 0.0f) << "nothing committed yet";
}

TEST_F (AssistantTimer, FineTuningCorrectsAtMostThreeDecibels)
{
    struct Case { float threshold; float measured; float committed; };
    // The correction is the target of -12 minus the measured loudness. A need of exactly 3 dB
    // either way is applied, but 3.01 dB is skipped altogether, not shortened to 3.
    const Case cases[] = {
        { 5.0f, -15.0f, 8.0f },      // +3 dB applied
        { 5.0f, -9.0f, 2.0f },       // -3 dB applied
        { 5.0f, -15.01f, 5.0f },     // 3.01 dB skipped
        { 17.0f, -14.5f, 18.0f },    // 17 + 2.5 stops at the end
    };
    for (const auto& c : cases)
    {
        enter (5, 1, 0);  // target -12 LUFS
        assistant.setWorkingParameter ("threshold", c.threshold);
        processor.outputLoudnessMeter.integratedLoudness = c.measured;
        EXPECT_EQ (tick(), 60000);
        EXPECT_FLOAT_EQ (plain ("threshold"), c.committed) << c.threshold << " " << c.measured;
        // Puts the committed value back, so the next row does not start from this row's result.
        setParameter ("threshold", 0.0f);
    }
}

TEST_F (AssistantTimer, CommitClearsTheTruePeakReadout)
{
    // Both readouts start away from their cleared values, so the checks show that the commit
    // resets each of them.
    processor.truePeakMaxDb = -1.0f;
    processor.truePeakMaxLinear = 0.9f;
    enter (5);
    tick();
    EXPECT_EQ (processor.truePeakMaxDb.load(), -100.0f);
    EXPECT_EQ (processor.truePeakMaxLinear.load(), 0.0f);
    // The commit only requests the meter's reset, so the flag is still set.
    EXPECT_TRUE (processor.outputLoudnessMeter.resetRequested.load());
    EXPECT_TRUE (assistant.analysisDone.load());
}

TEST_F (AssistantTimer, ErrorEndStopsInStateThreeAndKeepsTheRequestsText)
{
    enter (3);
    assistant.setWorkingParameter ("threshold", 9.0f);
    assistant.requestPending = false;
    assistant.connectionError = true;
    EXPECT_EQ (tick(), 0);
    EXPECT_EQ (assistant.state.load(), 3);
    // A failed run is not rewound: measuring stays set and the state stays 3 until a new start
    // puts the state back to 0.
    EXPECT_TRUE (assistant.measuring.load());
    EXPECT_FALSE (assistant.workingParameters.active.load());
    EXPECT_FLOAT_EQ (plain ("threshold"), 0.0f);
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::idleText) << "the request sets the failure text";

    assistant.startMeasure (0, 0, 0);
    EXPECT_EQ (assistant.state.load(), 0);
    EXPECT_EQ (assistant.getTimerInterval(), AssistantOstrel::waitingPollMs);
    // Ends the run just started before the fixture is torn down.
    assistant.resetForReopen();
}
