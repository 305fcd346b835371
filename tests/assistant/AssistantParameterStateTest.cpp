#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
void activate (AssistantParameterState& table)
{
    table.active = false;
    for (auto& entry : table.entries)
        if (entry.rawValue != nullptr)
            entry.value = entry.rawValue->load();
    table.active = true;
}
} // namespace

TEST (AssistantWorkingTable, IsBoundToItsElevenParametersAndTheMeasurementSwitch)
{
    VorlaneAudioProcessor processor;
    auto& table = processor.assistant.workingParameters;
    EXPECT_FALSE (table.active.load());
    for (auto& entry : table.entries)
        EXPECT_NE (entry.rawValue, nullptr) << entry.name;
    EXPECT_EQ (table.entries[0].rawValue, processor.slots.threshold);
    EXPECT_EQ (table.entries[11].rawValue, processor.balanceMeasurementSlot);
}

TEST (AssistantWorkingTable, NothingChangesWhileInactive)
{
    VorlaneAudioProcessor processor;
    processor.assistant.setWorkingParameter ("threshold", 6.0f);
    EXPECT_EQ (processor.readSlot (processor.slots.threshold, -1.0f), 0.0f);
}

TEST (AssistantWorkingTable, SnapsWorkingValuesToTheirParameters)
{
    VorlaneAudioProcessor processor;
    auto& assistant = processor.assistant;
    activate (assistant.workingParameters);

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

TEST (AssistantWorkingTable, OnlyItsOwnEntriesAreSubstituted)
{
    VorlaneAudioProcessor processor;
    auto& assistant = processor.assistant;
    activate (assistant.workingParameters);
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
