// Writes the factory presets into the folder named on the command line, one sub-folder per category.
#include <iostream>

#include "presets/PresetManagerOstrel.h"
#include "processor/PluginProcessor.h"

namespace
{
struct FactoryPreset
{
    const char* category;
    const char* name;
    const char* author;
    // Plain values; every other parameter keeps its default.
    std::vector<std::pair<const char*, float>> values;
};

// Oversampling is pinned because its default depends on the building machine.
const FactoryPreset factoryPresets[] = {
    { "Curated", "Fresh Start", "Halcyra", { { "oversampling", 1.0f } } },
};

class SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

bool write (const FactoryPreset& preset, const juce::File& root)
{
    VorlaneAudioProcessor processor;
    for (const auto& [id, plain] : preset.values)
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
            return false;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    const auto folder = root.getChildFile (preset.category);
    const auto file = PresetManagerOstrel::getPresetFileInFolder (folder, preset.name);
    return folder.createDirectory() && file != juce::File()
           && PresetManagerOstrel::savePresetAsXML (processor.apvts, file, preset.author, preset.name);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: brisolt-factory-presets <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    for (const auto& preset : factoryPresets)
    {
        if (! write (preset, root))
        {
            std::cerr << "could not write the preset " << preset.category << "/" << preset.name << "\n";
            return 1;
        }
    }
    return 0;
}
