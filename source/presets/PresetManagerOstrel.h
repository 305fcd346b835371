#pragma once

#include <juce_core/juce_core.h>

// Static operations on the factory and user preset folders.
class PresetManagerOstrel
{
public:
    // Factory category folders, then the user folder when it exists, sorted by name ignoring case.
    static juce::Array<juce::File> getPresetSubfolders();

    static juce::File getUserPresetsDirectory();

    // Lets tests move the factory root away from the install prefix.
    static void setFactoryPresetsRootOverride (const juce::File& root);
};

juce::File getFactoryPresetsRootDirectory();
