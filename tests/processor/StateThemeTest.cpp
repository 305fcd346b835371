/*
 * Checks how a stored value turns into the choice of the alternate theme, and that restoring a
 * state with that choice loads the theme's images at once.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"

TEST (StateTheme, RestoredPropertyOrSettingChoosesTheUnitColour)
{
    // The property may arrive as text, bool or number. Text with a leading number counts by it, as
    // "1 dark" does, but the double 1.5 does not choose the alternate theme.
    struct Case { juce::var property; bool alternate; };
    const Case cases[] = {
        { "TRUE", true }, { "true", true }, { "2", true }, { "1 dark", true }, { true, true }, { 3, true },
        { "0", false }, { "false", false }, { "abc", false }, { "", false }, { false, false }, { 0, false }, { 1.5, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StateBlock::choosesAlternateTheme (c.property), c.alternate) << c.property.toString();

    for (const auto* setting : { "true", "True", "1" })
        EXPECT_TRUE (StateBlock::settingChoosesAlternateTheme (setting)) << setting;
    // Stricter than the property: "2" chooses the alternate theme there but not here.
    for (const auto* setting : { "", "0", "yes", "2" })
        EXPECT_FALSE (StateBlock::settingChoosesAlternateTheme (setting)) << setting;
}

TEST (StateTheme, RestoringADocumentDecodesItsThemeAhead)
{
    VorlaneAudioProcessor saved;
    saved.apvts.state.setProperty ("unitBaseAltActive", "TRUE", nullptr);
    juce::MemoryBlock block;
    saved.getStateInformation (block);

    VorlaneAudioProcessor restored;
    // The saving processor is still alive and shares the cache, so this also shows that setting
    // the property and saving load nothing.
    EXPECT_FALSE (restored.sharedImages->isThemeLoaded (true));
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (restored.sharedImages->isThemeLoaded (true));
}
