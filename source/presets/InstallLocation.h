#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The install prefix the plug-in runs from, found from where its own binary lies, so an
// install to any prefix reads the factory presets of that prefix.
class InstallLocation
{
public:
    InstallLocation() = delete;

    // The prefix under whose install layout the binary lies (links resolved): <libdir>/lv2/Brisolt.lv2,
    // lib/vst3/Brisolt.vst3/Contents/<arch>-linux or <bindir>, by format. Anywhere else (a build
    // tree, a bundle copied out of its prefix, a test program) it is the prefix the build was configured for.
    static juce::File prefixOf (const juce::File& binary, juce::AudioProcessor::WrapperType format);

    // The prefix of the running plug-in, worked out once.
    static juce::File currentPrefix();

    static juce::File configuredPrefix();

    // <prefix>/<datadir>/[Halcyra]/Brisolt/Resources/Presets
    static juce::File factoryPresetsRootIn (const juce::File& prefix);

private:
    // The format's binary folder below the prefix, as the install rules lay it out; empty for no format.
    static juce::String binaryFolderBelowPrefix (juce::AudioProcessor::WrapperType format);
};
