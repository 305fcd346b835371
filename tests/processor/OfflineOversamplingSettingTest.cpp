/*
 * Checks how the stored text of the offline oversampling setting becomes the processor's flag: the
 * match is exact and case-sensitive, and anything else leaves it off.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"

TEST (OfflineOversamplingSetting, OnlyTheExactTextTrueTurnsItOn)
{
    struct Case { const char* stored; bool expected; };
    const Case cases[] = { { "true", true }, { "True", false }, { "TRUE", false }, { "1", false },
                           { "false", false }, { "", false }, { nullptr, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "missing" : c.stored);
        TemporaryConfigHome home;
        // The file has to exist before the processor is constructed, as the flag is read right
        // after construction.
        if (c.stored != nullptr)
            home.writeSettingsFile ("<PROPERTIES><VALUE name=\"maxOversamplingOfflineOn\" val=\"" + juce::String (c.stored)
                                    + "\"/></PROPERTIES>");
        VorlaneAudioProcessor processor;
        EXPECT_EQ (processor.maxOversamplingOffline.load(), c.expected);
    }
}
