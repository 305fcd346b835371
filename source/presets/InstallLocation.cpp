/*
 * Finds the install prefix by walking up from the binary's folder and checking the result against
 * the format's known layout. currentPrefix picks the running binary and passes it to prefixOf,
 * which falls back to the configured prefix when the layout does not fit.
 */
#include "InstallLocation.h"

#include <climits>
#include <cstdlib>

namespace
{
// A host may load the bundle through a link (~/.lv2/Brisolt.lv2 pointing into a prefix).
juce::File realPathOf (const juce::File& file)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, and the file is then used as given.
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return file;
    return juce::File (juce::CharPointer_UTF8 (resolved));
}

juce::File runningBinary (juce::AudioProcessor::WrapperType format)
{
    // The Standalone is the program itself; the other formats are the shared object JUCE lives in.
    return juce::File::getSpecialLocation (format == juce::AudioProcessor::wrapperType_Standalone
                                               ? juce::File::hostApplicationPath
                                               : juce::File::currentExecutableFile);
}
} // namespace

juce::File InstallLocation::prefixOf (const juce::File& binary, juce::AudioProcessor::WrapperType format)
{
    const auto below = binaryFolderBelowPrefix (format);
    if (below.isEmpty())
        return configuredPrefix();

    const auto folder = realPathOf (binary).getParentDirectory();
    auto prefix = folder;
    // One step up per folder name: from /opt/x/lib/lv2/Brisolt.lv2 with lib/lv2/Brisolt.lv2 below
    // the prefix, three steps give /opt/x.
    for (int levels = juce::StringArray::fromTokens (below, "/", "").size(); levels > 0; --levels)
        prefix = prefix.getParentDirectory();
    // Walking up works from any folder, so only coming back down to the same one proves the
    // layout.
    return prefix.getChildFile (below) == folder ? prefix : configuredPrefix();
}

juce::File InstallLocation::currentPrefix()
{
    // Worked out on the first call, and later calls return the same value.
    static const auto prefix = [] {
        const auto format = juce::PluginHostType::getPluginLoadedAs();
        return prefixOf (runningBinary (format), format);
    }();
    return prefix;
}

juce::String InstallLocation::binaryFolderBelowPrefix (juce::AudioProcessor::WrapperType format)
{
    switch (format)
    {
        case juce::AudioProcessor::wrapperType_LV2: return BRISOLT_INSTALL_LV2_BINARY_DIR;
        case juce::AudioProcessor::wrapperType_VST3: return BRISOLT_INSTALL_VST3_BINARY_DIR;
        case juce::AudioProcessor::wrapperType_Standalone: return BRISOLT_INSTALL_STANDALONE_BINARY_DIR;
        default: return {};
    }
}

juce::File InstallLocation::configuredPrefix()
{
    return juce::File (BRISOLT_INSTALL_PREFIX);
}

juce::File InstallLocation::factoryPresetsRootIn (const juce::File& prefix)
{
    return prefix.getChildFile (BRISOLT_INSTALL_DATADIR).getChildFile ("[Halcyra]").getChildFile ("Brisolt")
        .getChildFile ("Resources").getChildFile ("Presets");
}
