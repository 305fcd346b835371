/*
 * Logs where presets are kept, hands a theme's shared artwork to the processor's own members, and
 * opens the editor. Opening has a set order: queue the decoding, fill the theme members, build the
 * window, then start the update check.
 */
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "presets/PresetManagerOstrel.h"

bool VorlaneAudioProcessor::logPresetFolders()
{
    for (const auto& folder : PresetManagerOstrel::getPresetSubfolders())
        juce::Logger::writeToLog ("Preset subfolder: " + folder.getFullPathName());

    juce::Logger::writeToLog ("Factory presets path: " + getFactoryPresetsRootDirectory().getFullPathName());
    juce::Logger::writeToLog ("User presets path: " + PresetManagerOstrel::getUserPresetsDirectory().getFullPathName());
    return true;
}

void VorlaneAudioProcessor::ensureThemeAssetsLoaded (bool alternate)
{
    // The set holds reference-counted juce::Image handles, so copying them shares the pixels, and
    // a repeated call merely assigns the same handles again.
    const auto& theme = sharedImages->getThemeImages (alternate);
    (alternate ? knobSpriteSheetAlt : knobSpriteSheet) = theme.knobSpriteSheet;
    (alternate ? knobLightsSheetAlt : knobLightsSheet) = theme.knobLightsSheet;
    (alternate ? backgroundImageAlt : backgroundImage) = theme.backgroundImage;
    (alternate ? glimmetFramesAlt : glimmetFrames) = theme.glimmetFrames;
    // For the default theme altThemeExtraImage keeps whatever it held.
    if (alternate)
        altThemeExtraImage = theme.extraImage;
}

juce::AudioProcessorEditor* VorlaneAudioProcessor::createEditor()
{
    // Before the window is built, so the workers are decoding while it is laid out.
    const bool alternateTheme = restoredThemeIsAlternate();
    sharedImages->decodeAhead (alternateTheme);
    ensureThemeAssetsLoaded (alternateTheme);

    auto* editor = new VorlaneAudioProcessorEditor (*this);
    updateChecker.startIfNotYetRun();
    return editor;
}
