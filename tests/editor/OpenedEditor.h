#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"

// A processor with its settings in a temporary home, and its editor once a test opens it.
class OpenedEditor
{
protected:
    VorlaneAudioProcessorEditor& open()
    {
        editor = std::make_unique<VorlaneAudioProcessorEditor> (*processor);
        return *editor;
    }

    MainComponentOstrel& main() { return editor->mainComponent; }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->apvts.getParameter (id); }

    // A host move: one gesture, as automation from a host's lane arrives.
    void hostSets (const juce::String& id, float normalised)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    TemporaryConfigHome home;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
    std::unique_ptr<VorlaneAudioProcessorEditor> editor;
};
