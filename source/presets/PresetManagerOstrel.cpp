#include "PresetManagerOstrel.h"

namespace
{
juce::File& factoryRootOverride()
{
    static juce::File root;
    return root;
}

juce::File installedFactoryRoot()
{
    return juce::File (BRISOLT_INSTALL_PREFIX).getChildFile ("share").getChildFile ("[Halcyra]")
        .getChildFile ("Brisolt").getChildFile ("Resources").getChildFile ("Presets");
}
} // namespace

juce::File getFactoryPresetsRootDirectory()
{
    auto& root = factoryRootOverride();
    return root == juce::File() ? installedFactoryRoot() : root;
}

void PresetManagerOstrel::setFactoryPresetsRootOverride (const juce::File& root)
{
    factoryRootOverride() = root;
}

juce::File PresetManagerOstrel::getUserPresetsDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("[Halcyra]").getChildFile ("Presets").getChildFile ("Brisolt").getChildFile ("User");
}

juce::Array<juce::File> PresetManagerOstrel::getPresetSubfolders()
{
    juce::Array<juce::File> folders;
    auto factoryRoot = getFactoryPresetsRootDirectory();
    if (factoryRoot.isDirectory())
        folders.addArray (factoryRoot.findChildFiles (juce::File::findDirectories, false));

    auto userFolder = getUserPresetsDirectory();
    if (userFolder.isDirectory())
        folders.add (userFolder);

    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return folders;
}
