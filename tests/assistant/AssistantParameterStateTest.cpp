/*
 * Checks the engine's table of working values, which stands in front of the processor's
 * parameters. snapshot copies the bound values and activates the table, setWorkingParameter
 * changes the copies, and readSlot returns a copy in place of the real value while the table is
 * active. commit then hands the changed values to the host and deactivates the table; until then
 * the host hears nothing. The measurement switch has an entry too, but it is no parameter and is
 * written without an announcement.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <limits>

TEST (AssistantWorkingTable, IsBoundToItsElevenParametersAndTheMeasurementSwitch)
{
    VorlaneAudioProcessor processor;
    auto& table = processor.assistant.workingParameters;
    EXPECT_FALSE (table.active.load());
    for (auto& entry : table.entries)
        EXPECT_NE (entry.rawValue, nullptr) << entry.name;
    // The entries must hold the processor's own slot pointers, because readSlot is given nothing
    // but a slot and a fallback to tell which value is wanted. Index 0 is threshold and index 11
    // the measurement switch.
    EXPECT_EQ (table.entries[0].rawValue, processor.slots.threshold);
    EXPECT_EQ (table.entries[11].rawValue, processor.balanceMeasurementSlot);
}

TEST (AssistantWorkingTable, NothingChangesWhileInactive)
{
    VorlaneAudioProcessor processor;
    processor.assistant.setWorkingParameter ("threshold", 6.0f);
    // The fallback of -1 differs from the expected 0, so a missing slot could not pass for an
    // unchanged one.
    EXPECT_EQ (processor.readSlot (processor.slots.threshold, -1.0f), 0.0f);
}

TEST (AssistantWorkingTable, SnapsWorkingValuesToTheirParameters)
{
    VorlaneAudioProcessor processor;
    auto& assistant = processor.assistant;
    assistant.workingParameters.snapshot();

    // Values are clipped and snapped as the parameter would do it: release 42 stops at 10 and
    // 3.004 becomes 3, while modeChoice 2.4 becomes 2 and 3.6 becomes 4. The measurement switch
    // turns on only above one half, so 0.5 gives 0 and 0.51 gives 1.
    struct Case { const char* name; float value; std::atomic<float>* slot; float expected; };
    const Case cases[] = {
        { "release", 3.0f, processor.slots.release, 3.0f },
        { "release", 42.0f, processor.slots.release, 10.0f },
        { "release", 3.004f, processor.slots.release, 3.0f },
        { "modeChoice", 2.4f, processor.slots.modeChoice, 2.0f },
        { "modeChoice", 3.6f, processor.slots.modeChoice, 4.0f },
        { "balanceBypassed", 0.7f, processor.slots.balanceBypassed, 1.0f },
        { "balanceMeasurementButton", 0.5f, processor.balanceMeasurementSlot, 0.0f },
        { "balanceMeasurementButton", 0.51f, processor.balanceMeasurementSlot, 1.0f },
    };
    for (const auto& c : cases)
    {
        assistant.setWorkingParameter (c.name, c.value);
        EXPECT_FLOAT_EQ (processor.readSlot (c.slot, -1.0f), c.expected) << c.name << " " << c.value;
    }
    EXPECT_EQ (processor.slots.release->load(), 2.0f) << "the host's value is untouched";
}

// output is a real parameter without an entry, so its working value is dropped and the host's 0 is
// read; an unknown name is ignored as well. readRaw goes past the table even while it is active,
// and a null slot yields the fallback.
TEST (AssistantWorkingTable, OnlyItsOwnEntriesAreSubstituted)
{
    VorlaneAudioProcessor processor;
    auto& assistant = processor.assistant;
    assistant.workingParameters.snapshot();
    assistant.setWorkingParameter ("threshold", 9.0f);
    assistant.setWorkingParameter ("output", -6.0f);
    assistant.setWorkingParameter ("noSuchThing", 1.0f);

    EXPECT_FLOAT_EQ (processor.readSlot (processor.slots.threshold, -1.0f), 9.0f);
    EXPECT_FLOAT_EQ (processor.readSlot (processor.slots.output, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ (VorlaneAudioProcessor::readRaw (processor.slots.threshold, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ (processor.readSlot (nullptr, -1.0f), -1.0f);

    assistant.workingParameters.active = false;
    EXPECT_FLOAT_EQ (processor.readSlot (processor.slots.threshold, -1.0f), 0.0f);
}

namespace
{
// What the host hears: every change and gesture, by parameter index, in order.
class HostEars : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { heard.add ("change " + idOf (index)); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { heard.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { heard.add ("end " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Falls back to the index as text when there is no parameter with an ID at that index.
    juce::String idOf (int index) const
    {
        if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index]))
            return parameter->paramID;
        return juce::String (index);
    }

    juce::AudioProcessor* processor = nullptr;
    juce::StringArray heard;
};

// Each test starts with an active table, as SetUp takes a snapshot after it has attached the
// listener.
class WorkingTableCommit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ears.processor = &processor;
        processor.addListener (&ears);
        table.snapshot();
    }
    // ears is declared after the processor and so destroyed before it; the processor must have let
    // go of it by then.
    void TearDown() override { processor.removeListener (&ears); }

    float plain (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    VorlaneAudioProcessor processor;
    AssistantOstrel& assistant = processor.assistant;
    AssistantParameterState& table = assistant.workingParameters;
    HostEars ears;
};
} // namespace

TEST_F (WorkingTableCommit, SnapshotCopiesTheBoundValuesBeforeActivating)
{
    processor.apvts.getParameter ("threshold")->setValueNotifyingHost (processor.apvts.getParameter ("threshold")->convertTo0to1 (7.0f));
    table.active = false;
    // A stale value that the new snapshot must overwrite with the host's 7.
    table.entries[0].value = -1.0f;
    table.snapshot();
    EXPECT_TRUE (table.active.load());
    EXPECT_FLOAT_EQ (processor.readSlot (processor.slots.threshold, -1.0f), 7.0f);
    EXPECT_FLOAT_EQ (processor.readSlot (processor.slots.release, -1.0f), 2.0f);
}

// Five parameters are set but only two are announced: release equals its current 2, and NaN and
// infinity are refused, so width and balance stay at 0.
TEST_F (WorkingTableCommit, HostHearsOfExactlyTheChangedParametersEachInOneGesture)
{
    ears.heard.clear();
    assistant.setWorkingParameter ("threshold", 6.0f);
    assistant.setWorkingParameter ("release", 2.0f);  // equal to the parameter
    assistant.setWorkingParameter ("modeChoice", 4.0f);
    assistant.setWorkingParameter ("width", std::numeric_limits<float>::quiet_NaN());
    assistant.setWorkingParameter ("balance", std::numeric_limits<float>::infinity());
    assistant.setWorkingParameter (AssistantParameterState::balanceMeasurementName, 1.0f);
    EXPECT_TRUE (ears.heard.isEmpty()) << "nothing before the commit";

    table.commit (processor.apvts);

    EXPECT_EQ (ears.heard, juce::StringArray ({ "begin threshold", "change threshold", "end threshold",
                                                "begin modeChoice", "change modeChoice", "end modeChoice" }));
    EXPECT_FALSE (table.active.load());
    EXPECT_FLOAT_EQ (plain ("threshold"), 6.0f);
    EXPECT_FLOAT_EQ (plain ("modeChoice"), 4.0f);
    EXPECT_FLOAT_EQ (plain ("width"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("balance"), 0.0f);
    EXPECT_FLOAT_EQ (processor.balanceMeasurementSlot->load(), 1.0f) << "the switch is no parameter: written, not announced";
}

TEST_F (WorkingTableCommit, NaNSneakedIntoTheTableIsNeverWritten)
{
    // Written straight into the entry, past the check in setWorkingParameter, so commit has to
    // test for itself. NaN compares unequal to everything and would otherwise count as a change.
    table.entries[8].value = std::numeric_limits<float>::quiet_NaN();  // width
    ears.heard.clear();
    table.commit (processor.apvts);
    EXPECT_TRUE (ears.heard.isEmpty());
    EXPECT_FLOAT_EQ (plain ("width"), 0.0f);
}

TEST_F (WorkingTableCommit, InactiveTableCommitsNothing)
{
    assistant.setWorkingParameter ("threshold", 6.0f);
    // The changed 6 is still in the table, but an inactive table must not pass it on.
    table.active = false;
    ears.heard.clear();
    table.commit (processor.apvts);
    EXPECT_TRUE (ears.heard.isEmpty());
    EXPECT_FLOAT_EQ (plain ("threshold"), 0.0f);
}
